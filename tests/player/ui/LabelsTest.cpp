/*
 * Checks the player's on-screen text: turning seconds into clock strings, sizing the subtitle
 * label's font, and deciding when status and position messages appear, change hands and vanish.
 * The formatter cases are plain tables that need no application. The label tests share a fixture
 * that must be started first; it then builds each label inside a holder view, whose height the
 * subtitle size depends on. Visibility is read from the label's alpha, and in the timer test also
 * from the window's pixels.
 */
#include "player/ui/OsdText.h"
#include "player/ui/SubText.h"
#include "player/ui/TimeFormatter.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>

namespace {

TEST(TimeFormatter, FormatsSecondsAsHoursMinutesSeconds)
{
    struct Case {
        long long seconds;
        const char* text;
    };
    // Hours are padded to two digits but not capped, so 360000 s gives 100. The smallest long long
    // has no positive counterpart, so negating it before splitting would overflow; its
    // 9223372036854775808 s leave 1808 s after the whole hours, hence 30:08.
    const Case cases[] = {
        { 0, "00:00:00" },
        { 59, "00:00:59" },
        { 3725, "01:02:05" },
        { -59, "-00:00:59" },
        { -3600, "-01:00:00" },
        { 360000, "100:00:00" },
        { LLONG_MIN, "-2562047788015215:30:08" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeFormatter::stringForIntegerValue(c.seconds), c.text) << c.seconds;
}

TEST(TimeFormatter, NumbersLoseTheirFraction)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // The fraction is cut towards zero, not rounded: 59.9 stays at 59 and -61.7 becomes -61. The
    // held value 1e300 ends in 30:07, one second less than the negative limit above, because the
    // positive range is one shorter.
    const Case cases[] = {
        { 59.9, "00:00:59" },
        { -0.5, "00:00:00" }, // the integer value of -0.5 is 0: no sign
        { -61.7, "-00:01:01" },
        { 1e300, "2562047788015215:30:07" }, // held inside the integer's range
        { std::numeric_limits<double>::quiet_NaN(), "00:00:00" },
    };
    TimeFormatter formatter;
    for (const Case& c : cases)
        EXPECT_EQ(formatter.stringForObjectValue(c.seconds), c.text) << c.seconds;
}

// The labels register their defaults, read the idiom and run timers: they need the
// application's container and main loop. Their timers run on the test's clock.
class Labels : public ::testing::Test {
protected:
    std::unique_ptr<testsupport::UiHarness> ui;
    // Must run before the other helpers, as the harness pointer is null until then. A second call
    // in one test would build the new harness before the old one is destroyed.
    void start(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
    {
        testsupport::UiHarness::Options options;
        options.idiom = idiom;
        options.manualClock = true;
        ui = std::make_unique<testsupport::UiHarness>(options);
    }
    // Text pixels (black on the white window) in the labels' strip at the top.
    int darkPixels()
    {
        // Pending work has to finish first, or the count could come from an outdated window.
        ui->settle();
        int width = 0, height = 0;
        auto pixels = ui->window().readPixels(&width, &height);
        int dark = 0;
        // The strip matches the 480 x 40 frame that labelIn gives a label, cut to the window's
        // size. Only the first of a pixel's four bytes is compared, which is enough for black on
        // white.
        for (int y = 0; y < 40 && y < height; y++)
            for (int x = 0; x < 480 && x < width; x++)
                dark += pixels[(size_t(y) * width + x) * 4] < 128;
        return dark;
    }
    // A label inside a view of `height` points.
    template <typename L> std::shared_ptr<L> labelIn(float height)
    {
        // Holders are never removed, so a second label in the same test lies over the first and
        // darkPixels would count both.
        auto holder = std::make_shared<ui::View>(ui::Rect { 0, 0, 480, height });
        auto label = std::make_shared<L>(ui::Rect { 0, 0, 480, 40 });
        holder->addSubview(label);
        ui->rootView().addSubview(holder);
        return label;
    }
};

TEST_F(Labels, DefaultsAreRegistered)
{
    start();
    // Not used afterwards: it is made before the keys are read so that whatever its construction
    // registers is in place.
    TimeFormatter formatter;
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(kOSDFontSizeMax), 48.0);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(kOSDFontSizeMin), 24.0);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey(kOSDAutoHideTime), 5.0);
}

