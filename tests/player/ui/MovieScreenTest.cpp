// The movie screen and its control bar, driven through real taps while the real engine plays.

#include "tests/player/ui/MovieScreenFixture.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player/engine/EngineGlobals.h"
#include "player/video/TVOutManager.h"
#include "shell/Settings.h"
#include "tests/support/EngineClock.h"

#include <cmath>

using namespace moviescreentest;

namespace {

// The button's image is compared with a fresh lookup by name, so this relies on two lookups of one
// image comparing equal. The extension may be left out: the volume test passes both "vol_mid" and
// "vol_mid.png" for the same icon.
bool showsImage(const ui::Button& button, const char* name)
{
    return button.imageForState(ui::ControlStateNormal) == ui::Image::imageNamed(name);
}

// The limits are loose because the colour comes from a picture that was encoded, decoded and
// scaled down, so a pure 1, 0, 0 cannot be expected.
bool isRed(const gfx::Color& c)
{
    return c.red > 0.9f && c.green < 0.1f && c.blue < 0.1f;
}

// How close to the end of the double-tap window a tap or a look comes, in seconds.
constexpr double kNearTheWindowsEnd = 0.05;

// Minutes are never folded into hours: 5999 s is 99 min 59 s, and one second more gives "100:00".
// At 59.5 the rounding has to carry into the minutes, giving "1:00" and not "0:60". A negative
// time is shown as zero.
TEST(ControlBarTimes, FormatTimeWidensWithTheMinutes)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        { 0, "0:00" }, { 59, "0:59" }, { 59.5, "1:00" }, // rounded to the nearest second
        { 599, "9:59" }, { 600, "10:00" }, { 5999, "99:59" }, { 6000, "100:00" },
        { -1, "0:00" }, // the slider's value before any position
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlUIView::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST_F(MovieScreenTest, OpensFromItsLayoutAndPlaysWithTheTimeShown)
{
    open(clip("moviescreen-red-20.mkv", "red", 20));
    // Nothing waits between open() and these checks, so they rely on open() returning only once
    // playback has started.
    EXPECT_EQ(current_movie_controller, screen.get());
    EXPECT_EQ(detail.calls, (std::vector<std::string> { "started" }));
    EXPECT_TRUE(ui->application().isIdleTimerDisabled()) << "the device stays awake during playback";
    EXPECT_EQ(ui->application().statusBarStyle(), kStatusBarStyleBlackTranslucent);
    EXPECT_TRUE(screen->hudVisibility());
    EXPECT_EQ(screen->HUDView()->alpha(), 1.0f);
    EXPECT_EQ(screen->HUDControl()->alpha(), 0.0f) << "no track choice: no panel";
    EXPECT_TRUE(bar().osd()->isActive()) << "\"ShowOSD\" is on by default";
    EXPECT_TRUE(showsImage(*bar().playPauseButton(), "pause.png"));

    // The poll fills in the duration, the position and the slider's range.
    ASSERT_TRUE(ui->runUntil([&] { return bar().timeTextAlt()->text() == "0:20"; }, 3));
    // Any text but "0:00" will do here: it shows that the position moves on, without tying the
    // test to the second at which the poll ran.
    ASSERT_TRUE(ui->runUntil([&] { return bar().timeText()->text() != "0:00"; }, 3));
    EXPECT_EQ(bar().timeSlider()->maximumValue(), 20.0f);
    EXPECT_EQ(bar().timeSlider()->minimumValue(), 0.0f);
    EXPECT_TRUE(bar().timeSlider()->isEnabled());
    EXPECT_EQ(bar().timeSlider()->value(), float(cmd_position())) << "the slider follows the engine";

    // The picture shows between the two control layers.
    auto centre = ui->pixel(512, 384);
    EXPECT_TRUE(testsupport::near(centre, 255, 0, 0, 12)) << centre.r << "," << centre.g << "," << centre.b;
}

TEST_F(MovieScreenTaps, SingleTapsAboveTheBarToggleTheControlLayers)
{
    struct Case {
        const char* what;
        std::string media;
        float panelShown; // the track panel's alpha while the layers show
    };
    // The last argument of the second clip() asks for two audio tracks. That gives the user a
    // choice, and only then does the track panel show with the other layers.
    const Case cases[] = {
        { "no track choice", clip("moviescreen-blue-20.mkv", "blue", 20), 0.0f },
        { "two audio tracks", clip("moviescreen-green-20-2a.mkv", "green", 20, 2), kHUDControlShownAlpha },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.media);
        EXPECT_EQ(screen->HUDControl()->alpha(), c.panelShown);

        // A single tap waits out the double-tap window, then the layers fade out.
        ui->tap(above());
        // The clock stops 0.05 s short of the end of the window, where the tap could still become
        // a double tap. The next advance of 0.1 s carries it to 0.05 s past the end, so the two
        // checks stand on either side of the limit.
        ui->advance(ui::TapGestureRecognizer::kMaximumTapInterval - kNearTheWindowsEnd);
        EXPECT_TRUE(screen->hudVisibility()) << "not before a double tap is ruled out";
        ui->advance(2 * kNearTheWindowsEnd);
        EXPECT_FALSE(screen->hudVisibility()) << "once the double-tap window has passed";
        ASSERT_TRUE(ui->settle()) << "the fade ends";
        for (const auto& layer : { screen->HUDView(), screen->topView(), screen->HUDControl() }) {
            EXPECT_EQ(layer->alpha(), 0.0f);
            // The layer is checked as well as the view, so a fade that changed the view's alpha
            // but left its layer visible would fail.
            EXPECT_EQ(layer->layerPointer()->opacity(), 0.0f);
        }
        EXPECT_TRUE(ui->application().isStatusBarHidden());

        // Where the bar is, even hidden, a tap changes nothing.
        ui->tap(onBar());
        afterTap();
        EXPECT_FALSE(screen->hudVisibility());

        ui->tap(above());
        afterTap();
        EXPECT_TRUE(screen->hudVisibility());
        EXPECT_EQ(screen->HUDView()->alpha(), 1.0f);
        EXPECT_EQ(screen->topView()->alpha(), 1.0f);
        // The panel must come back at the value it had for this clip, not simply at full: with no
        // track choice it stays at 0 even though the other layers return.
        EXPECT_EQ(screen->HUDControl()->alpha(), c.panelShown);
        EXPECT_FALSE(ui->application().isStatusBarHidden());

        // Each case has to close its screen, since the next one opens a new screen through the
        // same fixture.
        tapOn(*bar().stopButton());
        ASSERT_TRUE(waitDismissed());
    }
}

