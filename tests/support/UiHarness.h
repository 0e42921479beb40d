#pragma once
// Drives the interface headless: starts the application in a temporary container on SDL's
// offscreen driver with one window, runs the main loop until a condition holds, taps, drags
// and types through synthesised window-system events, and reads back pixels.

#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <SDL2/SDL.h>
#include <cstdlib>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class UiHarness {
public:
    // What `settle` moves a stopped clock by at each step: a frame of the animations.
    static constexpr double kFrameSeconds = 1.0 / 60;
    // The longest a wait on another thread or process may take on a loaded machine; a wait ends
    // as soon as what it waits for has happened.
    static constexpr double kLoadedMachineSeconds = 60;

    struct Options {
        ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad;
        // More command-line arguments for the application (`--external-screen 640x480`).
        std::vector<std::string> arguments;
        // A registered application class to launch instead of the harness's one-window
        // application, and what to do once the container is set up, before the launch.
        std::string applicationClass;
        std::function<void()> beforeLaunch;
        // The toolkit's clock stands still and moves only when the test moves it (advance,
        // runFor, settle): timers, animations and the timing of taps then happen at the times
        // the test chooses, however loaded the machine is.
        bool manualClock = false;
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

    // Serves the main loop until `done` holds or `timeoutSeconds` pass; returns done(). The
    // time-out is the system's: with a stopped clock, nothing of the toolkit's time passes.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 2);
    // Lets `seconds` pass: of the system's time, or of a stopped clock (advance).
    void runFor(double seconds);
    // Moves the stopped clock on by `seconds` a frame at a time, serving the main loop at each
    // step, so what falls due meanwhile happens in order; the window then shows that time.
    void advance(double seconds);
    // Until no animation runs and the window has drawn what changed.
    bool settle(double timeoutSeconds = 3);
    // Serves the main loop until `done` holds, moving a stopped clock on a frame at a time while
    // animations run (as settle does), for at most `timeoutSeconds` of the toolkit's time; what
    // other threads do is waited for in real time, as long as a loaded machine may take.
    // Returns done().
    bool settleUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Serves the main loop until `done` holds, moving a stopped clock on a frame at a time
    // meanwhile: for what needs both the toolkit's timers and another thread's work (a player's
    // position shown by a timer). Waits as long as a loaded machine may take.
    bool advanceUntil(const std::function<bool()>& done, double timeoutSeconds);

    // Window points. Events go through SDL's queue and the window's event handling; they take
    // no time of a stopped clock (a double tap is two taps with an advance between them).
    void tap(ui::Point p, int clicks = 1);
    void press(ui::Point p, int clicks = 1);
    void moveTo(ui::Point p);
    void release(ui::Point p);
    void drag(ui::Point from, ui::Point to, int steps = 8, double secondsPerStep = 0.01);
    // Typed text for the first responder, and single keys (with modifiers).
    void typeText(const std::string& text);
    void pressKey(int keycode, int modifiers = 0);

    // The window picture at a point: RGBA bytes (the window is opaque).
    struct Pixel {
        int r, g, b, a;
    };
    Pixel pixel(int x, int y);

private:
    void pump();
    // runUntil, moving a stopped clock on a frame at a time whenever `moveClock` holds.
    bool runMovingClock(
        const std::function<bool()>& done, const std::function<bool()>& moveClock, double timeoutSeconds);
    Options options_;
    TempDir home_;
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

// `options` with the toolkit's clock stopped, for fixtures that build their options elsewhere.
inline UiHarness::Options onStoppedClock(UiHarness::Options options)
{
    options.manualClock = true;
    return options;
}

// A window event as the desktop sends it, through the window system's queue; returns once the
// main loop has served it.
inline void sendWindowEvent(uint32_t windowID, SDL_WindowEventID what)
{
    SDL_Event event {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowID;
    event.window.event = what;
    SDL_PushEvent(&event);
    foundation::RunLoop::main().runUntil(
        [] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0; }, 2);
}

// True when the two colours differ by at most `tolerance` in each channel.
bool near(const UiHarness::Pixel& p, int r, int g, int b, int tolerance = 3);

// Inline, so test binaries without the interface link without it.
namespace harness_detail {

inline constexpr const char* kHarnessClass = "UiHarnessApplication";

class HarnessApplication : public ui::Application, public ui::ApplicationDelegate {
public:
    void applicationDidFinishLaunching(ui::Application&) override
    {
        window = std::make_unique<ui::Window>(ui::Screen::mainScreen().bounds());
        window->setBackgroundColor(ui::Color::white());
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
    }
    std::unique_ptr<ui::Window> window;
};

inline HarnessApplication* harnessApp()
{
    return dynamic_cast<HarnessApplication*>(ui::Application::sharedApplication());
}

} // namespace harness_detail

inline UiHarness::UiHarness()
    : UiHarness(Options {})
{
}

inline UiHarness::UiHarness(Options options)
    : options_(std::move(options))
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (options_.manualClock)
        foundation::setClockManual(true);
    if (!getenv("ZV_BUNDLE_DIR"))
        setenv("ZV_BUNDLE_DIR", bundleDir().c_str(), 1);
    args_ = { "zvplayer", "--home", home_.path(), "--idiom",
        options_.idiom == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone" };
    for (auto& a : options_.arguments)
        args_.push_back(a);
    for (auto& a : args_)
        argv_.push_back(a.data());
    argv_.push_back(nullptr);
    foundation::Container::initialize(static_cast<int>(args_.size()), argv_.data());
    ui::registerApplicationClass(
        harness_detail::kHarnessClass, [] { return std::make_unique<harness_detail::HarnessApplication>(); });
    if (options_.beforeLaunch)
        options_.beforeLaunch();
    const char* cls
        = options_.applicationClass.empty() ? harness_detail::kHarnessClass : options_.applicationClass.c_str();
    ui::launchApplication(static_cast<int>(args_.size()), argv_.data(), cls, cls);
    settle();
}

inline UiHarness::~UiHarness()
{
    if (auto* app = harness_detail::harnessApp())
        app->window.reset();
    ui::shutdownApplication();
    if (options_.manualClock)
        foundation::setClockManual(false);
}

inline ui::Application& UiHarness::application()
{
    return *ui::Application::sharedApplication();
}
inline ui::Window& UiHarness::window()
{
    if (auto* app = harness_detail::harnessApp())
        return *app->window;
    return *ui::Window::keyWindow();
}

inline void UiHarness::setRootViewController(std::shared_ptr<ui::ViewController> controller)
{
    window().setRootViewController(std::move(controller));
    settle();
}

inline ui::View& UiHarness::rootView()
{
    return *window().rootViewController()->view();
}

inline bool UiHarness::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    return foundation::RunLoop::main().runUntil(done, timeoutSeconds);
}

