// The popover kit: where the bubble and its arrow go, and presenting, re-presenting and
// dismissing by a tap outside.

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "shell/SGBundle.h"
#include "shell/SGPopoverContentViewController.h"
#include "shell/SGPopoverController.h"
#include "shell/SGPopoverView.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::UiHarness;

class Content : public ui::ViewController, public SGPopoverContentViewController {
public:
    explicit Content(ui::Size size) { setContentSizeForViewInPopover(size); }
    std::vector<std::string> calls;
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }
    void viewWillDisappear(bool) override { calls.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }

protected:
    // The popover clears the content view's own background; what it holds shows.
    void loadView() override
    {
        auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 100));
        auto fill = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 100));
        fill->setBackgroundColor({ 0, 1, 0, 1 });
        fill->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
        view->addSubview(fill);
        setView(view);
    }
};

// Vetoes while told to; drops its popover in the dismissal callback, as the screens do.
class Owner : public SGPopoverControllerDelegate {
public:
    bool allow = true;
    int asked = 0, dismissed = 0;
    std::shared_ptr<SGPopoverController> popover;
    bool popoverControllerShouldDismissPopover(SGPopoverController&) override
    {
        ++asked;
        return allow;
    }
    void popoverControllerDidDismissPopover2(SGPopoverController& controller) override
    {
        ++dismissed;
        popover.reset();
        // Still alive until this returns.
        EXPECT_FALSE(controller.isPopoverVisible());
    }
};

TEST(PopoverPlacementTest, ArrowSideBubbleAndArrowForAnchorsAndPermittedDirections)
{
    UiHarness harness(UiHarness::Options { ui::UserInterfaceIdiom::Phone, {} });
    const ui::Rect display(0, 0, 320, 480);
    struct Case {
        const char* name;
        ui::Rect anchor;
        unsigned permitted;
        ui::Size content;
        unsigned direction;
        ui::Rect bubble, arrow;
    };
    // Content 120 x 176 gives a bubble of 154 x 210 (margins 13, insets 4); arrows 28 x 14 or 14 x 28.
    const Case cases[] = {
        { "top centre, all", { 140, 10, 40, 30 }, 15, { 120, 176 }, 1, { 83, 41, 154, 210 }, { 146, 40, 28, 14 } },
        { "top centre, sideways only", { 140, 10, 40, 30 }, 12, { 120, 176 }, 4, { 181, 0, 139, 210 },
            { 180, 13, 14, 28 } },
        { "bottom centre, all", { 140, 440, 40, 30 }, 15, { 120, 176 }, 2, { 83, 229, 154, 210 },
            { 146, 426, 28, 14 } },
        { "right edge, all: equal areas go vertical", { 290, 220, 30, 40 }, 15, { 120, 176 }, 2, { 166, 9, 154, 210 },
            { 279, 206, 28, 14 } },
        { "right edge, sideways only", { 290, 220, 30, 40 }, 12, { 120, 176 }, 8, { 135, 135, 154, 210 },
            { 276, 226, 14, 28 } },
        { "right edge, left arrow only: no room", { 290, 220, 30, 40 }, 4, { 120, 176 }, 4, { 307, 135, 13, 210 },
            { 320, 226, 0, 28 } },
        { "centre, all: ties", { 150, 230, 20, 20 }, 15, { 120, 176 }, 2, { 83, 19, 154, 210 }, { 146, 216, 28, 14 } },
        { "over-tall bubble", { 10, 220, 30, 40 }, 4, { 120, 600 }, 4, { 41, 0, 154, 480 }, { 40, 226, 14, 28 } },
        { "nothing permitted", { 140, 10, 40, 30 }, 0, { 120, 176 }, 0, {}, {} },
    };
    for (const Case& c : cases) {
        auto view = std::make_shared<SGPopoverView>();
        view->setDisplayFrame(display);
        view->setClipFrame(display);
        view->setAnchor(c.anchor);
        view->setContentSize(c.content);
        view->setPermittedArrowDirections(c.permitted);
        view->layoutIfNeeded();
        EXPECT_EQ(view->arrowDirection(), c.direction) << c.name;
        EXPECT_EQ(view->bubbleRect(), c.bubble) << c.name;
        EXPECT_EQ(view->arrowRect(), c.arrow) << c.name;
        if (c.direction) {
            ui::Rect p = c.bubble.unionWith(c.arrow);
            EXPECT_EQ(view->popoverFrame(), ui::Rect(p.x() + 10, p.y(), p.width() - 5, p.height())) << c.name;
            ASSERT_TRUE(view->backgroundImage()) << c.name;
            // The picture carries the shadow's room on every side.
            EXPECT_EQ(view->backgroundImage()->size().width, view->popoverFrame().width() + 12) << c.name;
        }
    }
}