// Here two taps fall within one double-tap window, where the test before sends single ones. The
// mode is read from the display layer and from the button's icon, so the two cannot drift apart
// unnoticed.
TEST_F(MovieScreenTaps, ADoubleTapAboveTheBarStepsTheScalingModeAndNothingElse)
{
    open(clip("moviescreen-blue-20.mkv", "blue", 20));
    struct Step {
        const char* what;
        ui::Point at;
        int mode;
        const char* image;
    };
    // The steps depend on their order, as each starts from the mode the last one left: fit, fill,
    // still fill after the taps on the bar, stretch, then fit again. A double tap on the bar that
    // got through would show as stretch in the second row.
    const Step steps[] = {
        { "above the bar: fill", above(), DisplayScalingFill, "enlarge2.png" },
        { "on the bar: nothing", onBar(), DisplayScalingFill, "enlarge2.png" },
        { "above: stretch", above(), DisplayScalingStretch, "enlarge.png" },
        { "above: fit again", above(), DisplayScalingFit, "normal.png" },
    };
    for (const Step& s : steps) {
        // The second tap just inside the double-tap window.
        ui->tap(s.at, 1);
        // Waiting until 0.05 s before the end makes this the slowest pair that must still count as
        // a double tap. The second argument of tap() gives the place of the tap in the series, 1
        // and then 2.
        ui->advance(ui::TapGestureRecognizer::kMaximumTapInterval - kNearTheWindowsEnd);
        ui->tap(s.at, 2);
        afterTap();
        EXPECT_EQ(screen->rootView()->dispLayer()->fillScreen(), s.mode) << s.what;
        EXPECT_TRUE(showsImage(*bar().fillScreenButton(), s.image)) << s.what;
        // afterTap() has run by now, so a single tap that was still waiting would already have
        // hidden the layers.
        EXPECT_TRUE(screen->hudVisibility()) << s.what << ": a double tap is not also a single tap";
    }
    // The fill button steps the same modes.
    tapOn(*bar().fillScreenButton());
    EXPECT_EQ(screen->rootView()->dispLayer()->fillScreen(), DisplayScalingFill);
    EXPECT_TRUE(showsImage(*bar().fillScreenButton(), "enlarge2.png"));
}

