#pragma once
// What the source menu asked of the layers above the library in this test binary.

#include "platform/ui/ViewController.h"

#include <string>
#include <vector>

struct OpenedScreen {
    std::string name;
    // The screen asked to present it (null for a screen laid over the tree).
    ui::ViewController* presenter = nullptr;
};

extern std::vector<OpenedScreen> opened_screens;

// Launchers of the screens above the library that record into opened_screens.
void register_recording_launchers();