TEST(PopoverPlacementTest, SideChoiceAtTheCentreAndNearTheEdges)
{
    const ui::Rect display(0, 0, 320, 480);
    struct Case {
        ui::Rect anchor;
        unsigned horizontal, vertical;
    };
    for (Case c : {
             Case { { 150, 230, 20, 20 }, 4, 2 }, // exactly central
             Case { { 170, 230, 20, 20 }, 8, 2 }, // right of centre by more than the arrow
             Case { { 140, 250, 20, 20 }, 4, 2 },
             Case { { 140, 210, 20, 20 }, 4, 1 },
             // Within an arrow of the centre: sideways the side with the smaller gap, vertically the other.
             Case { { 153, 233, 20, 20 }, 8, 1 },
             Case { { 147, 227, 20, 20 }, 4, 2 },
         }) {
        EXPECT_EQ(SGPopoverView::bestHorizontalDirection(15, c.anchor, display, 14, 14), c.horizontal) << c.anchor.x();
        EXPECT_EQ(SGPopoverView::bestVerticalDirection(15, c.anchor, display, 14, 14), c.vertical) << c.anchor.y();
    }
    EXPECT_EQ(SGPopoverView::bestHorizontalDirection(8, { 0, 0, 10, 10 }, display, 14, 14), 8u);
    EXPECT_EQ(SGPopoverView::bestVerticalDirection(4 | 8, { 0, 0, 10, 10 }, display, 14, 14), 0u);
}

TEST(PopoverKitTest, BundleFindsTheKitImages)
{
    UiHarness harness;
    for (const char* name :
        { "SGPopoverBg", "SGPopoverArrowUp", "SGPopoverArrowDown", "SGPopoverArrowLeft", "SGPopoverArrowRight" }) {
        std::string path = SGBundle::sharedSGBundle().pathForImageNamed(name);
        EXPECT_NE(path.find("SGPopover.bundle/Images/"), std::string::npos) << name;
        EXPECT_TRUE(SGBundle::imageAtPath(path)) << name;
    }
    EXPECT_EQ(SGBundle::sharedSGBundle().pathForImageNamed("missing"), "");
    EXPECT_EQ(&SGBundle::sharedSGBundle(), &SGBundle::sharedSGBundle());
}

struct PopoverFixture {
    PopoverFixture()
        : harness(UiHarness::Options { ui::UserInterfaceIdiom::Pad, {} })
    {
        content = std::make_shared<Content>(ui::Size { 200, 100 });
        owner = std::make_shared<Owner>();
        owner->popover = SGPopoverController::create(content);
        owner->popover->setDelegate(owner);
    }
    void present(ui::Rect anchor = { 500, 100, 40, 40 })
    {
        owner->popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
            anchor, &harness.rootView(), 15, true);
    }
    int popoversShown()
    {
        int n = 0;
        for (auto& v : harness.rootView().subviews())
            n += dynamic_cast<SGPopoverView*>(v.get()) != nullptr;
        return n;
    }
    UiHarness harness;
    std::shared_ptr<Content> content;
    std::shared_ptr<Owner> owner;
};

TEST(PopoverControllerTest, PresentsWithFadeAndCoversThePresentingView)
{
    PopoverFixture f;
    EXPECT_EQ(f.content->sgParentPopoverController(), f.owner->popover);
    f.present();
    EXPECT_FALSE(f.owner->popover->isPopoverVisible());
    ASSERT_TRUE(f.harness.settle());
    EXPECT_TRUE(f.owner->popover->isPopoverVisible());
    EXPECT_EQ(f.content->calls, (std::vector<std::string> { "willAppear", "didAppear" }));
    SGPopoverView* view = f.owner->popover->view();
    ASSERT_NE(view, nullptr);
    // The overlay is the presenting view's bounds; the content sits in the bubble.
    EXPECT_EQ(view->frame(), ui::Rect(0, 0, 1024, 768));
    EXPECT_EQ(f.owner->popover->popoverContentSize(), (ui::Size { 200, 100 }));
    EXPECT_EQ(view->arrowDirection(), 1u);
    ui::Rect content = f.content->view()->frameInWindow();
    // The popover frame starts at the arrow's tip, below the anchor.
    EXPECT_EQ(content.y(), 140 + 13 + 4);
    EXPECT_TRUE(testsupport::near(f.harness.pixel(int(content.midX()), int(content.midY())), 0, 255, 0));
}

TEST(PopoverControllerTest, PresentingAgainClosesTheFirstPresentation)
{
    PopoverFixture f;
    f.present();
    f.harness.settle();
    SGPopoverView* first = f.owner->popover->view();
    f.present({ 100, 600, 40, 40 });
    EXPECT_NE(f.owner->popover->view(), first);
    EXPECT_EQ(f.popoversShown(), 1);
    ASSERT_TRUE(f.harness.settle());
    EXPECT_EQ(f.popoversShown(), 1);
    ASSERT_NE(f.owner->popover->view(), nullptr);
    EXPECT_TRUE(f.owner->popover->isPopoverVisible());
    EXPECT_EQ(f.owner->popover->view()->arrowDirection(), 2u);
    EXPECT_EQ(f.content->calls,
        (std::vector<std::string> {
            "willAppear", "didAppear", "willDisappear", "didDisappear", "willAppear", "didAppear" }));
}