TEST_F(MovieScreenTest, PauseSeekAndSkipButtonsReachTheEngine)
{
    open(clip("moviescreen-red-30.mkv", "red", 30));
    // The slider cases below need the range in place: a tap at the middle means 15 s only once the
    // maximum is 30.
    ASSERT_TRUE(ui->runUntil([&] { return bar().timeSlider()->maximumValue() == 30; }, 3));

    // Pause: the engine's clock stands still and the label says so.
    tapOn(*bar().playPauseButton());
    EXPECT_EQ(player_ui_state, kPlayerUIPaused);
    EXPECT_TRUE(showsImage(*bar().playPauseButton(), "play.png"));
    EXPECT_EQ(bar().osd()->text(), "Paused");
    EXPECT_EQ(bar().osd()->alpha(), 1.0f);
    int paused = cmd_position();
    // The engine keeps the system's time on its own thread: real time, long enough that a
    // running clock shows.
    ui->runFor(1.2);
    EXPECT_EQ(cmd_position(), paused);

    tapOn(*bar().playPauseButton());
    EXPECT_EQ(player_ui_state, kPlayerUIPlaying);
    EXPECT_TRUE(showsImage(*bar().playPauseButton(), "pause.png"));
    // On resuming, the label goes back to a single blank, not to an empty string.
    EXPECT_EQ(bar().osd()->text(), " ");
    EXPECT_TRUE(ui->runUntil([&] { return cmd_position() > paused; }, 3)) << "playing again";

    // Positions reached by the slider and the skip buttons, in seconds of the 30.
    struct Case {
        const char* what;
        // The action is stored and run later, so the drag reads slider.value() when its turn comes
        // and starts at the thumb's place at that moment.
        std::function<void()> act;
        int low, high;
    };
    ui::Slider& slider = *bar().timeSlider();
    // Each case starts where the last one ended. The middle of 30 s is 15, ten forward is about
    // 25, ten back about 15 again, and a fifth of the track is 6. The clip keeps playing
    // meanwhile, so the ranges leave room above the exact target, and the relative skips get some
    // below it too.
    const Case cases[] = {
        { "a tap at the middle of the slider seeks to 50 %", [&] { tapOn(slider); }, 15, 16 },
        { "ten seconds forward", [&] { tapOn(*bar().fwdEPButton()); }, 24, 27 },
        { "ten seconds back", [&] { tapOn(*bar().rewEPButton()); }, 14, 17 },
        { "the thumb dragged to a fifth and let go",
            [&] { ui->drag(onTrack(slider, slider.value() / 30), onTrack(slider, 0.2f), 8, 0.02); }, 6, 7 },
    };
    for (const Case& c : cases) {
        c.act();
        // A seek is carried out by the engine after the tap returns, so the position is polled for
        // up to 3 s instead of being read once.
        EXPECT_TRUE(ui->runUntil(
            [&] {
                int p = cmd_position();
                return p >= c.low && p <= c.high;
            },
            3))
            << c.what << ": at " << cmd_position();
    }
    // rfind with position 0 tests for a prefix. The last seek went to 6 s, so the label must start
    // with "00:00:0" while the position is below ten seconds.
    EXPECT_TRUE(ui->runUntil([&] { return bar().osd()->text().rfind("00:00:0", 0) == 0; }, 2))
        << "the seek's time shows: " << bar().osd()->text();
    EXPECT_NE(bar().osd()->text().find(" / 00:00:30"), std::string::npos) << bar().osd()->text();
}

TEST_F(MovieScreenTest, VolumeSliderAndMuteButtonReachTheEngineAndTheDefaults)
{
    open(clip("moviescreen-red-20.mkv", "red", 20));
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    // The slider and the saved default run from 0 to 100 and the engine's volume from 0 to 1, so
    // 50 arrives as 0.5.
    EXPECT_FLOAT_EQ(player_volume.load(), 0.5f) << "the saved 50 is applied at set-up";
    EXPECT_TRUE(showsImage(*bar().volumeButton(), "vol_mid"));

    ui::Slider& slider = *bar().volumeSlider();
    struct Case {
        float fraction;
        const char* image;
    };
    // The icon is vol_mid at the start, so the first case already needs a change. The last case
    // returns to the middle because the mute steps below expect vol_mid when the sound comes back.
    const Case cases[] = { { 1.0f, "vol_high" }, { 0.2f, "vol_low" }, { 0.0f, "vol_no" }, { 0.5f, "vol_mid" } };
    for (const Case& c : cases) {
        ui->tap(onTrack(slider, c.fraction));
        const float v = slider.value();
        // A tap lands on a whole place along the track, so the value may be off by up to 1 from
        // the fraction asked for. The checks that follow use the value really reached.
        EXPECT_NEAR(v, 100 * c.fraction, 1) << c.image;
        // The engine gets whole percents while the default keeps the fraction: a slider at 20.4
        // would give a volume of 0.20 and a saved value of 20.4.
        EXPECT_NEAR(player_volume.load(), std::trunc(v) / 100, 1e-6) << c.image;
        EXPECT_FLOAT_EQ(defaults.floatForKey(kVolumeDefault), v) << c.image;
        EXPECT_TRUE(showsImage(*bar().volumeButton(), c.image)) << c.image;
    }

    // Muted, the slider does nothing; unmuted, the level is back where it was.
    const float before = player_volume.load();
    tapOn(*bar().volumeButton());
    EXPECT_EQ(player_muted.load(), 1);
    EXPECT_TRUE(showsImage(*bar().volumeButton(), "mute.png"));
    EXPECT_FALSE(slider.isEnabled());
    // The tap goes to the far end, where an enabled slider would set the volume to 1, so a slider
    // that still reacted could not go unnoticed.
    ui->tap(onTrack(slider, 1.0f));
    EXPECT_FLOAT_EQ(player_volume.load(), before);

    tapOn(*bar().volumeButton());
    EXPECT_EQ(player_muted.load(), 0);
    EXPECT_TRUE(showsImage(*bar().volumeButton(), "vol_mid.png"));
    EXPECT_TRUE(slider.isEnabled());
}

