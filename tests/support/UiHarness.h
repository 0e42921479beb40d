#pragma once
// Drives the interface headless: starts the application in a temporary container on SDL's
// offscreen driver with one window, runs the main loop until a condition holds, taps, drags
// and types through synthesised window-system events, and reads back pixels.

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class UiHarness {
public:
    struct Options {
        ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad;
        // More command-line arguments for the application (`--external-screen 640x480`).
        std::vector<std::string> arguments;
    };
    UiHarness();
    explicit UiHarness(Options options);
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    ui::Application& application();
    ui::Window& window();
    // The window's root screen (a plain one until replaced).
    void setRootViewController(std::shared_ptr<ui::ViewController> controller);
    ui::View& rootView();
    const std::string& home() const { return home_.path(); }

    // Serves the main loop until `done` holds or `timeoutSeconds` pass; returns done().
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 2);
    void runFor(double seconds);
    // Until no animation runs and the window has drawn what changed.
    bool settle(double timeoutSeconds = 3);

    // Window points. Events go through SDL's queue and the window's event handling.
    void tap(ui::Point p, int clicks = 1);
    void press(ui::Point p, int clicks = 1);
    void moveTo(ui::Point p);
    void release(ui::Point p);
    void drag(ui::Point from, ui::Point to, int steps = 8, double secondsPerStep = 0.01);
    // Typed text for the first responder, and single keys (with modifiers).
    void typeText(const std::string& text);
    void pressKey(int keycode, int modifiers = 0);

    // The window's picture: straight RGBA bytes at a point.
    struct Pixel {
        int r, g, b, a;
    };
    Pixel pixel(int x, int y);

private:
    void pump();
    Options options_;
    TempDir home_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// True when the two colours differ by at most `tolerance` in each channel.
bool near(const UiHarness::Pixel& p, int r, int g, int b, int tolerance = 3);

} // namespace testsupport
