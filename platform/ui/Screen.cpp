/*
 * Keeps the simulated screens: a main screen that exists for the whole run and at most one
 * external screen, along with the current idiom. Connecting, disconnecting and changing mode each
 * post a notification that carries the Screen, timed so that observers see it in a consistent
 * state.
 */
#include "platform/ui/Screen.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

#include <memory>

namespace ui {

namespace {
UserInterfaceIdiom idiom = UserInterfaceIdiom::Pad;
std::unique_ptr<Screen> external;
// Sizes an external screen offers besides the one it was plugged in with, where they fit in it:
// a screen offers nothing larger than itself.
constexpr Size kExternalModes[] = { { 320, 240 }, { 640, 480 }, { 1024, 768 }, { 1280, 720 }, { 1920, 1080 } };
} // namespace

UserInterfaceIdiom currentIdiom()
{
    return idiom;
}
void setCurrentIdiom(UserInterfaceIdiom value)
{
    idiom = value;
}

Screen& Screen::mainScreen()
{
    static Screen screen;
    return screen;
}

std::vector<Screen*> Screen::screens()
{
    std::vector<Screen*> list { &mainScreen() };
    if (external)
        list.push_back(external.get());
    return list;
}

Rect Screen::applicationFrame() const
{
    Application* app = Application::sharedApplication();
    // Only the main screen has a status bar, and without an application it counts as showing.
    // Bounds of 1024x768 then leave 1024x748 starting at y = 20.
    if (this != &mainScreen() || (app && app->isStatusBarHidden()))
        return bounds_;
    return { 0, kStatusBarHeight, bounds_.width(), bounds_.height() - kStatusBarHeight };
}

void Screen::setCurrentMode(ScreenMode mode)
{
    if (mode == current_)
        return;
    current_ = mode;
    // Updated before posting, so observers already read the new size.
    bounds_ = { 0, 0, mode.size.width, mode.size.height };
    foundation::NotificationCenter::defaultCenter().postNotification(ScreenModeDidChangeNotification, this);
}

Screen* Screen::connectExternalScreen(Size size)
{
    // Observers hear that the old screen has gone before the new one is announced.
    if (external)
        disconnectExternalScreen();
    external = std::make_unique<Screen>();
    external->bounds_ = { 0, 0, size.width, size.height };
    external->current_ = { size };
    external->modes_.push_back({ size });
    // The plugged-in size comes first and is not listed twice. 1024x768 also offers 320x240 and
    // 640x480, but not 1280x720, which is too wide.
    for (Size s : kExternalModes)
        if (s != size && s.width <= size.width && s.height <= size.height)
            external->modes_.push_back({ s });
    foundation::NotificationCenter::defaultCenter().postNotification(ScreenDidConnectNotification, external.get());
    return external.get();
}

void Screen::disconnectExternalScreen()
{
    if (!external)
        return;
    // Posted while the screen still exists; pointers to it are invalid after the reset.
    foundation::NotificationCenter::defaultCenter().postNotification(ScreenDidDisconnectNotification, external.get());
    external.reset();
}

Size defaultWindowSize(UserInterfaceIdiom idiom)
{
    return idiom == UserInterfaceIdiom::Pad ? Size { 1024, 768 } : Size { 320, 480 };
}

} // namespace ui
