#include "tests/support/UiHarness.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"

#include <SDL.h>
#include <cstdlib>

namespace testsupport {

namespace {

constexpr const char* kHarnessClass = "UiHarnessApplication";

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

HarnessApplication* harnessApp()
{
    return dynamic_cast<HarnessApplication*>(ui::Application::sharedApplication());
}

} // namespace

UiHarness::UiHarness()
    : UiHarness(Options {})
{
}

UiHarness::UiHarness(Options options)
    : options_(std::move(options))
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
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
    ui::registerApplicationClass(kHarnessClass, [] { return std::make_unique<HarnessApplication>(); });
    ui::launchApplication(static_cast<int>(args_.size()), argv_.data(), kHarnessClass, kHarnessClass);
    settle();
}

UiHarness::~UiHarness()
{
    if (auto* app = harnessApp())
        app->window.reset();
    ui::shutdownApplication();
}

ui::Application& UiHarness::application() { return *ui::Application::sharedApplication(); }
ui::Window& UiHarness::window() { return *harnessApp()->window; }

void UiHarness::setRootViewController(std::shared_ptr<ui::ViewController> controller)
{
    window().setRootViewController(std::move(controller));
    settle();
}

ui::View& UiHarness::rootView() { return *window().rootViewController()->view(); }

bool UiHarness::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    return foundation::RunLoop::main().runUntil(done, timeoutSeconds);
}

void UiHarness::runFor(double seconds)
{
    foundation::RunLoop::main().runUntil([] { return false; }, seconds);
}

bool UiHarness::settle(double timeoutSeconds)
{
    bool ok = runUntil([] { return !ui::Animator::shared().hasAnimations(); }, timeoutSeconds);
    runFor(0.02);
    ui::Window::displayAll();
    return ok;
}

void UiHarness::pump()
{
    runUntil([] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0; }, 1);
    runFor(0.005);
}

void UiHarness::press(ui::Point p, int clicks)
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

void UiHarness::moveTo(ui::Point p)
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

void UiHarness::release(ui::Point p)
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

void UiHarness::tap(ui::Point p, int clicks)
{
    press(p, clicks);
    release(p);
}

void UiHarness::drag(ui::Point from, ui::Point to, int steps, double secondsPerStep)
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

void UiHarness::typeText(const std::string& text)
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

void UiHarness::pressKey(int keycode, int modifiers)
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

UiHarness::Pixel UiHarness::pixel(int x, int y)
{
    settle();
    int w = 0, h = 0;
    auto pixels = window().readPixels(&w, &h);
    if (x < 0 || y < 0 || x >= w || y >= h)
        return { -1, -1, -1, -1 };
    const uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

bool near(const UiHarness::Pixel& p, int r, int g, int b, int tolerance)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

} // namespace testsupport
