// Screens: navigation stacks with their bars, modal presentation, appearance and rotation
// callbacks, alerts and the tablet's popover.

#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ProgressView.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace ui;
using testsupport::UiHarness;

namespace {

// Collects the appearance and rotation callbacks of the Page screens in one list, so tests can
// check their order across several screens and not just within one. Tests present, push, dismiss
// or turn screens and compare the list, in places once right after the call and again when the
// animation is over, since "will" and "did" callbacks come at different times. The list outlives
// each test, so a test clears it before the step it watches. Alerts and popovers report to
// delegates instead, whose logs are checked in the same way.
std::vector<std::string> events;

// A screen that writes its callbacks to the shared list under its own name, such as "root
// willAppear". It accepts every orientation unless landscapeOnly is set.
class Page : public ViewController {
public:
    explicit Page(std::string name)
        : name_(std::move(name))
    {
        // The title equals the name, so the text of the bar and of the back button can be checked
        // against it.
        setTitle(name_);
    }
    void viewWillAppear(bool) override { events.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { events.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { events.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { events.push_back(name_ + " didDisappear"); }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override
    {
        // With landscapeOnly off the first half is already true and any orientation passes; with
        // it on, portrait is refused.
        return !landscapeOnly || isLandscape(o);
    }
    void willRotateToInterfaceOrientation(InterfaceOrientation o, double) override
    {
        // Records the orientation being turned to, whereas the callback after the turn records the
        // one that was left.
        events.push_back(name_ + " willRotate " + std::to_string(int(o)));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation o) override
    {
        events.push_back(name_ + " didRotate " + std::to_string(int(o)));
    }
    bool landscapeOnly = false;

private:
    std::string name_;
};

Point centre(View* v)
{
    // Converting to no view at all gives window coordinates, the ones ui.tap takes. Asking for the
    // position at the time of the tap keeps the tests free of layout numbers.
    Rect r = v->convertRectToView(v->bounds(), nullptr);
    return { r.midX(), r.midY() };
}

} // namespace

TEST(Navigation, PushAndPopSlideScreensAndTellThemWhenTheyAppear)
{
    UiHarness ui;
    events.clear();
    auto root = std::make_shared<Page>("root");
    auto nav = std::make_shared<NavigationController>(root);
    ui.setRootViewController(nav);
    EXPECT_EQ(events, (std::vector<std::string> { "root willAppear", "root didAppear" }));
    EXPECT_EQ(root->navigationController(), nav.get());
    // The navigation bar takes the top of the window, so the screen's view starts right below it.
    EXPECT_EQ(root->view()->frame().y(), NavigationBar::kHeight);

    events.clear();
    auto next = std::make_shared<Page>("next");
    nav->pushViewController(next, true);
    // Checked before settling: the push itself sends the two "will" callbacks, and the "did" pair
    // waits for the slide to end.
    EXPECT_EQ(events, (std::vector<std::string> { "next willAppear", "root willDisappear" }));
    ui.settle();
    EXPECT_EQ(events,
        (std::vector<std::string> { "next willAppear", "root willDisappear", "root didDisappear", "next didAppear" }));
    EXPECT_EQ(root->view()->superview(), nullptr) << "the covered screen's view leaves the window";
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "next");

    // The back button is titled after the screen below and pops.
    View* back = nav->navigationBar()->leftView();
    // The cast and the tap below would use a null pointer if the bar had no back button.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<Button*>(back)->currentTitle(), "root");
    events.clear();
    ui.tap(centre(back));
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // The arriving screen is told first, as in the push, and the leaving one is the first to
    // finish.
    EXPECT_EQ(events,
        (std::vector<std::string> { "root willAppear", "next willDisappear", "next didDisappear", "root didAppear" }));
    EXPECT_EQ(next->parentViewController(), nullptr);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "the root stays";

    // Bar items: a right item's action runs on tap; a left item replaces the back button.
    int taps = 0;
    root->navigationItem().setRightBarButtonItem(
        BarButtonItem::withSystemItem(BarButtonSystemItem::add, [&](BarButtonItem&) { ++taps; }));
    // Lets the bar lay out the new item before its position is taken for the tap.
    ui.settle();
    ui.tap(centre(nav->navigationBar()->rightView()));
    EXPECT_EQ(taps, 1);
    root->navigationItem().rightBarButtonItem()->setEnabled(false);
    ui.settle();
    // The disabled item is still there to be tapped, but its action must not run, so the count
    // stays at 1.
    ui.tap(centre(nav->navigationBar()->rightView()));
    EXPECT_EQ(taps, 1);

    // A hidden bar gives its room to the screen; the toolbar takes its own at the bottom.
    nav->setNavigationBarHidden(true);
    nav->setToolbarHidden(false);
    // The toolbar's action adds 10 where the add button adds 1, so a total of 11 proves that each
    // ran once.
    root->setToolbarItems({ BarButtonItem::withSystemItem(BarButtonSystemItem::flexibleSpace, {}),
        BarButtonItem::withSystemItem(BarButtonSystemItem::bookmarks, [&](BarButtonItem&) { taps += 10; }) });
    ui.settle();
    EXPECT_EQ(root->view()->frame(), Rect(0, 0, 1024, 768 - Toolbar::kHeight));
    // Item 0 is the flexible space, so the bookmarks button is item 1.
    ui.tap(centre(nav->toolbar()->viewForItem(1)));
    EXPECT_EQ(taps, 11);
    EXPECT_GT(nav->toolbar()->viewForItem(1)->frame().x(), 900) << "the flexible space pushes it right";
}

TEST(Navigation, ModalScreensComeAndGoWithCompletions)
{
    UiHarness ui;
    events.clear();
    auto root = std::make_shared<Page>("root");
    ui.setRootViewController(root);
    // Drops root's own appearance, so the list below holds nothing but the presentation.
    events.clear();
    auto modal = std::make_shared<Page>("modal");
    bool presented = false;
    root->presentViewController(modal, true, [&] { presented = true; });
    // Both links are in place as soon as the call returns, before the animation has finished.
    EXPECT_EQ(root->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), root.get());
    ASSERT_TRUE(ui.runUntil([&] { return presented; }));
    EXPECT_EQ(modal->view()->frame(), ui.window().bounds());
    // Unlike a push, a presentation tells the screen being covered first.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "root willDisappear", "modal willAppear", "root didDisappear", "modal didAppear" }));
    // Touches now reach the modal screen, not what lies under it.
    EXPECT_EQ(ui.window().hitTest({ 500, 500 }, nullptr), modal->view().get());