TEST_F(MovieScreenTest, VolumeIconByThirdsOfTheRange)
{
    // The bar of a screen that has loaded its layout; no playback is needed for the volume.
    screen = std::dynamic_pointer_cast<ZVMovieViewController>(ui::loadLayout("DispView"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->view(), nullptr);
    struct Case {
        float value;
        const char* image;
    };
    // 33 and 34 lie on either side of the first third, 66.6 and 67 on either side of the second.
    // 0.3 still gets the silent icon, in step with the engine, which drops the fraction and so
    // would be at 0.
    const Case cases[] = { { 0, "vol_no" }, { 0.3f, "vol_no" }, { 33, "vol_low" }, { 34, "vol_mid" },
        { 66.6f, "vol_mid" }, { 67, "vol_high" }, { 100, "vol_high" } };
    for (const Case& c : cases) {
        bar().volumeSlider()->setValue(c.value);
        // The slider's action is called directly, with no sender, after the value is set. That
        // allows exact values such as 66.6, which a tap could not be relied on to hit.
        bar().setVolume(nullptr);
        EXPECT_TRUE(showsImage(*bar().volumeButton(), c.image)) << c.value;
    }
}

TEST_F(MovieScreenTest, StopHandsTheRecordAndTheSnapshotToTheDetailScreenAndCloses)
{
    const std::string media = clip("moviescreen-red-20.mkv", "red", 20);
    for (bool pausedFirst : { false, true }) {
        SCOPED_TRACE(pausedFirst ? "stopped while paused" : "stopped while playing");
        // The detail screen's notes outlive one pass of the loop. Without clearing them, the
        // second pass would see the calls and the record of the first.
        detail.calls.clear();
        detail.written.clear();
        open(media);
        // Two seconds in, the position can be told apart from a record that was left at zero.
        ASSERT_TRUE(ui->runUntil([&] { return cmd_position() >= 2; }, 5));
        if (pausedFirst)
            tapOn(*bar().playPauseButton());
        // Read before the stop, so it is the lower bound for the saved position. While the clip
        // plays, the clock may reach the next second before the stop takes effect, hence the one
        // second allowed above it.
        const int position = cmd_position();

        tapOn(*bar().stopButton());
        ASSERT_TRUE(waitDismissed());
        EXPECT_EQ(detail.calls, (std::vector<std::string> { "started", "write", "stopped" }));
        ASSERT_EQ(detail.written.size(), 1u);
        const foundation::Dictionary& record = detail.written[0].record;
        std::vector<std::string> keys;
        for (const auto& [key, value] : record)
            keys.push_back(key);
        // The whole list of keys is compared, so an extra entry fails the test just as a missing
        // one does.
        EXPECT_EQ(keys, (std::vector<std::string> { "acodec", "dur", "pos", "vcodec" }));
        EXPECT_EQ(record.at("dur").integerValue(), 20);
        EXPECT_GE(record.at("pos").integerValue(), position);
        EXPECT_LE(record.at("pos").integerValue(), position + 1);
        EXPECT_NE(record.at("vcodec").stringValue().find("320x240"), std::string::npos)
            << record.at("vcodec").stringValue();
        EXPECT_NE(record.at("acodec").stringValue().find("hz"), std::string::npos) << record.at("acodec").stringValue();
        ASSERT_TRUE(detail.written[0].hadImage) << "the picture shown at the stop";
        // The snapshot has a size of its own, 150 by 100, whatever the picture's: this clip is 320
        // by 240, which has another shape.
        EXPECT_EQ(detail.written[0].imageSize, (gfx::Size { 150, 100 }));
        EXPECT_TRUE(isRed(detail.written[0].centre));

        // What the opening set up must be undone on both ways out: the global pointer, the playing
        // state, the poll, the idle timer and the status bar.
        EXPECT_EQ(current_movie_controller, nullptr);
        EXPECT_EQ(player_ui_state, kPlayerUIStopped);
        EXPECT_FALSE(bar().isPolling());
        EXPECT_FALSE(ui->application().isIdleTimerDisabled()) << "the device may sleep again";
        EXPECT_FALSE(ui->application().isStatusBarHidden());
    }
}

TEST_F(MovieScreenTest, AClipThatEndsByItselfHandsOverItsRecordAndClosesTheScreen)
{
    open(clip("moviescreen-red-2.mkv", "red", 2));
    // Nothing is tapped: the two-second clip runs out and the screen has to close without help.
    ASSERT_TRUE(waitDismissed());
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "an end is no failure";
    EXPECT_EQ(detail.calls, (std::vector<std::string> { "started", "write", "stopped" }));
    ASSERT_EQ(detail.written.size(), 1u);
    const foundation::Dictionary& record = detail.written[0].record;
    EXPECT_EQ(record.at("dur").integerValue(), 2);
    // The position equals the duration, so reaching the end must not put it back to 0 before the
    // record is written.
    EXPECT_EQ(record.at("pos").integerValue(), 2) << "played to the end, it stands at the end";
    EXPECT_NE(record.at("vcodec").stringValue().find("320x240"), std::string::npos);
    ASSERT_TRUE(detail.written[0].hadImage) << "the last picture";
    EXPECT_TRUE(isRed(detail.written[0].centre));
    EXPECT_EQ(player_ui_state, kPlayerUIStopped);
    EXPECT_FALSE(bar().isPolling());
    // The time labels are emptied when playback ends, not left at the last position or set to
    // "0:00".
    EXPECT_EQ(bar().timeText()->text(), "");
    EXPECT_EQ(bar().timeTextAlt()->text(), "");
}

// Failed playbacks on stopped clocks: the toolkit's (the screen's fades) and the engine's (the
// time limit of a server that never answers).
class MovieScreenFailures : public MovieScreenTest {
protected:
    // With a manual clock, toolkit time moves only as the harness steps it. The engine keeps its
    // own time, which is why the test below also creates an EngineClock.
    testsupport::UiHarness::Options options() override { return { .manualClock = true }; }
};

TEST_F(MovieScreenFailures, AMovieThatCannotPlayClosesTheScreenAndAnAlertSaysWhy)
{
    testsupport::EngineClock engineClock;
    testsupport::SilentListener server;
    ASSERT_GT(server.port(), 0) << "no loopback listener";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "broken.mp4", std::string(4096, 'z'));
    struct Case {
        const char* what;
        std::string media;
        bool serverNeverAnswers;
        const char* title;
        const char* message;
    };
    // The title is the last part of the path without its folder. For the address it is also
    // unescaped and cut before the query, so "live%20one.ts" with its key becomes "live one.ts",
    // and neither the login nor the key shows in the alert.
    const Case cases[] = {
        { "not a movie", dir / "broken.mp4", false, "broken.mp4", "This movie cannot be read." },
        { "missing file", dir / "gone.mkv", false, "gone.mkv", "This movie was not found." },
        { "server that never answers",
            "http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/live%20one.ts?key=k3y", true, "live one.ts",
            "The server did not answer in time." },
    };
    for (const Case& c : cases) {
        // The count is taken before the screen is presented, so that only a connection made by
        // this case satisfies the wait below.
        int accepted = server.accepted();
        present(c.media);
        ui->settle();
        if (c.serverNeverAnswers) {
            // The engine must have connected before its clock is moved. Advancing earlier could
            // use up the time before the limit had begun to count.
            ASSERT_TRUE(ui->runUntil(
                [&] { return server.accepted() > accepted; }, testsupport::UiHarness::kLoadedMachineSeconds));
            EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << c.what << ": nothing to tell yet";
            // The clock jumps by the whole limit at once, so the timeout is tested without waiting
            // for it in real time.
            engineClock.advance(engine_settings.network_open_limit_us);
        }
        ASSERT_TRUE(waitDismissed(testsupport::UiHarness::kLoadedMachineSeconds)) << c.what;
        std::vector<std::shared_ptr<ui::AlertView>> alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u) << c.what;
        EXPECT_EQ(alerts[0]->window(), &ui->window()) << c.what << ": over the screen the user is back on";
        EXPECT_EQ(alerts[0]->title(), c.title) << c.what;
        EXPECT_EQ(alerts[0]->message(), c.message) << c.what;
        // Closing the alert is also needed for the next case, which expects to find exactly one.
        tapOn(*alerts[0]->buttonAtIndex(0));
        ui->settle();
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << c.what << ": its button closes it";
    }
}

