// The swipe hint: shown once per screen, one at a time, faded after its time and never in the
// way of a tap once faded.

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/LifecycleHooks.h"
#include "shell/app.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <vector>

// The application's hooks into the higher subsystems, which this binary does not link.
int cmd_stop()
{
    return 0;
}
void stop_playback_and_wait()
{
}
void start_upnp_thread()
{
}
void upnp_request_stop()
{
}
void smb_browser_pop_on_resign()
{
}

namespace {

using testsupport::UiHarness;

// The hint's timers run on the toolkit's clock: stopped, the test alone decides when they fire.
UiHarness::Options stoppedClock()
{
    return UiHarness::Options { .manualClock = true };
}

int overlaysIn(ui::View& window)
{
    int n = 0;
    for (auto& v : window.subviews())
        n += v->tag() == iToast::kOverlayTag;
    return n;
}

struct Counter : ui::View {
    int touches = 0;
    void touchesBegan(const ui::Touches&, const ui::Event&) override { ++touches; }
};

TEST(SwipeHintTest, EachScreensHintShowsOnceAndANewOneReplacesTheOld)
{
    UiHarness harness(stoppedClock());
    app delegate;
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    struct Step {
        int screen;
        bool shows;
    };
    std::vector<std::shared_ptr<iToast>> shown;
    for (Step s : { Step { 0, true }, Step { 0, false }, Step { 1, true }, Step { 1, false }, Step { 0, false } }) {
        auto hint = delegate.showTut(s.screen);
        EXPECT_EQ(bool(hint), s.shows) << s.screen;
        if (hint)
            shown.push_back(hint);
        EXPECT_TRUE(defaults.boolForKey(s.screen ? "showtoast2" : "showtoast1"));
        EXPECT_EQ(overlaysIn(harness.window()), 1);
    }
    ASSERT_EQ(shown.size(), 2u);
    // The music screen's hint took the place of the media screen's.
    EXPECT_EQ(shown[0]->view()->superview(), nullptr);
    EXPECT_EQ(shown[1]->view()->superview(), &harness.window());
    harness.settle();
    EXPECT_FLOAT_EQ(shown[1]->view()->alpha(), iToast::kOverlayAlpha);
    EXPECT_EQ(shown[1]->view()->frame(), harness.window().bounds());
}

TEST(SwipeHintTest, AStoredKeyKeepsTheHintAway)
{
    UiHarness harness;
    foundation::UserDefaults::standardUserDefaults().setBool("showtoast1", true);
    app delegate;
    EXPECT_FALSE(delegate.showTut(0));
    EXPECT_EQ(overlaysIn(harness.window()), 0);
}

TEST(SwipeHintTest, FadesAfterFiveSecondsAndNeverBlocksTapsOnceFaded)
{
    UiHarness harness(stoppedClock());
    auto beneath = std::make_shared<Counter>();
    beneath->setFrame({ 0, 0, 300, 300 });
    harness.rootView().addSubview(beneath);

    app delegate;
    const double shownAt = foundation::clockNow();
    auto hint = delegate.showTut(0);
    ASSERT_TRUE(hint);
    ASSERT_TRUE(hint->hideTimer());
    EXPECT_EQ(hint->hideTimer()->timeInterval(), iToast::kShownSeconds);

    // Shown until just before its time: the overlay takes the tap.
    harness.settle();
    harness.advance(shownAt + iToast::kShownSeconds - 0.1 - foundation::clockNow());
    EXPECT_FLOAT_EQ(hint->view()->alpha(), iToast::kOverlayAlpha);
    harness.tap({ 150, 150 });
    EXPECT_EQ(beneath->touches, 0);

    harness.advance(0.1 + UiHarness::kFrameSeconds);
    harness.settle();
    EXPECT_EQ(hint->view()->alpha(), 0);
    // Faded but still in the window until the removal timer fires.
    EXPECT_EQ(hint->view()->superview(), &harness.window());
    harness.tap({ 150, 150 });
    EXPECT_EQ(beneath->touches, 1);

    auto removal = hint->removeTimer();
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->timeInterval(), iToast::kRemovalDelaySeconds);
    removal->fire();
    EXPECT_EQ(overlaysIn(harness.window()), 0);
    EXPECT_EQ(hint->view(), nullptr);
}

} // namespace
