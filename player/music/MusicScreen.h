#pragma once
// Opens the music screen over the whole window, presented by `from`.

#include "platform/ui/ViewController.h"

#include <memory>

class MusicViewController;

std::shared_ptr<MusicViewController> show_music_screen(ui::ViewController& from);
