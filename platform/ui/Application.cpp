/*
 * Carries the application from the command line to exit. Launch sets up signals, SDL video and the
 * main loop's event source before it creates the single instance, and shutdown takes these down in
 * an order that keeps each alive while something still uses it. Window events, signals and the
 * screenshot timer reach the instance through becomeActive, resignActive and terminate, whose
 * flags decide which delegate calls are made. Orientation changes take one of two paths: rotate
 * gives the window a new shape, while windowAspectChanged follows a shape the window already has.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Animator.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace ui {

namespace {

// How long launch is given to settle before --screenshot reads the window.
constexpr double kScreenshotSettleSeconds = 0.5;
// How often the signal watcher looks at its stop flag.
constexpr long kSignalPollNanoseconds = 200'000'000;

// The table is built on the first call, so a class may register from a static initialiser in
// another source file, whatever order those run in.
std::map<std::string, ApplicationFactory>& classes()
{
    static std::map<std::string, ApplicationFactory> table;
    return table;
}

// Owns the application. It is null until launchApplication fills it and again once
// shutdownApplication resets it, so events and posts have to test for null.
std::unique_ptr<Application> instance;

// The window of `windowID`, or null for one already gone (destroying a window sends events).
Window* windowOfEvent(uint32_t windowID)
{
    for (Window* w : Window::allWindows())
        if (w->windowID() == windowID)
            return w;
    return nullptr;
}

// The life cycle follows whether the device window can be seen, not its keyboard focus: an
// unfocused window is still on screen.
void handleWindowEvent(Application& app, const SDL_WindowEvent& event)
{
    Window* window = windowOfEvent(event.windowID);
    if (!window)
        return;
    // Handled before the screen test below, so a lost picture is redrawn in the external screen's
    // window as well.
    if (event.event == SDL_WINDOWEVENT_EXPOSED) {
        // The window system lost the picture.
        window->redisplay();
        return;
    }
    if (window->screen() != &Screen::mainScreen()) {
        // Closing the external screen's window unplugs that screen; the application goes on.
        if (event.event == SDL_WINDOWEVENT_CLOSE)
            Screen::disconnectExternalScreen();
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        // becomeActive ignores a repeat, so a shown event followed by a restored one tells the
        // delegate once.
        app.becomeActive();
        break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
        app.resignActive();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        app.terminate();
        break;
    default:
        break;
    }
}

// The window system's events as the main loop's source: the loop sleeps in SDL's queue and
// a post from any thread wakes it with an event of our own. A driver with no events of its own
// to wait on (offscreen) would have SDL poll every millisecond: the loop sleeps on a condition
// instead, which a post signals.
class SDLEventSource : public foundation::RunLoopSource {
public:
    // Must be constructed after initVideo: SDL has no current video driver before that, and a null
    // driver name would select the condition path.
    SDLEventSource()
        : wakeType_(SDL_RegisterEvents(1))
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        driverWaits_ = driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    }

    // Sleeps until an event, a wake or the end of `seconds`, whichever is first, then handles what
    // is in SDL's queue.
    void waitAndDispatch(double seconds) override
    {
        SDL_Event event;
        // Rounds up to whole milliseconds: 0.0004 s becomes 0.4 + 0.999 = 1.399, so 1 ms, while 0
        // stays 0. Rounding down would make the loop spin without sleeping through the last
        // fraction before a deadline.
        int ms = static_cast<int>(seconds * 1000 + 0.999);
        if (driverWaits_) {
            // A zero result is the timeout: no event was filled in, so there is nothing to handle.
            if (!SDL_WaitEventTimeout(&event, std::max(ms, 0)))
                return;
            handle(event);
        } else {
            SDL_PumpEvents();
            // Peeking leaves the event in the queue for the poll loop below; the wait is taken
            // only when the queue is empty.
            if (ms > 0 && SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
                std::unique_lock lock(mutex_);
                // The predicate makes a wake that came before the wait end it at once, and sends a
                // spurious wake-up back to sleep.
                condition_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled_; });
            }
            // The flag is cleared even if no wait took place, so an old wake does not cut the next
            // sleep short. The lock ends with this branch, before the handlers run: one that calls
            // wake takes the same mutex.
            std::lock_guard lock(mutex_);
            signalled_ = false;
        }
        while (SDL_PollEvent(&event))
            handle(event);
    }

    void wake() override
    {
        if (!driverWaits_) {
            std::lock_guard lock(mutex_);
            signalled_ = true;
            condition_.notify_one();
            return;
        }
        // Many wakes before the main loop gets round to them push a single event. The flag falls
        // again in handle.
        if (wakePending_.exchange(true))
            return;
        SDL_Event event {};
        event.type = wakeType_;
        SDL_PushEvent(&event);
    }

private:
    void handle(const SDL_Event& event)
    {
        if (event.type == wakeType_) {
            // Cleared as the event is taken, so a wake from now on pushes a new one.
            wakePending_ = false;
            return;
        }
        // There may be no application yet, or no longer; dispatchEvent gets the event all the
        // same, and also sees the quit and window events acted on here.
        Application* app = Application::sharedApplication();
        if (app && event.type == SDL_QUIT)
            app->terminate();
        else if (app && event.type == SDL_WINDOWEVENT)
            handleWindowEvent(*app, event.window);
        dispatchEvent(event);
    }

    Uint32 wakeType_;
    bool driverWaits_ = false;
    std::atomic<bool> wakePending_ { false };
    std::mutex mutex_; // guards signalled_
    std::condition_variable condition_;
    bool signalled_ = false;
};

// The run loop is given only a raw pointer to this, so shutdown detaches it from the loop before
// destroying it.
std::unique_ptr<SDLEventSource> eventSource;

// SIGTERM and SIGINT end the application through its normal resign and terminate path:
// they are blocked in every thread and taken by one watcher that posts to the main loop.
class SignalWatcher {
public:
    SignalWatcher()
    {
        sigemptyset(&set_);
        sigaddset(&set_, SIGTERM);
        sigaddset(&set_, SIGINT);
        // Blocked before the thread starts, because a new thread takes its creator's mask. An
        // unblocked signal would meet its default action and end the process instead of waiting
        // for sigtimedwait.
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        thread_ = std::thread([this] { watch(); });
    }
    // The watcher sees the flag after its current wait, so the join can take up to about 0.2 s.
    ~SignalWatcher()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void watch()
    {
        timespec timeout { 0, kSignalPollNanoseconds };
        while (!stop_) {
            // Returns -1 when the time runs out, which matches neither signal and leads back to
            // the stop flag.
            int sig = sigtimedwait(&set_, nullptr, &timeout);
            if (sig == SIGTERM || sig == SIGINT) {
                foundation::NSLog("received %s: resigning and terminating", sig == SIGTERM ? "SIGTERM" : "SIGINT");
                // The instance belongs to the main thread, so it is looked up when the post runs
                // there and not on this thread.
                foundation::RunLoop::main().post([] {
                    if (Application* app = Application::sharedApplication())
                        app->terminate();
                });
            }
        }
    }
    sigset_t set_;
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

std::unique_ptr<SignalWatcher> signalWatcher;
InterfaceOrientation instanceOrientation = InterfaceOrientation::landscapeLeft;
// The largest external screen side we simulate, in points.
constexpr int kMaxExternalSide = 8192;

// Gives false only when the offscreen driver fails too. The hints come first because SDL reads
// them while video starts.
bool initVideo()
{
    // Keeps SDL from installing its own SIGINT and SIGTERM handlers, since SignalWatcher takes
    // those signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // On X11 through EGL, which can keep the window's pixels between frames, so a frame redraws
    // only what changed.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    bool haveDisplay = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
    // A driver already named in the environment is left alone for the first attempt, with or
    // without a display.
    if (!getenv("SDL_VIDEODRIVER") && !haveDisplay) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        foundation::NSLog("no display: running on SDL's offscreen video driver");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    foundation::NSLog("cannot open the display (%s): running on SDL's offscreen video driver", SDL_GetError());
    // Overwrites even a driver the user named, as that one has just failed.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    foundation::NSLog("cannot start the window system: %s", SDL_GetError());
    return false;
}

} // namespace

bool isOutsideURL(const std::string& argument)
{
    // rfind from position 0 can match only at the start: "file:a" passes, "a/file:b" does not. The
    // comparison is case-sensitive.
    return argument.rfind("zvp:", 0) == 0 || argument.rfind("file:", 0) == 0;
}

Application::~Application() = default;

Application* Application::sharedApplication()
{
    return instance.get();
}

void registerApplicationClass(const std::string& name, ApplicationFactory factory)
{
    // Registering a name again replaces its earlier factory.
    classes()[name] = std::move(factory);
}

void Application::becomeActive()
{
    if (active_ || terminated_)
        return;
    // Set before the delegate is called, so isActive already gives the new state there and a
    // nested call returns at once.
    active_ = true;
    if (delegate_)
        delegate_->applicationDidBecomeActive(*this);
}

void Application::resignActive()
{
    if (!active_)
        return;
    active_ = false;
    if (delegate_)
        delegate_->applicationWillResignActive(*this);
}

void Application::terminate()
{
    if (terminated_)
        return;
    // Resigning comes first, so a delegate that was active hears applicationWillResignActive
    // before applicationWillTerminate.
    resignActive();
    // From here becomeActive does nothing, so a window event that arrives late cannot revive the
    // application.
    terminated_ = true;
    if (delegate_)
        delegate_->applicationWillTerminate(*this);
    // Only stops the loop. The object stays alive until shutdownApplication, so callers further up
    // the stack can still use it.
    foundation::RunLoop::main().stop();
}

void Application::bringToFront()
{
    Window* window = Window::keyWindow();
    if (!window || !window->sdlWindow())
        return;
    if (SDL_GetWindowFlags(window->sdlWindow()) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(window->sdlWindow());
    SDL_RaiseWindow(window->sdlWindow());
}

// The animation argument is ignored; the style is stored for whoever reads it and no redraw is
// asked for here.
void Application::setStatusBarStyle(int style, bool)
{
    statusBarStyle_ = style;
}

void Application::setStatusBarHidden(bool hidden, bool)
{
    statusBarHidden_ = hidden;
}

namespace {
// The rotation callbacks take this long when animated, in seconds.
constexpr double kRotationDuration = 0.3;

// The screen the user sees: the one presented last, else the root.
ViewController* topScreen(Window* window)
{
    if (ViewController* presented = ViewController::topmostPresentedViewController())
        return presented;
    return window ? window->rootViewController() : nullptr;
}

} // namespace

void Application::setStatusBarOrientation(InterfaceOrientation orientation, bool animated)
{
    if (orientation == orientation_)
        return;
    // With no screen at all there is nobody to refuse, and the turn goes ahead. A refusal leaves
    // deviceOrientation_ as it is, so orientToTopScreen can try it again later.
    ViewController* top = topScreen(Window::keyWindow());
    if (top && !top->shouldAutorotateToInterfaceOrientation(orientation))
        return;
    rotate(orientation, animated);
}

// Turns without asking, so callers check with the top screen first. The root hears stage 0 while
// the old orientation and size still hold, and stages 1 and 2 after both have changed.
void Application::rotate(InterfaceOrientation orientation, bool animated)
{
    Window* window = Window::keyWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    InterfaceOrientation from = orientation_;
    double duration = animated ? kRotationDuration : 0;
    if (root)
        root->forwardRotation(orientation, from, duration, 0);
    // Changed before the window is resized: if the resize leads to windowAspectChanged, the aspect
    // already agrees and no second rotation starts.
    orientation_ = orientation;
    if (window) {
        Size s = window->bounds().size;
        // Sorting the sides makes the result independent of the present shape: 480x320 turned to
        // portrait becomes 320x480, and a window already upright keeps its size.
        float longSide = std::max(s.width, s.height), shortSide = std::min(s.width, s.height);
        window->setSize(isLandscape(orientation) ? Size { longSide, shortSide } : Size { shortSide, longSide });
    }
    if (root) {
        root->forwardRotation(orientation, from, duration, 1);
        root->forwardRotation(orientation, from, duration, 2);
    }
    foundation::NotificationCenter::defaultCenter().postNotification(DeviceOrientationDidChangeNotification, this);
}

void Application::orientToTopScreen()
{
    ViewController* top = topScreen(Window::keyWindow());
    if (!top)
        return;
    // The first orientation the screen accepts wins. With the device and interface in portrait and
    // a landscape-only screen, portrait is refused twice and landscapeLeft is taken. When that
    // screen goes, the device's portrait is tried first and the interface turns back. If all four
    // tries are refused, nothing changes.
    for (InterfaceOrientation want :
        { deviceOrientation_, orientation_, InterfaceOrientation::landscapeLeft, InterfaceOrientation::portrait }) {
        if (top->shouldAutorotateToInterfaceOrientation(want)) {
            if (want != orientation_)
                rotate(want, false);
            return;
        }
    }
}

// The top screen is not asked, because the window already has its shape. Only a change of aspect
// counts: 600x400 to 700x400 does nothing, 600x400 to 300x400 turns to portrait. A square window
// counts as portrait.
void Application::windowAspectChanged()
{
    Window* window = Window::keyWindow();
    if (!window)
        return;
    Size s = window->bounds().size;
    bool landscape = s.width > s.height;
    if (landscape == isLandscape(orientation_))
        return;
    InterfaceOrientation from = orientation_;
    InterfaceOrientation to = landscape ? InterfaceOrientation::landscapeLeft : InterfaceOrientation::portrait;
    // The device follows as well; otherwise the next orientToTopScreen could turn the window back
    // against the user's resize.
    deviceOrientation_ = to;
    ViewController* root = window->rootViewController();
    // The window has its new size already; the screens still hear the whole rotation.
    if (root)
        root->forwardRotation(to, from, 0, 0);
    orientation_ = to;
    if (root) {
        root->forwardRotation(to, from, 0, 1);
        root->forwardRotation(to, from, 0, 2);
    }
    foundation::NotificationCenter::defaultCenter().postNotification(DeviceOrientationDidChangeNotification, this);
}

void Application::rotateInterface()
{
    // Toggles how the device is held, not what is shown, and keeps the result even if the top
    // screen refuses the turn below.
    deviceOrientation_
        = isLandscape(deviceOrientation_) ? InterfaceOrientation::portrait : InterfaceOrientation::landscapeLeft;
    setStatusBarOrientation(deviceOrientation_, true);
}

void Application::setIdleTimerDisabled(bool disabled)
{
    idleTimerDisabled_ = disabled;
    if (disabled)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool Application::openURL(const std::string& url)
{
    // Only web addresses go to the desktop's browser; the address is one argument, never shell text.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return false;
    pid_t pid;
    const char* argv[] = { "xdg-open", url.c_str(), nullptr };
    // Success means that xdg-open was started, not that a page was shown.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        foundation::NSLog("openURL: xdg-open is not available");
        return false;
    }
    // Collects the child's exit status so it does not stay behind as a zombie, on a thread of its
    // own so the main loop never waits for the browser.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

Application& launchApplication(int argc, char** argv, const char* principalClassName, const char* delegateClassName)
{
    foundation::RunLoop::main();
    if (auto idiom = foundation::Container::option("idiom"))
        setCurrentIdiom(*idiom == "phone" ? UserInterfaceIdiom::Phone : UserInterfaceIdiom::Pad);
    // Comes before SDL starts, so threads SDL creates inherit the blocked signals.
    signalWatcher = std::make_unique<SignalWatcher>();
    if (!initVideo())
        std::exit(EXIT_FAILURE);
    eventSource = std::make_unique<SDLEventSource>();
    foundation::RunLoop::main().setSource(eventSource.get());

    Size window = defaultWindowSize(currentIdiom());
    // The main screen is given in portrait form, shorter side first: a 1024x768 window gives
    // 768x1024. The orientation is kept separately.
    Screen::mainScreen().setBounds(
        { 0, 0, std::min(window.width, window.height), std::max(window.width, window.height) });

    // The interface starts in the orientation of the window's aspect.
    instanceOrientation
        = window.width > window.height ? InterfaceOrientation::landscapeLeft : InterfaceOrientation::portrait;
    if (auto external = foundation::Container::option("external-screen")) {
        int w = 0, h = 0;
        // Both numbers must be read, so "800" alone is refused, and each side must lie between 1
        // and kMaxExternalSide. A refused value is logged and the launch goes on without the
        // screen.
        if (std::sscanf(external->c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= kMaxExternalSide
            && h <= kMaxExternalSide)
            Screen::connectExternalScreen({ float(w), float(h) });
        else
            foundation::NSLog("--external-screen wants WIDTHxHEIGHT, not %s", external->c_str());
    }

    // The class must have been registered by now; an unknown name ends the process.
    auto factory = classes().find(principalClassName);
    if (factory == classes().end()) {
        foundation::NSLog("no application class named %s", principalClassName);
        std::exit(EXIT_FAILURE);
    }
    // Stored before any delegate call, so sharedApplication works inside
    // applicationDidFinishLaunching.
    instance = factory->second();
    instance->orientation_ = instance->deviceOrientation_ = instanceOrientation;
    // If the names differ, or the class is not an ApplicationDelegate and the cast gives null, the
    // application runs without a delegate.
    if (std::string(principalClassName) == delegateClassName)
        instance->delegate_ = dynamic_cast<ApplicationDelegate*>(instance.get());
    Application& app = *instance;
    if (app.delegate_)
        app.delegate_->applicationDidFinishLaunching(app);

    // Starts past the program's name and hands over every matching argument in order, after
    // launching has finished and before activation.
    for (int i = 1; i < argc; ++i)
        if (isOutsideURL(argv[i]) && app.delegate_)
            app.delegate_->applicationHandleOpenURL(app, argv[i]);
    app.becomeActive();

    if (auto path = foundation::Container::option("screenshot")) {
        std::string file = *path;
        // The path is captured by value because the timer fires after this function has returned.
        // The application ends even when the picture could not be written.
        foundation::Timer::scheduledTimer(kScreenshotSettleSeconds, false, [file](foundation::Timer&) {
            Window* window = Window::keyWindow();
            if (!window || !window->writeScreenshot(file))
                foundation::NSLog("screenshot: cannot write %s", file.c_str());
            if (Application* a = Application::sharedApplication())
                a->terminate();
        });
    }
    return app;
}

void runApplication(Application& application)
{
    // The terminated flag decides, not the return of run, so an application that ended during
    // launch never enters the loop.
    while (!application.isTerminated())
        foundation::RunLoop::main().run();
}

void shutdownApplication()
{
    // A screen still closing holds what it closes: it ends while the application lives.
    Animator::shared().finishAll();
    // reset clears the pointer before it deletes, so code run by the destructor gets null from
    // sharedApplication. The window system is still open at this point for whatever the
    // application releases.
    instance.reset();
    Screen::disconnectExternalScreen();
    // The loop lets go of the source before it is destroyed, and SDL video closes after both.
    foundation::RunLoop::main().setSource(nullptr);
    eventSource.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    signalWatcher.reset();
}

// A failed launch exits inside launchApplication, so a return from here is a normal end.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName)
{
    Application& app = launchApplication(argc, argv, principalClassName, delegateClassName);
    runApplication(app);
    shutdownApplication();
    return EXIT_SUCCESS;
}

} // namespace ui
