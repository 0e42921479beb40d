// Touches from the mouse, and the gestures recognised from them.

#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

using namespace ui;
using testsupport::UiHarness;

namespace {

// Records the touches it gets, with the location in its own space and the tap count.
class TouchLog : public View {
public:
    using View::View;
    // Entries read "phase x,y xN", where N is the tap count, so one string comparison checks
    // phase, place and count together.
    std::vector<std::string> log;
    // Each handler records the first touch of the set, which must not be empty, and does not call
    // the base class.
    void touchesBegan(const Touches& t, const Event&) override { record("began", *t.front()); }
    void touchesMoved(const Touches& t, const Event&) override { record("moved", *t.front()); }
    void touchesEnded(const Touches& t, const Event&) override { record("ended", *t.front()); }
    void touchesCancelled(const Touches& t, const Event&) override { record("cancelled", *t.front()); }

private:
    void record(const char* phase, const Touch& t)
    {
        // Converting to this view's space makes a window point of (110, 120) read as 10,20 in a
        // view placed at (100, 100). The casts then cut off fractions.
        Point p = t.locationInView(this);
        log.push_back(std::string(phase) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " x"
            + std::to_string(t.tapCount()));
    }
};

} // namespace

TEST(Touches, GoToTheViewUnderThePointerInItsOwnCoordinates)
{
    UiHarness ui;
    auto back = std::make_shared<TouchLog>(Rect(0, 0, 400, 400));
    auto front = std::make_shared<TouchLog>(Rect(100, 100, 100, 100));
    ui.rootView().addSubview(back);
    ui.rootView().addSubview(front);
    // The third argument sets the number of moves: 40 points in two steps gives moves at 30 and 50
    // in the view's own space.
    ui.drag({ 110, 120 }, { 150, 120 }, 2, 0);
    EXPECT_EQ(front->log,
        (std::vector<std::string> { "began 10,20 x1", "moved 30,20 x1", "moved 50,20 x1", "ended 50,20 x1" }));
    // `back` also covers these points, so an empty log shows that the touch went to the front view
    // alone.
    EXPECT_TRUE(back->log.empty());
    // A second click counts as the second tap; hidden views let the touch through.
    front->log.clear();
    // A count of 2 yields one press and release carrying that count, not two pairs, which is why
    // two entries are expected.
    ui.tap({ 150, 150 }, 2);
    EXPECT_EQ(front->log, (std::vector<std::string> { "began 50,50 x2", "ended 50,50 x2" }));
    front->setHidden(true);
    ui.tap({ 150, 150 });
    // This is the first touch `back` receives, so its log holds just this began and ended pair.
    // The count is back to x1 after the earlier double tap.
    EXPECT_EQ(back->log.size(), 2u);
    EXPECT_EQ(back->log.front(), "began 150,150 x1");
}

TEST(Touches, ButtonSendsTouchDownAndUpInsideOnlyWhenReleasedOverIt)
{
    UiHarness ui;
    auto button = Button::buttonWithType(ButtonType::roundedRect);
    button->setFrame({ 100, 100, 100, 40 });
    button->setTitle("Go");
    ui.rootView().addSubview(button);
    std::vector<std::string> events;
    button->addTarget([&](Control&, const Event*) { events.push_back("down"); }, ControlEventTouchDown);
    // The "?" would appear if the control sent this event without its `Event`, making the
    // comparison below fail.
    button->addTarget(
        [&](Control&, const Event* e) { events.push_back(e ? "up inside" : "?"); }, ControlEventTouchUpInside);
    button->addTarget([&](Control&, const Event*) { events.push_back("up outside"); }, ControlEventTouchUpOutside);
    struct Case {
        const char* name;
        Point from, to;
        bool enabled;
        std::vector<std::string> expected;
    };
    // The button spans y 100 to 140, so a release at 170 is 30 points below it and must still
    // count as inside, while (500, 500) must not. Where both points are equal, the drag is a press
    // and release in place.
    Case cases[] = {
        { "tap", { 150, 120 }, { 150, 120 }, true, { "down", "up inside" } },
        { "drag out a little stays inside", { 150, 120 }, { 150, 170 }, true, { "down", "up inside" } },
        { "drag far away", { 150, 120 }, { 500, 500 }, true, { "down", "up outside" } },
        { "disabled", { 150, 120 }, { 150, 120 }, false, {} },
    };
    for (auto& c : cases) {
        events.clear();
        // One button is used throughout, so the enabled state is set afresh for each case.
        button->setEnabled(c.enabled);
        ui.drag(c.from, c.to, 3, 0);
        EXPECT_EQ(events, c.expected) << c.name;
        // Checked after each release, so a highlight left behind by a drag outside would show up
        // here.
        EXPECT_FALSE(button->isHighlighted()) << c.name;
    }
}

