// The rotation key turns the device; the interface follows where the screen on top allows, and a
// screen that takes only landscape turns a phone held upright while it is up.

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace ui;
using testsupport::UiHarness;

namespace {

// Checks that the interface orientation comes from two things together: how the device is turned
// and what the controller on top accepts. LandscapeOnly refuses upright, and shapeOf() reads the
// orientation and the window size at one moment so they can be compared. The tests present such a
// controller, press Ctrl+R and dismiss it again. A press made while the interface cannot follow
// still counts, and shows once the controller has gone.
class LandscapeOnly : public ViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override { return isLandscape(o); }
};

struct Shape {
    bool landscape;
    float width, height;
};

Shape shapeOf(UiHarness& ui)
{
    Size s = ui.window().bounds().size;
    return { isLandscape(ui.application().statusBarOrientation()), s.width, s.height };
}

TEST(Rotation, ALandscapeScreenTurnsAnUprightPhoneWhileItIsUpAndTheKeyCountsForAfterwards)
{
    UiHarness ui(UiHarness::Options { UserInterfaceIdiom::Phone });
    auto home = std::make_shared<ViewController>();
    ui.setRootViewController(home);
    ASSERT_FALSE(shapeOf(ui).landscape) << "a phone starts upright";

    // From an upright start, no press leaves the phone 320 wide after the dismissal, one press
    // leaves it 480 wide, and two cancel out to 320 again.
    const struct {
        const char* name;
        int keyPressesWhileUp;
        bool landscapeAfter;
    } cases[] = { { "the device stays upright", 0, false }, { "the device turned while the screen was up", 1, true },
        { "turned and turned back", 2, false } };
    // The cases share one harness and one home controller, so each has to end upright for the next
    // to start from the same state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto movie = std::make_shared<LandscapeOnly>();
        home->presentViewController(movie, false);
        ui.settle();
        Shape up = shapeOf(ui);
        EXPECT_TRUE(up.landscape);
        EXPECT_EQ(up.width, 480);
        EXPECT_EQ(movie->view()->frame().size, (Size { 480, 320 })) << "the screen fills the turned window";
        // Settling after every press checks the refusal at each step; with two presses, a brief
        // turn to upright after the first would otherwise go unseen.
        for (int i = 0; i < c.keyPressesWhileUp; ++i) {
            ui.pressKey(SDLK_r, KMOD_CTRL);
            ui.settle();
            EXPECT_TRUE(shapeOf(ui).landscape) << "the screen on top refuses upright";
        }
        home->dismissViewControllerAnimated(false);
        ui.settle();
        Shape after = shapeOf(ui);
        EXPECT_EQ(after.landscape, c.landscapeAfter);
        EXPECT_EQ(after.width, after.landscape ? 480 : 320);
        // The home view was covered during the turns, so this checks that it was laid out again
        // for the size the window has now.
        EXPECT_EQ(home->view()->frame().size, (Size { after.width, after.height }));
        if (after.landscape) {
            // Back upright for the next case, by the key, as a user does.
            ui.pressKey(SDLK_r, KMOD_CTRL);
            ui.settle();
            ASSERT_FALSE(shapeOf(ui).landscape);
        }
    }
}

TEST(Rotation, AScreenPresentedFromInsideANavigationControllerDecidesToo)
{
    UiHarness ui;
    auto home = std::make_shared<ViewController>();
    ui.setRootViewController(home);
    auto list = std::make_shared<ViewController>();
    home->presentViewController(std::make_shared<NavigationController>(list), false);
    auto browser = std::make_shared<LandscapeOnly>();
    // The list presents the browser from inside the navigation controller that home presented.
    // Whoever decides on the orientation must therefore look past home's own presented controller
    // to find LandscapeOnly.
    list->presentViewController(browser, false);
    ui.settle();
    ASSERT_TRUE(shapeOf(ui).landscape);
    ui.pressKey(SDLK_r, KMOD_CTRL);
    ui.settle();
    EXPECT_TRUE(shapeOf(ui).landscape) << "the browser over the list refuses upright";
    // Only the browser leaves. The navigation controller and its list stay up, and they accept the
    // upright position that the key press had already given the device.
    list->dismissViewControllerAnimated(false);
    ui.settle();
    EXPECT_FALSE(shapeOf(ui).landscape) << "the device was turned upright meanwhile";
    EXPECT_EQ(ui.window().bounds().size, (Size { 768, 1024 }));
}

} // namespace