TEST_F(Labels, SubtitleFontFollowsTheHeightOfItsView)
{
    struct Case {
        ui::UserInterfaceIdiom idiom;
        float height;
        float size;
        float drawnSize; // the label's font: the phone's follows, the tablet keeps its own
    };
    // The sizes fit 12 + 0.04 x height, then limits: 320 gives 24.8 and 768 gives 42.72, while
    // 1000 would give 52 and is held at 48. A height of 100 gives 16, which the tablet raises to
    // 24.
    const Case cases[] = {
        { ui::UserInterfaceIdiom::Phone, 320, 24.8f, 24.8f },
        { ui::UserInterfaceIdiom::Phone, 100, 16.0f, 16.0f }, // the phone's minimum
        { ui::UserInterfaceIdiom::Phone, 1000, 48.0f, 48.0f }, // the maximum
        { ui::UserInterfaceIdiom::Pad, 320, 24.8f, 30.0f },
        { ui::UserInterfaceIdiom::Pad, 100, 24.0f, 30.0f }, // the registered minimum
        { ui::UserInterfaceIdiom::Pad, 768, 42.72f, 30.0f },
    };
    start();
    for (const Case& c : cases) {
        // Set before the label is built, so that both its construction and its first text see the
        // case's idiom.
        ui::setCurrentIdiom(c.idiom);
        auto label = labelIn<SubText>(c.height);
        label->setFont(gfx::Font::systemFont(30));
        EXPECT_EQ(label->alpha(), 0.0f) << "hidden until it has shown text";
        label->setStringValue(std::string("Line"));
        EXPECT_NEAR(label->fontSize(), c.size, 0.001) << c.height;
        // The whole-number size is truncated: 24.8 gives 24 and 42.72 gives 42.
        EXPECT_EQ(label->fontSize0(), int(c.size));
        EXPECT_NEAR(label->font().pointSize(), c.drawnSize, 0.001) << c.height;
        EXPECT_EQ(label->text(), "Line");
        EXPECT_EQ(label->alpha(), 1.0f);
    }
}

TEST_F(Labels, SubtitleNilKeepsTheTextAndEmptyNeverHides)
{
    start();
    auto label = labelIn<SubText>(400);
    label->setStringValue(std::string("First"));
    // No value means no change, whereas the empty string below replaces the text and leaves the
    // label visible.
    label->setStringValue(std::nullopt);
    EXPECT_EQ(label->text(), "First");
    label->setStringValue(std::string());
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->alpha(), 1.0f);
}

TEST_F(Labels, MessagesShowOnlyWhileActiveAndByOwner)
{
    start();
    auto osd = labelIn<OsdText>(400);
    EXPECT_EQ(osd->alpha(), 0.0f);
    EXPECT_FALSE(osd->isActive());
    EXPECT_EQ(osd->owner(), kOsdOwnerStatus);

    // Each step: a message, and what the label shows afterwards.
    struct Step {
        const char* what;
        std::optional<std::string> text;
        int owner;
        // True renews the display time and can bring up a hidden label or change its owner; false
        // only refreshes text for the current owner.
        bool fresh;
        const char* shown;
        int ownerAfter;
        float alpha;
    };
    const Step inactive { "inactive: nothing at all", "00:00:01", kOsdOwnerPosition, true, "", kOsdOwnerStatus, 0 };
    osd->setStringValueOwnerUpdateTimer(inactive.text, inactive.owner, inactive.fresh);
    EXPECT_EQ(osd->text(), inactive.shown);
    EXPECT_EQ(osd->alpha(), inactive.alpha);

    osd->setActive(true);
    // The order matters: all steps act on one label, so each starts from the text and owner the
    // previous one left.
    const Step steps[] = {
        { "a position update without a fresh time shows nothing while hidden", "00:00:02", kOsdOwnerPosition, false, "",
            kOsdOwnerStatus, 0 },
        { "a seek puts up the time", "00:00:03", kOsdOwnerPosition, true, "00:00:03", kOsdOwnerPosition, 1 },
        { "the poll refreshes its own time", "00:00:04", kOsdOwnerPosition, false, "00:00:04", kOsdOwnerPosition, 1 },
        { "a status message takes over", "Paused", kOsdOwnerStatus, true, "Paused", kOsdOwnerStatus, 1 },
        { "the poll leaves the status message alone", "00:00:05", kOsdOwnerPosition, false, "Paused", kOsdOwnerStatus,
            1 },
        { "the status owner may refresh without renewing", "Volume: 40.0", kOsdOwnerStatus, false, "Volume: 40.0",
            kOsdOwnerStatus, 1 },
        { "nil keeps the text", std::nullopt, kOsdOwnerStatus, true, "Volume: 40.0", kOsdOwnerStatus, 1 },
    };
    for (const Step& s : steps) {
        osd->setStringValueOwnerUpdateTimer(s.text, s.owner, s.fresh);
        EXPECT_EQ(osd->text(), s.shown) << s.what;
        EXPECT_EQ(osd->owner(), s.ownerAfter) << s.what;
        EXPECT_EQ(osd->alpha(), s.alpha) << s.what;
    }
}