TEST(Gestures, SingleTapWaitsForTheDoubleTapToFail)
{
    // With a manual clock the test moves time through `advance`, so it can stop just before and
    // just after the tap interval.
    UiHarness ui(UiHarness::Options { .manualClock = true });
    auto view = std::make_shared<TouchLog>(Rect(0, 0, 300, 300));
    ui.rootView().addSubview(view);
    std::vector<std::string> fired;
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        Point p = g.locationInView(view.get());
        fired.push_back("single " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    });
    auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        EXPECT_EQ(g.state(), GestureRecognizerStateRecognized);
        fired.push_back("double");
    });
    twice->setNumberOfTapsRequired(2);
    // `single` is held back until `twice` fails. The double tap recogniser is passed as a raw
    // pointer, and the local `twice` keeps it alive for the whole test.
    single->requireGestureRecognizerToFail(twice.get());
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);

    ui.tap({ 40, 50 });
    // Stops one frame short of the limit, when a second tap could still arrive.
    ui.advance(TapGestureRecognizer::kMaximumTapInterval - UiHarness::kFrameSeconds);
    EXPECT_TRUE(fired.empty()) << "the single tap fires only once the double tap has failed";
    // Two more frames bring the time to one frame past the limit, so the double tap fails and the
    // single tap fires with the location of the finished touch.
    ui.advance(2 * UiHarness::kFrameSeconds);
    EXPECT_EQ(fired, (std::vector<std::string> { "single 40,50" }));

    fired.clear();
    ui.tap({ 40, 50 });
    // Half the interval leaves the second tap in time, and its two-point offset must not spoil the
    // double tap.
    ui.advance(TapGestureRecognizer::kMaximumTapInterval / 2);
    ui.tap({ 42, 50 }, 2);
    // Waiting past the interval gives a wrongly delayed single tap the time to appear in `fired`.
    ui.advance(TapGestureRecognizer::kMaximumTapInterval + 0.2);
    EXPECT_EQ(fired, (std::vector<std::string> { "double" }));
    // The recognised taps cancel the view's own touches.
    EXPECT_EQ(view->log.back().substr(0, 9), "cancelled");
}

TEST(Gestures, SwipeRecognisesOnlyItsDirectionsAndPanReportsTranslation)
{
    UiHarness ui;
    auto view = std::make_shared<View>(Rect(0, 0, 600, 600));
    ui.rootView().addSubview(view);
    std::vector<std::string> fired;
    auto left = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { fired.push_back("left"); });
    left->setDirection(SwipeGestureRecognizerDirectionLeft);
    auto right = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { fired.push_back("right"); });
    right->setDirection(SwipeGestureRecognizerDirectionRight);
    view->addGestureRecognizer(left);
    view->addGestureRecognizer(right);
    struct Case {
        const char* name;
        Point from, to;
        std::vector<std::string> expected;
    };
    // The accepted swipes travel 150 points, one of them drifting 5 points sideways. A 30-point
    // drag is too short, and equal travel on both axes matches neither direction.
    Case cases[] = {
        { "to the left", { 300, 300 }, { 150, 305 }, { "left" } },
        { "to the right", { 300, 300 }, { 450, 300 }, { "right" } },
        { "too short", { 300, 300 }, { 330, 300 }, {} },
        { "diagonal", { 300, 300 }, { 400, 400 }, {} },
        { "down is not allowed", { 300, 300 }, { 300, 450 }, {} },
    };
    for (auto& c : cases) {
        fired.clear();
        ui.drag(c.from, c.to, 6, 0);
        // Both recognisers watch each drag, so comparing the whole list also proves that the
        // opposite one stayed silent.
        EXPECT_EQ(fired, c.expected) << c.name;
    }

    // The swipes are removed first so that the pan is the one recogniser attached for the next
    // drag.
    view->removeGestureRecognizer(left.get());
    view->removeGestureRecognizer(right.get());
    std::vector<std::pair<GestureRecognizerState, Point>> pans;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        // The cast holds because this callback is given to a `PanGestureRecognizer` and to no
        // other recogniser.
        pans.push_back({ g.state(), static_cast<PanGestureRecognizer&>(g).translationInView(view.get()) });
    });
    view->addGestureRecognizer(pan);
    ui.drag({ 100, 100 }, { 180, 140 }, 4, 0);
    // Stops the test before `front` and `back` are used on an empty list, and asks for at least
    // one report between the first and the last.
    ASSERT_GE(pans.size(), 3u);
    EXPECT_EQ(pans.front().first, GestureRecognizerState::began);
    EXPECT_EQ(pans.back().first, GestureRecognizerState::ended);
    // The translation runs from the press at (100, 100) to the release at (180, 140), so movement
    // made before the pan began is included.
    EXPECT_EQ(pans.back().second, (Point { 80, 40 }));
    // A click without movement is no pan.
    pans.clear();
    ui.tap({ 100, 100 });
    EXPECT_TRUE(pans.empty());
}
