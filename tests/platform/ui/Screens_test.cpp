// The external screen, GL views and the status bar.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Screen.h"
#include "tests/support/UiHarness.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace ui;
using testsupport::near;
using testsupport::UiHarness;

// Exercises what surrounds the views: a second screen, drawing by GL, the status bar's share of
// the screen and the orientation taken from the window's shape. Changes go in through calls or
// pushed SDL events, and results come back as sizes, pixels and notifications. Tests that observe
// notifications use the address of a local variable as the observer's key. They remove that
// observer before the local goes out of scope, because the notification centre is shared and the
// handlers refer to the local.
TEST(ExternalScreen, CommandLineScreenGetsAWindowOfItsSizeAndModesChangeIt)
{
    UiHarness::Options options;
    // The screen is asked for by command line argument, so the options have to be complete before
    // the harness is built from them.
    options.arguments = { "--external-screen", "640x480" };
    UiHarness ui(options);
    auto screens = Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    Screen* external = screens[1];
    EXPECT_EQ(external->bounds().size, (Size { 640, 480 }));
    EXPECT_EQ(external->currentMode().size, (Size { 640, 480 }));
    EXPECT_GE(external->availableModes().size(), 2u);

    // With an empty frame the window takes the size of the screen it is given, 640 by 480 here.
    Window tv({}, external);
    tv.setBackgroundColor(Color(0, 1, 0));
    tv.makeKeyAndVisible();
    EXPECT_EQ(tv.screen(), external);
    EXPECT_EQ(tv.bounds().size, (Size { 640, 480 }));
    int w, h;
    auto pixels = tv.readPixels(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    // The green byte of the middle pixel, four bytes to a pixel: (240 * 640 + 320) * 4 + 1 =
    // 615681. The height does not enter into it, only the row length.
    EXPECT_EQ(pixels[(240 * w + 320) * 4 + 1], 255);

    int modeChanges = 0;
    foundation::NotificationCenter::defaultCenter().addObserver(&modeChanges, ScreenModeDidChangeNotification,
        [&](const foundation::Notification& n) { modeChanges += n.object == external; });
    external->setCurrentMode(external->availableModes()[1]);
    // The count is read without settling, so the notification has to be posted during
    // setCurrentMode() itself.
    EXPECT_EQ(modeChanges, 1);
    EXPECT_EQ(external->bounds().size, external->availableModes()[1].size);
    foundation::NotificationCenter::defaultCenter().removeObserver(&modeChanges);
}

TEST(ExternalScreen, ConnectAndDisconnectAreAnnounced)
{
    UiHarness ui;
    EXPECT_EQ(Screen::screens().size(), 1u);
    std::vector<std::string> seen;
    auto& centre = foundation::NotificationCenter::defaultCenter();
    centre.addObserver(
        &seen, ScreenDidConnectNotification, [&](const foundation::Notification&) { seen.push_back("connect"); });
    centre.addObserver(
        &seen, ScreenDidDisconnectNotification, [&](const foundation::Notification&) { seen.push_back("disconnect"); });
    Screen* s = Screen::connectExternalScreen({ 1280, 720 });
    EXPECT_EQ(Screen::screens().back(), s);
    Screen::disconnectExternalScreen();
    EXPECT_EQ(Screen::screens().size(), 1u);
    // One vector takes both kinds of notification, which lets the comparison check their order as
    // well as their number.
    EXPECT_EQ(seen, (std::vector<std::string> { "connect", "disconnect" }));
    centre.removeObserver(&seen);
}

TEST(GLViews, TheirGLDrawingShowsInTheWindowAndRedrawsOnDemand)
{
    UiHarness ui;
    ui.rootView().setBackgroundColor(Color::white());
    float red = 1;
    int draws = 0;
    // The callback holds red and draws by reference: a later change to red shows only when the
    // callback runs again, and draws counts those runs.
    auto gl = std::make_shared<GLView>(Rect(100, 100, 64, 32), [&](const gfx::GLTarget& target) {
        ++draws;
        EXPECT_EQ(target.pixelWidth, 64);
        EXPECT_EQ(target.pixelHeight, 32);
        glClearColor(red, 0, 1 - red, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    ui.rootView().addSubview(gl);
    // The view covers x 100 to 164 and y 100 to 132, so the first point lies inside and the second
    // six points beyond its right edge.
    EXPECT_TRUE(near(ui.pixel(130, 115), 255, 0, 0));
    EXPECT_TRUE(near(ui.pixel(170, 115), 255, 255, 255)) << "nothing outside the view";
    // The count so far is kept instead of a fixed number, since only further draws matter from
    // here.
    int before = draws;
    gl->setCenter({ 300, 300 });
    EXPECT_TRUE(near(ui.pixel(300, 300), 255, 0, 0));
    EXPECT_EQ(draws, before) << "moving does not draw again";
    red = 0;
    // Changing red alone leaves the finished drawing as it was; this call asks for a new one,
    // which clears to blue.
    gl->setNeedsGLDisplay();
    EXPECT_TRUE(near(ui.pixel(300, 300), 0, 0, 255));
}

TEST(StatusBar, HidingItGivesTheApplicationFrameTheWholeScreen)
{
    UiHarness ui;
    Rect screen = Screen::mainScreen().bounds();
    EXPECT_EQ(Screen::mainScreen().applicationFrame(),
        Rect(0, kStatusBarHeight, screen.width(), screen.height() - kStatusBarHeight));
    ui.application().setStatusBarHidden(true, true);
    EXPECT_TRUE(ui.application().isStatusBarHidden());
    EXPECT_EQ(Screen::mainScreen().applicationFrame(), screen);
    ui.application().setStatusBarStyle(1);
    EXPECT_EQ(ui.application().statusBarStyle(), 1);
}

TEST(Orientation, ResizingTheWindowToTheOtherAspectTurnsTheInterface)
{
    UiHarness ui;
    int notes = 0;
    foundation::NotificationCenter::defaultCenter().addObserver(
        &notes, DeviceOrientationDidChangeNotification, [&](const foundation::Notification&) { ++notes; });
    struct Case {
        int w, h;
        InterfaceOrientation expected;
        int notifications;
    };
    // The notification counts run on across the cases. 900x700 keeps the landscape the interface
    // starts in, 600x800 turns it once, 500x900 is still portrait and adds nothing, and 1000x600
    // turns it a second time.
    for (Case c : { Case { 900, 700, InterfaceOrientation::landscapeLeft, 0 },
             Case { 600, 800, InterfaceOrientation::portrait, 1 }, Case { 500, 900, InterfaceOrientation::portrait, 1 },
             Case { 1000, 600, InterfaceOrientation::landscapeLeft, 2 } }) {
        SDL_Event e {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.windowID = ui.window().windowID();
        e.window.data1 = c.w;
        e.window.data2 = c.h;
        // SDL copies the event into its queue, so the local may go at the end of the pass. The
        // window ID set above ties the event to the window under test.
        SDL_PushEvent(&e);
        ui.settle();
        EXPECT_EQ(ui.window().bounds().size, (Size { float(c.w), float(c.h) }));
        EXPECT_EQ(ui.rootView().frame().size, (Size { float(c.w), float(c.h) })) << "the root view follows";
        EXPECT_EQ(ui.application().statusBarOrientation(), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(notes, c.notifications) << c.w << "x" << c.h;
    }
    foundation::NotificationCenter::defaultCenter().removeObserver(&notes);
}