TEST_F(MovieScreenTest, ABrokenFileClosesTheScreenAndKeepsItsRecord)
{
    testsupport::TempDir dir;
    std::string broken = dir / "broken.mkv";
    testsupport::writeFile(broken, std::string(4096, '\x5a'));
    present(broken);
    ASSERT_TRUE(waitDismissed());
    // Only "stopped" arrives. With no "started" and no "write" before it, nothing replaces the
    // record the detail screen already has.
    EXPECT_EQ(detail.calls, (std::vector<std::string> { "stopped" }));
    EXPECT_EQ(player_ui_state, kPlayerUIStopped);
}

// A stream whose server takes the connection and never answers: the input stays opening.
TEST_F(MovieScreenTest, StopWhileTheInputIsStillOpeningEndsItAndKeepsTheRecord)
{
    testsupport::SilentListener server;
    ASSERT_GT(server.port(), 0) << "no loopback listener";
    present("http://127.0.0.1:" + std::to_string(server.port()) + "/stream.ts");
    ui->settle();
    // The two checks together describe the state under test: the controller already has a
    // playback, but the screen's state has not reached playing because the input is not open yet.
    ASSERT_TRUE(controller->isPlaying());
    EXPECT_EQ(player_ui_state, kPlayerUIStopped);

    tapOn(*bar().stopButton());
    // There is no wait before this check, so the screen must let go of the global pointer within
    // the tap itself. The playback behind it is given time to end in the next step.
    EXPECT_EQ(current_movie_controller, nullptr) << "nothing plays: the screen closes at once";
    ASSERT_TRUE(waitDismissed()) << "the opening playback ends too";
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "the user's stop is no failure";
    EXPECT_EQ(detail.calls, (std::vector<std::string> { "stopped" }));
}