TEST(PopoverControllerTest, TapOutsideDismissesUnlessVetoedAndTapInsideNever)
{
    PopoverFixture f;
    f.present();
    ASSERT_TRUE(f.harness.settle());
    ui::Rect bubble = f.owner->popover->view()->popoverView()->frameInWindow();

    struct Step {
        ui::Point at;
        bool allow;
        int asked, dismissed;
        bool visible;
    };
    for (Step s : {
             Step { { bubble.midX(), bubble.midY() }, true, 0, 0, true }, // inside the bubble
             Step { { bubble.minX() + 2, bubble.minY() + 2 }, true, 0, 0, true }, // its transparent border too
             Step { { 900, 600 }, false, 1, 0, true }, // vetoed
             Step { { 50, 700 }, true, 2, 1, false },
         }) {
        f.owner->allow = s.allow;
        f.harness.tap(s.at);
        f.harness.settle();
        EXPECT_EQ(f.owner->asked, s.asked) << s.at.x;
        EXPECT_EQ(f.owner->dismissed, s.dismissed) << s.at.x;
        if (s.visible) {
            ASSERT_TRUE(f.owner->popover);
            EXPECT_TRUE(f.owner->popover->isPopoverVisible());
        }
    }
    // The owner let go of the controller in its callback; the view went with the fade.
    EXPECT_FALSE(f.owner->popover);
    EXPECT_EQ(f.popoversShown(), 0);
    EXPECT_EQ(f.content->calls.back(), "didDisappear");
    EXPECT_TRUE(f.harness.rootView().gestureRecognizers().empty());
}

TEST(PopoverControllerTest, DismissingFromCodeTellsNoDelegateAndPassthroughViewsStillTakeTouches)
{
    PopoverFixture f;
    struct Counter : ui::View {
        int touches = 0;
        void touchesBegan(const ui::Touches&, const ui::Event&) override { ++touches; }
    };
    auto passthrough = std::make_shared<Counter>();
    passthrough->setFrame({ 900, 600, 100, 100 });
    auto covered = std::make_shared<Counter>();
    covered->setFrame({ 50, 600, 100, 100 });
    f.harness.rootView().addSubview(passthrough);
    f.harness.rootView().addSubview(covered);
    f.owner->popover->setPassthroughViews({ passthrough });
    f.present();
    ASSERT_TRUE(f.harness.settle());

    f.owner->allow = false;
    f.harness.tap({ 950, 650 });
    f.harness.tap({ 100, 650 });
    EXPECT_EQ(passthrough->touches, 1);
    EXPECT_EQ(covered->touches, 0);

    f.owner->popover->dismissPopoverAnimated(true);
    ASSERT_TRUE(f.harness.settle());
    EXPECT_EQ(f.owner->dismissed, 0);
    EXPECT_EQ(f.popoversShown(), 0);
    f.harness.tap({ 100, 650 });
    EXPECT_EQ(covered->touches, 1);
}

TEST(PopoverControllerTest, FreeingAShownControllerTakesItsViewAndRecognizerAway)
{
    PopoverFixture f;
    f.present();
    ASSERT_TRUE(f.harness.settle());
    ASSERT_EQ(f.popoversShown(), 1);
    f.owner->popover.reset();
    EXPECT_EQ(f.popoversShown(), 0);
    EXPECT_EQ(f.content->calls.back(), "didDisappear");
    EXPECT_EQ(f.content->sgParentPopoverController(), nullptr);
    // Taps after that reach nothing that is gone.
    f.harness.tap({ 50, 700 });
    EXPECT_EQ(f.owner->asked, 0);
}

TEST(PopoverControllerTest, InAScrollViewTheBubbleStaysInTheContentAndTapsGoToTheScrollView)
{
    PopoverFixture f;
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, 1024, 768));
    scroll->setContentSize({ 1024, 3000 });
    scroll->setContentInset({ 10, 0, 10, 0 });
    f.harness.rootView().addSubview(scroll);
    scroll->setContentOffset({ 0, 1000 });
    f.owner->popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        { 500, 1100, 40, 40 }, scroll.get(), 15, true);
    ASSERT_TRUE(f.harness.settle());
    auto& popover = *f.owner->popover;
    EXPECT_EQ(popover.displayFrame(), ui::Rect(0, 1000, 1024, 768));
    EXPECT_EQ(popover.clipFrame(), ui::Rect(0, 10, 1024, 2980));
    EXPECT_EQ(popover.overlayFrame(), ui::Rect());
    // No overlay: the popover view is just the bubble, and the recognizer sits on the scroll view.
    EXPECT_EQ(popover.view()->frame(), popover.view()->popoverFrame());
    EXPECT_EQ(popover.tapGesture()->view(), scroll.get());
    f.harness.tap({ 50, 700 });
    f.harness.settle();
    EXPECT_EQ(f.owner->dismissed, 1);
    EXPECT_TRUE(scroll->gestureRecognizers().size() <= 1); // only the scroll view's own pan remains
}

} // namespace