inline void UiHarness::runFor(double seconds)
{
    if (foundation::isClockManual())
        advance(seconds);
    else
        foundation::RunLoop::main().runUntil([] { return false; }, seconds);
}

inline void UiHarness::advance(double seconds)
{
    const double end = foundation::clockNow() + seconds;
    for (double left = seconds; left > 0; left = end - foundation::clockNow()) {
        foundation::advanceClock(std::min(kFrameSeconds, left));
        // What fell due, then what that posted.
        foundation::RunLoop::main().runOnce(0);
        foundation::RunLoop::main().runOnce(0);
    }
    // The animations where they stand at the time asked for, and the window showing them.
    ui::Animator::shared().tick();
    ui::Window::displayAll();
}

inline bool UiHarness::runMovingClock(
    const std::function<bool()>& done, const std::function<bool()>& moveClock, double timeoutSeconds)
{
    if (!foundation::isClockManual())
        return runUntil(done, timeoutSeconds);
    runUntil(
        [&] {
            if (done())
                return true;
            if (moveClock())
                foundation::advanceClock(kFrameSeconds);
            return false;
        },
        std::max(timeoutSeconds, kLoadedMachineSeconds));
    return done();
}

inline bool UiHarness::settleUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    const double end = foundation::clockNow() + timeoutSeconds;
    return runMovingClock(
        done, [end] { return ui::Animator::shared().hasAnimations() && foundation::clockNow() < end; }, timeoutSeconds);
}

inline bool UiHarness::advanceUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    return runMovingClock(
        done, [] { return true; }, timeoutSeconds);
}

inline bool UiHarness::settle(double timeoutSeconds)
{
    bool ok;
    if (foundation::isClockManual()) {
        // Animations end within their time on a stopped clock, however slow the machine.
        const double end = foundation::clockNow() + timeoutSeconds;
        while (ui::Animator::shared().hasAnimations() && foundation::clockNow() < end) {
            foundation::advanceClock(kFrameSeconds);
            foundation::RunLoop::main().runOnce(0);
        }
        ok = !ui::Animator::shared().hasAnimations();
        // What the last frame posted.
        foundation::RunLoop::main().runOnce(0);
        foundation::RunLoop::main().runOnce(0);
    } else {
        ok = runUntil([] { return !ui::Animator::shared().hasAnimations(); }, timeoutSeconds);
        foundation::RunLoop::main().runOnce(0);
        foundation::RunLoop::main().runUntil([] { return false; }, 0.02);
    }
    ui::Window::displayAll();
    return ok;
}

inline void UiHarness::pump()
{
    runUntil([] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0; }, 1);
    // What the events posted; the toolkit's clock keeps its time.
    foundation::RunLoop::main().runUntil([] { return false; }, 0.005);
}

inline void UiHarness::press(ui::Point p, int clicks)
{
    SDL_Event e {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window().windowID();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    SDL_PushEvent(&e);
    pump();
}

inline void UiHarness::moveTo(ui::Point p)
{
    SDL_Event e {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window().windowID();
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = static_cast<int>(p.x);
    e.motion.y = static_cast<int>(p.y);
    SDL_PushEvent(&e);
    pump();
}

inline void UiHarness::release(ui::Point p)
{
    SDL_Event e {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = window().windowID();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    SDL_PushEvent(&e);
    pump();
}

inline void UiHarness::tap(ui::Point p, int clicks)
{
    press(p, clicks);
    release(p);
}

inline void UiHarness::drag(ui::Point from, ui::Point to, int steps, double secondsPerStep)
{
    press(from);
    for (int i = 1; i <= steps; ++i) {
        float t = float(i) / steps;
        moveTo({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t });
        if (secondsPerStep > 0)
            runFor(secondsPerStep);
    }
    release(to);
}

inline void UiHarness::typeText(const std::string& text)
{
    // One event per character, as typing sends them.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        SDL_Event e {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window().windowID();
        text.copy(e.text.text, n, i);
        SDL_PushEvent(&e);
        i += n;
    }
    pump();
}

inline void UiHarness::pressKey(int keycode, int modifiers)
{
    SDL_Event e {};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window().windowID();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = keycode;
    e.key.keysym.mod = static_cast<Uint16>(modifiers);
    SDL_PushEvent(&e);
    pump();
}

inline UiHarness::Pixel UiHarness::pixel(int x, int y)
{
    settle();
    int w = 0, h = 0;
    auto pixels = window().readPixels(&w, &h);
    if (x < 0 || y < 0 || x >= w || y >= h)
        return { -1, -1, -1, -1 };
    const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

} // namespace testsupport