TEST_F(MovieScreenTest, NextAndPreviousPlayInTheSameScreenUntilTheListEnds)
{
    detail.items = { clip("moviescreen-blue-20.mkv", "blue", 20), clip("moviescreen-red-20.mkv", "red", 20) };
    open(detail.items[0]);
    // Waits until the middle of the window has the given colour, which tells the two clips apart.
    // Each try settles the toolkit first, so the pixel is not read in the middle of a fade. The
    // ten seconds cover stopping one item and opening the next.
    auto shows = [&](int r, int g, int b) {
        return ui->runUntil(
            [&] {
                ui->settle();
                auto p = ui->pixel(512, 384);
                return testsupport::near(p, r, g, b, 12);
            },
            10);
    };
    ASSERT_TRUE(shows(0, 0, 255));

    struct Step {
        const char* what;
        bool next;
        bool closes;
        int r, g, b;
    };
    // The rows walk the list from the first item: on to red, back to blue, then back past the
    // beginning. The last row closes the screen, so its colour is not looked at.
    const Step steps[] = {
        { "next: the second item", true, false, 255, 0, 0 },
        { "previous: the first again", false, false, 0, 0, 255 },
        { "previous before the first: the screen closes", false, true, 0, 0, 0 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        tapOn(*(s.next ? bar().nextEPButton() : bar().prevEPButton()));
        if (s.closes) {
            ASSERT_TRUE(waitDismissed());
            break;
        }
        // The playing state may still be that of the item being left, so it does not prove the
        // step by itself. The colour check after it does.
        ASSERT_TRUE(ui->runUntil([&] { return player_ui_state == kPlayerUIPlaying; }, 10));
        EXPECT_TRUE(shows(s.r, s.g, s.b));
        EXPECT_FALSE(dismissed());
        EXPECT_TRUE(bar().isPolling());
    }
    // The calls in order: blue starts, then "write" and "next" lead to red, "write" and "prev"
    // back to blue, and "write" and "prev" find nothing before it, which ends in "stopped".
    EXPECT_EQ(detail.calls,
        (std::vector<std::string> { "started", "write", "next", "write", "prev", "write", "prev", "stopped" }))
        << "each item that ends leaves its record before the step; a step is not a new start";
}

TEST_F(MovieScreenTest, ANextItemThatCannotPlayIsPassedOverAndAnAlertOverTheMovieSaysWhy)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "notes.mkv", std::string(4096, 'z'));
    detail.items
        = { clip("moviescreen-blue-20.mkv", "blue", 20), dir / "notes.mkv", clip("moviescreen-red-20.mkv", "red", 20) };
    open(detail.items[0]);
    tapOn(*bar().nextEPButton());
    // Index 2 is the third item. One press has to take the list past the unreadable second item
    // and on until the third one plays.
    ASSERT_TRUE(ui->runUntil([&] { return detail.index == 2 && player_ui_state == kPlayerUIPlaying; }, 20));
    ui->settle();
    EXPECT_FALSE(dismissed());
    std::vector<std::shared_ptr<ui::AlertView>> alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "notes.mkv");
    EXPECT_EQ(alerts[0]->message(), "This movie cannot be read.");
    // The only "write" belongs to the first item. The first "next" reaches the unreadable file and
    // the second one leaves it, with no further tap. There is no "stopped", as the screen stays
    // open.
    EXPECT_EQ(detail.calls, (std::vector<std::string> { "started", "write", "next", "next" }))
        << "the item that cannot play leaves no record";
}