TEST_F(Labels, MessageHidesOnTheSecondTickAfterItWasRenewed)
{
    start();
    auto osd = labelIn<OsdText>(400);
    EXPECT_TRUE(osd->hasHideTimer());
    EXPECT_DOUBLE_EQ(osd->autoHideTimeInterval(), 5.0);
    osd->setActive(true);
    osd->setStringValueOwnerUpdateTimer(std::string("Paused"), kOsdOwnerStatus, true);
    EXPECT_FALSE(osd->shouldHide());
    // Ticks are called by hand here, and the test clock stands still, so the label's own timer
    // adds none.
    osd->tryToHide(); // arms
    EXPECT_EQ(osd->alpha(), 1.0f);
    osd->setStringValueOwnerUpdateTimer(std::string("00:00:07"), kOsdOwnerPosition, false);
    osd->tryToHide();
    EXPECT_EQ(osd->alpha(), 0.0f) << "an update without a fresh time does not keep it up";

    osd->setStringValueOwnerUpdateTimer(std::string("Volume: 10.0"), kOsdOwnerStatus, true);
    osd->tryToHide();
    // Renewing disarms the label even without new text, so the next tick only arms it again and
    // the one after hides it.
    osd->setStringValueOwnerUpdateTimer(std::nullopt, kOsdOwnerStatus, true); // renewed in between
    osd->tryToHide();
    EXPECT_EQ(osd->alpha(), 1.0f);
    osd->tryToHide();
    EXPECT_EQ(osd->alpha(), 0.0f);
}

TEST_F(Labels, MessageFadesOnItsOwnTimer)
{
    start();
    auto osd = labelIn<OsdText>(400);
    osd->setActive(true);
    // The timer ticks every half of the display time: the first tick arms, the second hides.
    osd->setAutoHideTimeInterval(0.2);
    osd->setStringValueOwnerUpdateTimer(std::string("Paused"), kOsdOwnerStatus, true);
    EXPECT_GT(darkPixels(), 0) << "the message is not drawn";
    // With 0.2 s of display time the ticks come at 0.1 and 0.2 s. At 0.15 s only the arming tick
    // has passed; the next advance reaches 0.25 s, past the hiding one.
    ui->advance(0.15);
    EXPECT_EQ(osd->alpha(), 1.0f) << "hidden before its display time";
    ui->advance(0.1);
    EXPECT_EQ(osd->alpha(), 0.0f) << "the message never hid";
    // Hiding changes only the alpha; the text stays in the label.
    EXPECT_EQ(osd->text(), "Paused");
    EXPECT_EQ(darkPixels(), 0) << "the message is still drawn";

    // Without a display time the message stays.
    osd->setAutoHideTimeInterval(0);
    EXPECT_FALSE(osd->hasHideTimer());
    osd->setStringValueOwnerUpdateTimer(std::string("Stopped"), kOsdOwnerStatus, true);
    // Longer than the 0.25 s that sufficed to hide the earlier message.
    ui->advance(0.3);
    EXPECT_EQ(osd->alpha(), 1.0f);
}

} // namespace
