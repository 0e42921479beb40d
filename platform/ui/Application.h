#pragma once
// The application object, its delegate and the application loop: launch, become active,
// resign active (minimised or hidden, window closed, SIGTERM or SIGINT) and terminate. Keyboard
// focus is not the life cycle: an unfocused window is still seen.

#include "platform/ui/Screen.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class Application;

// Posted by the application when the interface turned.
inline constexpr const char* DeviceOrientationDidChangeNotification = "DeviceOrientationDidChangeNotification";

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(Application&) { }
    virtual void applicationDidBecomeActive(Application&) { }
    virtual void applicationWillResignActive(Application&) { }
    virtual void applicationWillTerminate(Application&) { }
    // A URL handed to the application from outside; delivered before it becomes active.
    virtual bool applicationHandleOpenURL(Application&, const std::string&) { return false; }
};

class Application {
public:
    virtual ~Application();
    static Application* sharedApplication();

    ApplicationDelegate* delegate() const { return delegate_; }
    UserInterfaceIdiom userInterfaceIdiom() const { return currentIdiom(); }

    // 0 default, 1 black translucent, 2 black opaque.
    int statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(int style, bool animated = false);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    // The interface orientation, from the key window's aspect.
    InterfaceOrientation statusBarOrientation() const { return orientation_; }
    // Turns the interface to `orientation` if the screen on top allows it: the window takes the
    // orientation's aspect and the screens hear the rotation callbacks.
    void setStatusBarOrientation(InterfaceOrientation orientation, bool animated = false);
    // The window was resized by the user: the orientation follows its aspect.
    void windowAspectChanged();
    // The rotation key: the device turns a quarter turn (landscape <-> portrait), and the
    // interface with it where the screen on top allows.
    void rotateInterface();
    // How the device is held: what the interface returns to once no screen refuses it.
    InterfaceOrientation deviceOrientation() const { return deviceOrientation_; }
    // After a screen came or went: the interface takes the device's orientation if the screen on
    // top allows it, else one that screen takes (a landscape-only movie turns a phone held upright).
    void orientToTopScreen();
    // The network activity indicator of the status bar.
    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled);
    // Opens a web address in the desktop's browser.
    bool openURL(const std::string& url);

    // The life cycle, driven by the window system and the signals (and by tests).
    void becomeActive();
    void resignActive();
    // Resigns if active, tells the delegate, and ends the application loop.
    void terminate();
    bool isActive() const { return active_; }
    bool isTerminated() const { return terminated_; }
    // Shows the device window over the others, restoring it when minimised.
    void bringToFront();

private:
    friend Application& launchApplication(int, char**, const char*, const char*);
    ApplicationDelegate* delegate_ = nullptr;
    int statusBarStyle_ = 0;
    bool statusBarHidden_ = false;
    bool networkActivity_ = false;
    void rotate(InterfaceOrientation orientation, bool animated);
    InterfaceOrientation orientation_ = InterfaceOrientation::landscapeLeft;
    InterfaceOrientation deviceOrientation_ = InterfaceOrientation::landscapeLeft;
    bool idleTimerDisabled_ = false;
    bool active_ = false;
    bool terminated_ = false;
};

// Whether a command-line argument is an outside URL ("zvp:" or "file:") for the URL entry.
bool isOutsideURL(const std::string& argument);

using ApplicationFactory = std::function<std::unique_ptr<Application>()>;
void registerApplicationClass(const std::string& name, ApplicationFactory factory);

// Sets up the window system (SDL video, the offscreen driver without a display), creates the
// principal class's one instance (its own delegate when both names are the same), runs the
// launch, hands over a URL given on the command line, and makes it active.
Application& launchApplication(int argc, char** argv, const char* principalClassName, const char* delegateClassName);
// Serves the main loop until the application terminates.
void runApplication(Application& application);
// Destroys the application and closes the window system.
void shutdownApplication();

// launchApplication, runApplication, shutdownApplication.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);

} // namespace ui