TEST_F(MovieScreenTest, PlayPauseWhileAStepIsPendingStartsNothing)
{
    detail.items = { clip("moviescreen-blue-20.mkv", "blue", 20), clip("moviescreen-red-20.mkv", "red", 20) };
    open(detail.items[0]);
    // Both actions are called directly, one after the other, so the main loop does not turn
    // between them and the step is still pending when the play button's action arrives.
    bar().playNext(nullptr);
    bar().togglePlayPause(nullptr);
    EXPECT_EQ(detail.calls, (std::vector<std::string> { "started" })) << "the next item waits for the stop";
    // Three calls are awaited, "started", "write" and "next", because the state alone may still be
    // that of the first item.
    ASSERT_TRUE(ui->runUntil([&] { return player_ui_state == kPlayerUIPlaying && detail.calls.size() >= 3; }, 10));
    // A second start would come through the engine's thread: real time, the shortest wait that
    // lets one through.
    ui->runFor(0.5);
    EXPECT_EQ(detail.calls, (std::vector<std::string> { "started", "write", "next" }));
    EXPECT_EQ(detail.index, 1);
    EXPECT_FALSE(dismissed());
}

TEST_F(MovieScreenTest, TheExternalScreenButtonFollowsTheScreensAndTheSetting)
{
    open(clip("moviescreen-red-20.mkv", "red", 20));
    ui::Button& tvout = *bar().tvoutButton();
    EXPECT_TRUE(tvout.isHidden()) << "one screen";
    std::vector<std::string> log;
    // The sink writes into a local of this test, so it has to be taken out again before the test
    // returns.
    foundation::setSystemLogSink([&](const std::string& line) { log.push_back(line); });

    ui::Screen::connectExternalScreen({ 800, 600 });
    EXPECT_TRUE(tvout.isHidden()) << "the setting is off";
    // The screen is unplugged before the setting is turned on, so that the next connection is made
    // with the setting already in force.
    ui::Screen::disconnectExternalScreen();

    foundation::UserDefaults::standardUserDefaults().setBool(kTVOutEnabled, true);
    ui::Screen::connectExternalScreen({ 800, 600 });
    EXPECT_FALSE(tvout.isHidden());
    ui->settle();
    tapOn(tvout);
    EXPECT_TRUE(bar().TVOutEnabled());
    EXPECT_TRUE(tvout.isSelected());
    EXPECT_TRUE(screen->rootView()->dispLayer()->TVOutEnabled());
    // The width becomes greater than 0 only after the tap has taken effect further down, so it is
    // polled for.
    EXPECT_TRUE(ui->runUntil([] { return TVOutManager::sharedInstance().TV_W() > 0; }, 3))
        << "the pictures go to the external screen";

    // The screen is unplugged while in use. That must undo what the tap switched on, in the bar,
    // in the display layer and in the manager, whose width goes back to 0.
    ui::Screen::disconnectExternalScreen();
    EXPECT_TRUE(tvout.isHidden());
    EXPECT_FALSE(bar().TVOutEnabled());
    EXPECT_FALSE(screen->rootView()->dispLayer()->TVOutEnabled());
    EXPECT_EQ(TVOutManager::sharedInstance().TV_W(), 0);
    foundation::setSystemLogSink({});

    int connected = 0, disconnected = 0;
    for (const std::string& line : log) {
        // A found line adds 1 and any other adds 0. Two of each are expected because the screen
        // was plugged in and out twice, and the log does not depend on the setting.
        connected += line.find("2 Screen connected: <Screen") != std::string::npos;
        disconnected += line.find("2 Screen disconnected: <Screen") != std::string::npos;
    }
    EXPECT_EQ(connected, 2);
    EXPECT_EQ(disconnected, 2);
}