    // Dismissing from the presented screen asks its presenter.
    events.clear();
    bool dismissed = false;
    modal->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    ASSERT_TRUE(ui.runUntil([&] { return dismissed; }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "modal willDisappear", "root willAppear", "modal didDisappear", "root didAppear" }));

    // A form sheet on the tablet is centred and smaller than the window.
    auto sheet = std::make_shared<Page>("sheet");
    sheet->setModalPresentationStyle(ModalPresentationStyle::formSheet);
    sheet->setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
    root->presentViewController(sheet, false);
    // Centred in 1024x768: (1024 - 540) / 2 = 242 and (768 - 620) / 2 = 74.
    EXPECT_EQ(sheet->view()->frame(), Rect(242, 74, 540, 620));
    // Dismissed through the presenter this time; without animation the view is gone when the call
    // returns.
    root->dismissViewControllerAnimated(false);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

// A screen presented while the last one is on its way out: the leaving one goes at once, and the
// new one is presented by the screen under them, whole, whatever the transition and the time.
TEST(Navigation, AScreenPresentedWhileTheLastOneLeavesTakesItsPlace)
{
    // The manual clock lets the next screen arrive at an exact moment of the dismissal, either at
    // its very start or 0.15 seconds in.
    UiHarness ui(UiHarness::Options { .manualClock = true });
    auto root = std::make_shared<Page>("root");
    ui.setRootViewController(root);
    const ModalTransitionStyle styles[] = { ModalTransitionStyle::coverVertical, ModalTransitionStyle::crossDissolve,
        ModalTransitionStyle::flipHorizontal };
    for (ModalTransitionStyle style : styles)
        for (double after : { 0.0, 0.15 }) {
            SCOPED_TRACE(testing::Message() << "transition " << int(style) << ", " << after << " s into the way out");
            auto leaving = std::make_shared<Page>("leaving");
            leaving->setModalTransitionStyle(style);
            root->presentViewController(leaving, true);
            ui.settle();
            int gone = 0;
            // Watches the screen without keeping it alive, so the test can tell when the last
            // owner lets go.
            std::weak_ptr<Page> left = leaving;
            // Held on its own, because the view is inspected after its screen has been destroyed.
            auto leavingView = leaving->view();
            // Its completion lets go of the screen, as the player lets go of its movie screen.
            leaving->dismissViewControllerAnimated(true, [&] {
                ++gone;
                // Drops the test's own reference, so if the screen lives on after this, something
                // else is holding it.
                leaving.reset();
            });
            ui.advance(after);
            // Cleared after the time has passed, so the list starts with what presenting the next
            // screen sets off.
            events.clear();
            auto next = std::make_shared<Page>("next");
            next->setModalTransitionStyle(style);
            root->presentViewController(next, true);
            // No time has passed since the present call, so it must have finished the dismissal
            // itself, completion included.
            EXPECT_EQ(gone, 1);
            EXPECT_TRUE(left.expired()) << "the screen that went is held by nothing, not even its animation";
            EXPECT_EQ(leavingView->superview(), nullptr);
            EXPECT_EQ(root->presentedViewController(), next.get());
            EXPECT_EQ(next->presentingViewController(), root.get());
            // The old way out is closed completely, with root told that it appeared, before the
            // new presentation begins. "next didAppear" is missing because its animation has only
            // just started.
            EXPECT_EQ(events,
                (std::vector<std::string> {
                    "leaving didDisappear", "root didAppear", "root willDisappear", "next willAppear" }));
            // Only the screen under it holds the new one now.
            std::weak_ptr<Page> shown = next;
            next.reset();
            ui.settle();
            // The checks below lock this pointer and use it at once, so the test must stop here if
            // the screen is gone.
            ASSERT_FALSE(shown.expired());
            EXPECT_EQ(gone, 1) << "the way out's own end changes nothing more";
            // Whichever transition ran, the new screen must end at full size, visible and opaque,
            // with nothing left over from the interrupted animation.
            EXPECT_EQ(shown.lock()->view()->frame(), ui.window().bounds());
            EXPECT_FALSE(shown.lock()->view()->isHidden());
            EXPECT_EQ(shown.lock()->view()->alpha(), 1.0f);
            EXPECT_EQ(ui.window().hitTest({ 500, 500 }, nullptr), shown.lock()->view().get());
            // Leaves root bare again for the next combination of style and time.
            root->dismissViewControllerAnimated(false);
            ui.settle();
        }
}

TEST(Navigation, RotationKeyTurnsTheWindowAndTellsTheScreensUnlessTheyRefuse)
{
    UiHarness ui;
    events.clear();
    auto root = std::make_shared<Page>("root");
    ui.setRootViewController(root);
    auto modal = std::make_shared<Page>("modal");
    root->presentViewController(modal, false);
    events.clear();
    EXPECT_EQ(ui.application().statusBarOrientation(), InterfaceOrientation::landscapeLeft);
    ui.pressKey(SDLK_r, KMOD_LCTRL);
    ui.settle();
    EXPECT_EQ(ui.application().statusBarOrientation(), InterfaceOrientation::portrait);
    EXPECT_EQ(ui.window().bounds().size, (Size { 768, 1024 }));
    // The covered screen is resized as well, although the modal one lies over it.
    EXPECT_EQ(root->view()->frame().size, (Size { 768, 1024 }));
    int w, h;
    // Reads the size of the real pixel buffer, which has to turn along with the window's bounds.
    ui.window().readPixels(&w, &h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 1024);
    // 1 is portrait, the new orientation, and 4 is landscapeLeft, the old one. Both screens hear
    // of the turn, the presenter first.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "root willRotate 1", "modal willRotate 1", "root didRotate 4", "modal didRotate 4" }));

    // The screen on top decides.
    events.clear();
    modal->landscapeOnly = true;
    // The window is in portrait now, so this key press turns it to landscape, which the modal
    // screen accepts.
    ui.pressKey(SDLK_r, KMOD_LCTRL);
    EXPECT_EQ(ui.application().statusBarOrientation(), InterfaceOrientation::landscapeLeft);
    events.clear();
    // Root would allow portrait, but the modal screen on top does not, so the request changes
    // nothing: no callbacks come and the window keeps its size.
    ui.application().setStatusBarOrientation(InterfaceOrientation::portrait);
    EXPECT_TRUE(events.empty()) << "a screen that allows landscape only is not turned to portrait";
    EXPECT_EQ(ui.window().bounds().size, (Size { 1024, 768 }));
}

namespace {
// Writes each alert callback with its button index in the order received, so a missing "clicked"
// entry is as visible as a wrong index.
struct AlertLog : AlertViewDelegate {
    std::vector<std::string> calls;
    void alertViewClickedButtonAtIndex(AlertView&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void willPresentAlertView(AlertView&) override { calls.push_back("willPresent"); }
    void alertViewWillDismissWithButtonIndex(AlertView&, int i) override
    {
        calls.push_back("willDismiss " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int i) override
    {
        calls.push_back("didDismiss " + std::to_string(i));
    }
};
} // namespace

TEST(Alerts, ATappedButtonReachesTheDelegateButDismissingFromCodeDoesNot)
{
    UiHarness ui;
    AlertLog log;
    struct Case {
        const char* name;
        bool fromCode;
        std::vector<std::string> expected;
    };
    Case cases[] = {
        { "tapped", false, { "willPresent", "clicked 1", "willDismiss 1", "didDismiss 1" } },
        { "from code", true, { "willPresent", "willDismiss 1", "didDismiss 1" } },
    };
    for (auto& c : cases) {
        // Both cases share the log, so it is emptied before the alert that will write to it is
        // made.
        log.calls.clear();
        // The cancel button is index 0 and "OK" is index 1, the index both cases use.
        auto alert
            = std::make_shared<AlertView>("Downloading", "file.avi", &log, "Cancel", std::vector<std::string> { "OK" });
        alert->setTag(9);
        // A progress bar and a tagged label ride along inside the box.
        auto bar = std::make_shared<ProgressView>(ProgressViewStyle::bar);
        bar->setFrame({ 30, 80, 225, 9 });
        alert->addSubview(bar);
        auto label = std::make_shared<Label>(Rect(20, 95, 245, 20));
        label->setTag(2);
        alert->addSubview(label);
        alert->show();
        ui.settle();
        EXPECT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->viewWithTag(2), label.get());
        EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
        // Touches outside the box go nowhere below it.
        EXPECT_NE(ui.window().hitTest({ 5, 5 }, nullptr), &ui.rootView());
        if (c.fromCode) {
            // Passes the same index as the tap, so the two logs may differ in the "clicked" entry
            // alone.
            alert->dismissWithClickedButtonIndex(1, true);
        } else {
            ui.tap(centre(alert->buttonAtIndex(1)));
        }
        ui.settle();
        EXPECT_EQ(log.calls, c.expected) << c.name;
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(alert->window(), nullptr);
        EXPECT_TRUE(AlertView::visibleAlerts().empty());
        // A second dismissal does nothing.
        alert->dismissWithClickedButtonIndex(0, false);
        EXPECT_EQ(log.calls, c.expected) << c.name;
    }
}

TEST(Alerts, OnlyTheNewestAlertShowsAndTheOneBelowReturnsWhenItCloses)
{
    UiHarness ui;
    // Returns the pixels of the whole window once it has settled, so two states can be compared as
    // complete images.
    auto window = [&] {
        ui.settle();
        int w = 0, h = 0;
        return ui.window().readPixels(&w, &h);
    };
    auto below
        = std::make_shared<AlertView>("UPnP", "The network port is taken or the network is not ready.", nullptr, "OK");
    auto newest = std::make_shared<AlertView>("film.mp4", "This movie cannot be read.", nullptr, "OK");
    newest->show();
    // A picture of each alert on its own is taken first, as the reference for the stacked case
    // further down.
    const std::vector<uint8_t> newestAlone = window();
    // Dismissed without animation, so that it is gone before the other alert's reference picture
    // is taken.
    newest->dismissWithClickedButtonIndex(0, false);
    below->show();
    const std::vector<uint8_t> belowAlone = window();

    // The same alert object is shown a second time, now above the other one.
    newest->show();
    EXPECT_TRUE(window() == newestAlone) << "nothing of the alert below shows through";
    EXPECT_EQ(AlertView::visibleAlerts().size(), 2u);
    ui.tap(centre(newest->buttonAtIndex(0)));
    EXPECT_TRUE(window() == belowAlone) << "the alert below shows again";
    ui.tap(centre(below->buttonAtIndex(0)));
    ui.settle();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST(Alerts, TheDelegateMayLetGoOfTheAlertWhileItsButtonIsHandled)
{
    UiHarness ui;
    // Owner and delegate in one: it holds the alert and gives up that reference from inside the
    // alert's own callback.
    struct Releasing : AlertViewDelegate {
        std::shared_ptr<AlertView> alert;
        int clicked = -1;
        void alertViewClickedButtonAtIndex(AlertView&, int i) override
        {
            clicked = i;
            // The alert still has its dismissal to go through after this returns, so it must not
            // depend on its owner to stay alive.
            alert.reset();
        }
    } owner;
    owner.alert = std::make_shared<AlertView>("t", "m", &owner, "Cancel");
    std::weak_ptr<AlertView> weak = owner.alert;
    owner.alert->show();
    ui.settle();
    ui.tap(centre(weak.lock()->buttonAtIndex(0)));
    ui.settle();
    EXPECT_EQ(owner.clicked, 0);
    // Once dismissed, the alert may not be kept by the window, by its animation or by the list of
    // visible alerts.
    EXPECT_TRUE(weak.expired());
}

TEST(Alerts, OneShownWhileAnotherIsUpCoversItUntilItGoes)
{
    UiHarness ui;
    AlertLog first, second;
    auto older = std::make_shared<AlertView>("Older", "the first message, on two lines\nof text", &first, "OK");
    auto newer = std::make_shared<AlertView>("Newer", "short", &second, "OK");
    older->show();
    ui.settle();
    newer->show();
    ui.settle();
    EXPECT_EQ(AlertView::visibleAlerts().size(), 2u);
    // The alert's superview is hidden, and not just its box, so the two dimmings do not add up.
    EXPECT_TRUE(older->superview()->isHidden()) << "one dimming and one box at a time";
    EXPECT_FALSE(newer->superview()->isHidden());
    // A tap where the older one's button lies reaches the newer one only.
    ui.tap(centre(older->buttonAtIndex(0)));
    ui.settle();
    // The covered alert has heard nothing since it was presented: the tap at its button's place
    // did not reach it.
    EXPECT_EQ(first.calls, std::vector<std::string> { "willPresent" });
    ui.tap(centre(newer->buttonAtIndex(0)));
    ui.settle();
    EXPECT_EQ(second.calls.back(), "didDismiss 0");
    ASSERT_EQ(AlertView::visibleAlerts(), std::vector<std::shared_ptr<AlertView>> { older });
    EXPECT_FALSE(older->superview()->isHidden()) << "the older one comes back";
    ui.tap(centre(older->buttonAtIndex(0)));
    ui.settle();
    EXPECT_EQ(first.calls.back(), "didDismiss 0");
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST(Popovers, ShowNextToTheirTargetAndGoOnAnOutsideTapIfTheDelegateAgrees)
{
    UiHarness ui;
    struct Log : PopoverControllerDelegate {
        bool allow = false;
        int dismissed = 0;
        bool popoverControllerShouldDismissPopover(PopoverController&) override { return allow; }
        void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
    } log;
    auto content = std::make_shared<Page>("menu");
    content->setContentSizeForViewInPopover({ 180, 176 });
    auto popover = std::make_shared<PopoverController>(content);
    popover->setDelegate(&log);
    // The target covers 500 to 540 across and 50 to 90 down, which gives the numbers checked
    // below: 520 for its middle and 90 for its lower edge.
    ASSERT_TRUE(popover->presentPopoverFromRect({ 500, 50, 40, 40 }, &ui.rootView(), PopoverArrowDirectionAny, false));
    ui.settle();
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionUp);
    Rect f = popover->popoverFrame();
    // The box is the content size plus a border on both sides, while the content's own view keeps
    // exactly the 180x176 it asked for.
    EXPECT_EQ(f.size, (Size { 180 + 2 * PopoverController::kBorder, 176 + 2 * PopoverController::kBorder }));
    EXPECT_EQ(f.y(), 90 + PopoverController::kArrowSize);
    EXPECT_NEAR(f.midX(), 520, 1);
    EXPECT_EQ(content->view()->frame().size, (Size { 180, 176 }));

    // Near the bottom right, the box goes above and stays inside the window.
    popover->dismissPopoverAnimated(false);
    EXPECT_EQ(log.dismissed, 0) << "dismissing from code tells nobody";
    ASSERT_TRUE(
        popover->presentPopoverFromRect({ 1000, 700, 20, 20 }, &ui.rootView(), PopoverArrowDirectionAny, false));
    // The target ends at 720 and leaves 48 points below it, too few for content 176 high, so the
    // box sits above and its arrow points down.
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirectionDown);
    // Centred on the target at x 1010, the box would reach beyond the right edge, so it has to be
    // moved left.
    EXPECT_LE(popover->popoverFrame().maxX(), 1024);

    ui.tap({ 100, 100 });
    EXPECT_TRUE(popover->isPopoverVisible()) << "the delegate said no";
    log.allow = true;
    ui.tap({ 100, 100 });
    ui.settle();
    EXPECT_FALSE(popover->isPopoverVisible());
    // A dismissal by an outside tap is reported to the delegate, unlike the one made from code
    // earlier, so the count is exactly 1.
    EXPECT_EQ(log.dismissed, 1);
    EXPECT_EQ(content->view()->superview(), nullptr);
}

TEST(Popovers, ThePhoneHasNone)
{
    UiHarness::Options options;
    // The idiom is the one option changed here, and it brings the smaller window and the portrait
    // orientation with it.
    options.idiom = UserInterfaceIdiom::Phone;
    UiHarness ui(options);
    EXPECT_EQ(ui.window().bounds().size, (Size { 320, 480 }));
    EXPECT_EQ(ui.application().statusBarOrientation(), InterfaceOrientation::portrait);
    auto popover = std::make_shared<PopoverController>(std::make_shared<Page>("menu"));
    // Presenting reports the refusal by returning false, so a caller can choose another way to
    // show its content.
    EXPECT_FALSE(popover->presentPopoverFromRect({ 0, 0, 10, 10 }, &ui.rootView(), PopoverArrowDirectionAny, false));
    EXPECT_FALSE(popover->isPopoverVisible());
}