TEST_F(MovieScreenTest, ClosingPopsFromANavigationControllerOrElseRunsTheDismissingBlock)
{
    for (bool inNavigation : { false, true }) {
        SCOPED_TRACE(inNavigation ? "pushed on a navigation controller" : "presented");
        screen = std::dynamic_pointer_cast<ZVMovieViewController>(ui::loadLayout("DispView"));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(current_movie_controller, screen.get());
        int blockRuns = 0;
        screen->setDismissingBlock([&] { blockRuns++; });
        // Made in both passes so that the count below can be the same: with its root controller it
        // holds 1, whether the movie screen was pushed and popped or never pushed at all.
        auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        if (inNavigation) {
            ui->setRootViewController(navigation);
            navigation->pushViewController(screen, false);
            ui->settle();
        }
        // Watches the screen without keeping it alive, so the checks below can tell when the last
        // owner lets go.
        std::weak_ptr<ZVMovieViewController> weak = screen;
        screen->dismiss(screen->rootView().get());
        EXPECT_EQ(current_movie_controller, nullptr);
        // The block is the way out only for a screen that is not on a navigation stack. After a
        // pop it must not run as well.
        EXPECT_EQ(blockRuns, inNavigation ? 0 : 1);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        // The test gives up its own hold, so whatever still keeps the screen alive at the next
        // check comes from dismiss().
        screen.reset();
        EXPECT_FALSE(weak.expired()) << "kept until the main loop turns, for the movie view that asked";
        ui->settle();
        EXPECT_TRUE(weak.expired());
    }
}

// Every control of the layout lies inside the screen and clear of the others.
void expectControlsApart(ZVMovieViewController& screen, ui::Rect window)
{
    ControlUIView& bar = *screen.controlUI();
    struct Named {
        const char* name;
        const ui::View* view;
    };
    const Named controls[] = { { "stop", bar.stopButton().get() }, { "volume", bar.volumeButton().get() },
        { "volume slider", bar.volumeSlider().get() }, { "fill", bar.fillScreenButton().get() },
        { "tv-out", bar.tvoutButton().get() }, { "time slider", bar.timeSlider().get() },
        { "time", bar.timeText().get() }, { "total", bar.timeTextAlt().get() }, { "prev", bar.prevEPButton().get() },
        { "rew", bar.rewEPButton().get() }, { "play", bar.playPauseButton().get() }, { "fwd", bar.fwdEPButton().get() },
        { "next", bar.nextEPButton().get() } };
    for (const Named& a : controls) {
        // In a helper, ASSERT_NE leaves only the helper, and it needs a void return type. The test
        // that called it goes on.
        ASSERT_NE(a.view, nullptr) << a.name;
        ui::Rect r = a.view->frameInWindow();
        EXPECT_TRUE(r.x() >= 0 && r.y() >= 0 && r.maxX() <= window.width() && r.maxY() <= window.height())
            << a.name << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // Comparing addresses within the one array takes each pair once and never a control with
        // itself: 13 controls make 78 pairs. The external screen button is included even while it
        // is hidden, since it needs its place once a screen is connected.
        for (const Named& b : controls)
            if (&a < &b)
                EXPECT_FALSE(r.intersects(b.view->frameInWindow())) << a.name << " and " << b.name;
    }
}

TEST_F(MovieScreenTest, TheLayoutKeepsItsControlsApart)
{
    // No movie is given: only the positions of the controls matter here.
    presentScreen();
    ui->settle();
    expectControlsApart(*screen, ui->window().bounds());
}

// Runs the layout check in the phone idiom, where the window has another size than in the default
// harness.
class PhoneMovieScreenTest : public MovieScreenTest {
protected:
    testsupport::UiHarness::Options options() override
    {
        testsupport::UiHarness::Options o;
        o.idiom = ui::UserInterfaceIdiom::Phone;
        return o;
    }
};

TEST_F(PhoneMovieScreenTest, TheLayoutKeepsItsControlsApart)
{
    // The orientation is set and settled before the screen is presented, so that the screen is
    // laid out for landscape from the start.
    ui->application().setStatusBarOrientation(ui::InterfaceOrientation::landscapeLeft);
    ui->settle();
    presentScreen();
    ui->settle();
    // Makes sure the turn took effect. Without it the controls could pass in an upright window,
    // and the landscape layout would go unchecked.
    EXPECT_GT(ui->window().bounds().width(), ui->window().bounds().height()) << "landscape";
    expectControlsApart(*screen, ui->window().bounds());
}

} // namespace
