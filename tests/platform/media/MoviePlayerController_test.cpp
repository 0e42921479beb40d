// The movie player on real GStreamer pipelines with ffmpeg-made movies: what it reports of a
// movie once it plays, thumbnails at exact times, how each kind of finish is told, and the
// sound that reaches the audio sink.

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/media/MoviePlayerControls.h"
#include "tests/platform/media/MovieClips.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using media::MovieFinishReason;
using media::MoviePlayerController;
using testsupport::UiHarness;

// What the pipeline does on its own threads, in real time: as long as a loaded machine may take,
// returned from as soon as it has happened.
constexpr double kStartTimeout = UiHarness::kLoadedMachineSeconds;

// The finish notifications of one player.
struct FinishWatch {
    explicit FinishWatch(MoviePlayerController& player)
    {
        foundation::NotificationCenter::defaultCenter().addObserver(
            this, media::MoviePlayerPlaybackDidFinishNotification,
            [this](const foundation::Notification& n) {
                reasons.push_back(static_cast<MovieFinishReason>(
                    n.userInfo.at(media::MoviePlayerPlaybackDidFinishReasonUserInfoKey).integerValue()));
                auto error = n.userInfo.find(media::MoviePlayerPlaybackErrorUserInfoKey);
                if (error != n.userInfo.end())
                    this->error = error->second.stringValue();
            },
            &player);
    }
    ~FinishWatch() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<MovieFinishReason> reasons;
    std::string error;
};

class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override { movieclips::setUpGStreamer(); }
    // The toolkit's clock stands still while the movie opens, however long that takes on a loaded
    // machine, so the open limit never runs out; then it moves for the pictures to be shown.
    bool playUntilPictures(MoviePlayerController& player)
    {
        player.play();
        return harness.runUntil([&] { return player.naturalSize().width > 0; }, kStartTimeout)
            && harness.advanceUntil([&] { return player.displayedFrameCount() > 0; }, kStartTimeout);
    }
    // Lets the pipeline's thread run for `seconds` of real time, the toolkit's clock standing still.
    void waitForThePipeline(double seconds)
    {
        harness.runUntil([] { return false; }, seconds);
    }
    // The player's view over the window, with its full-screen controls.
    std::shared_ptr<ui::View> showFullScreen(MoviePlayerController& player)
    {
        player.setControlStyle(media::MovieControlStyle::fullscreen);
        auto view = player.view();
        view->setFrame(harness.rootView().bounds());
        harness.rootView().addSubview(view);
        return view;
    }
    void tapCentreOf(const ui::View& v)
    {
        ui::Rect r = v.frameInWindow();
        harness.tap({ r.x() + r.width() / 2, r.y() + r.height() / 2 });
    }
    UiHarness harness { UiHarness::Options { .manualClock = true } };
};

TEST_F(MoviePlayerTest, ReportsDurationSizeAndCodecsOfThePlayingMovie)
{
    struct Case {
        const char* name;
        std::string (*clip)();
        double duration;
        ui::Size size;
        const char* video;
        const char* audio;
    };
    const Case cases[] = {
        { "mp4", movieclips::redBlueMp4, 60.2, { 320, 240 }, "H.264", "AAC" },
        { "mov", movieclips::shortMov, 2.0, { 320, 240 }, "H.264", "AAC" },
        // Stored 176 wide with pixels twice as wide as high; no sound track.
        { "anamorphic", movieclips::anamorphicSilentMov, 1.0, { 352, 144 }, "MPEG-4", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.clip();
        ASSERT_FALSE(path.empty());
        MoviePlayerController player(MoviePlayerController::fileURLWithPath(path));
        EXPECT_EQ(player.duration(), 0) << "unknown before it starts";
        ASSERT_TRUE(playUntilPictures(player));
        EXPECT_NEAR(player.duration(), c.duration, 0.1);
        EXPECT_EQ(player.naturalSize().width, c.size.width);
        EXPECT_EQ(player.naturalSize().height, c.size.height);
        EXPECT_EQ(player.videoCodecName(), c.video);
        EXPECT_EQ(player.audioCodecName(), c.audio);
    }
}

TEST_F(MoviePlayerTest, ThumbnailIsThePictureAtTheExactTime)
{
    std::string path = movieclips::redBlueMp4();
    ASSERT_FALSE(path.empty());
    struct Case {
        double at;
        bool blue;
    };
    // The pictures turn blue at 30 s; the end has no picture of its own and shows the last one.
    const Case cases[] = { { 0, false }, { 29.9, false }, { 30.05, true }, { 45, true }, { 60.2, true } };
    MoviePlayerController player(MoviePlayerController::fileURLWithPath(path));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        auto image = player.thumbnailImageAtTime(c.at, media::MovieTimeOption::exact);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 320);
        EXPECT_EQ(image->pixelHeight(), 240);
        gfx::Color p = image->pixelAt(160, 120);
        EXPECT_GT(c.blue ? p.blue : p.red, 0.8f);
        EXPECT_LT(c.blue ? p.red : p.blue, 0.2f);
    }
    MoviePlayerController missing(MoviePlayerController::fileURLWithPath(path + ".none"));
    EXPECT_FALSE(missing.thumbnailImageAtTime(1, media::MovieTimeOption::exact));
}

TEST_F(MoviePlayerTest, EveryFinishIsToldOnceWithItsReason)
{
    struct Case {
        const char* name;
        std::string (*clip)();
        bool tapDone;
        MovieFinishReason reason;
        double minPosition, maxPosition;
    };
    const Case cases[] = {
        { "end of the movie", movieclips::shortMov, false, MovieFinishReason::playbackEnded, 1.9, 2.1 },
        { "Done button", movieclips::redBlueMp4, true, MovieFinishReason::userExited, 0, 10 },
        { "missing file", [] { return testsupport::buildDir() + "/fixtures/none.mp4"; }, false,
            MovieFinishReason::playbackError, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.clip();
        ASSERT_FALSE(path.empty());
        MoviePlayerController player(MoviePlayerController::fileURLWithPath(path));
        auto view = showFullScreen(player);
        FinishWatch watch(player);
        if (!c.tapDone) {
            player.play();
        } else {
            ASSERT_TRUE(playUntilPictures(player));
            // The main loop serves window events only when its queue is empty, and a playing
            // movie keeps it busy redrawing on a loaded machine: the tap goes to a paused movie.
            player.pause();
            ASSERT_TRUE(harness.runUntil(
                [&] { return player.playbackState() == media::MoviePlaybackState::paused; }, kStartTimeout));
            harness.settle();
            tapCentreOf(*player.doneButton());
        }
        ASSERT_TRUE(harness.runUntil([&] { return !watch.reasons.empty(); }, kStartTimeout));
        // A second finish would come from the pipeline's thread, on real time: the shortest wait
        // that lets one through.
        waitForThePipeline(0.2);
        ASSERT_EQ(watch.reasons.size(), 1u);
        EXPECT_EQ(watch.reasons[0], c.reason);
        EXPECT_EQ(watch.error.empty(), c.reason != MovieFinishReason::playbackError);
        EXPECT_GE(player.currentPlaybackTime(), c.minPosition);
        EXPECT_LE(player.currentPlaybackTime(), c.maxPosition);
        EXPECT_NE(player.playbackState(), media::MoviePlaybackState::playing);
        view->removeFromSuperview();
    }
}

// A movie that never gets ready to show ends with an error once the open limit has passed, and
// only once: a file whose index is cut off (GStreamer's decoder bin can drop the demuxer's error
// about it) and a server that takes the connection and never answers.
TEST(MovieOpenLimit, AMovieThatNeverOpensEndsWithOneError)
{
    movieclips::setUpGStreamer();
    UiHarness harness(UiHarness::Options { .manualClock = true });
    testsupport::SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    struct Case {
        const char* what;
        std::string url;
    };
    const Case cases[] = {
        { "truncated file", MoviePlayerController::fileURLWithPath(movieclips::truncatedMp4()) },
        { "silent server", "http://127.0.0.1:" + std::to_string(silent.port()) + "/movie.mp4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoviePlayerController player(c.url);
        FinishWatch watch(player);
        player.play();
        harness.advance(MoviePlayerController::kOpenTimeLimit);
        ASSERT_TRUE(harness.runUntil([&] { return !watch.reasons.empty(); }, kStartTimeout));
        harness.advance(1);
        EXPECT_EQ(watch.reasons, std::vector<MovieFinishReason> { MovieFinishReason::playbackError });
        EXPECT_FALSE(watch.error.empty());
        EXPECT_NE(player.playbackState(), media::MoviePlaybackState::playing);
    }
}

TEST_F(MoviePlayerTest, FullScreenControlsPauseSeekShowTheTimeAndHideOnATap)
{
    std::string path = movieclips::redBlueMp4();
    ASSERT_FALSE(path.empty());
    MoviePlayerController player(MoviePlayerController::fileURLWithPath(path));
    auto view = showFullScreen(player);
    ASSERT_TRUE(playUntilPictures(player));
    media::MoviePlayerControls& controls = *player.controls();
    auto brightness = [](const gfx::Color& c) { return (c.red + c.green + c.blue) / 3; };

    // Done reads light on a dark bar, whatever the picture under it.
    harness.settle();
    auto done = harness.window().pictureOfRect(player.doneButton()->frameInWindow());
    ASSERT_TRUE(done);
    float lightest = 0, darkest = 1;
    for (int y = 0; y < done->pixelHeight(); ++y)
        for (int x = 0; x < done->pixelWidth(); ++x) {
            lightest = std::max(lightest, brightness(done->pixelAt(x, y)));
            darkest = std::min(darkest, brightness(done->pixelAt(x, y)));
        }
    EXPECT_GT(lightest, 0.9f);
    EXPECT_LT(darkest, 0.35f);

    // Pause and play again.
    tapCentreOf(*controls.playPauseButton());
    ASSERT_TRUE(
        harness.runUntil([&] { return player.playbackState() == media::MoviePlaybackState::paused; }, kStartTimeout));
    EXPECT_EQ(controls.playPauseButton()->titleForState(ui::ControlStateNormal), "Play");

    // A tap three quarters along the slider: about 45 s of 60, where the pictures are blue.
    ui::Slider& slider = *controls.positionSlider();
    ASSERT_TRUE(harness.advanceUntil([&] { return slider.isEnabled() && slider.maximumValue() > 60; }, kStartTimeout));
    ui::Rect track = slider.frameInWindow();
    float thumb = slider.thumbRect().width();
    harness.tap({ track.x() + thumb / 2 + 0.75f * (track.width() - thumb), track.y() + track.height() / 2 });
    ASSERT_TRUE(harness.runUntil([&] { return std::abs(player.currentPlaybackTime() - 45.15) < 1; }, kStartTimeout))
        << player.currentPlaybackTime();
    // Paused there, the labels show the time played and the time left.
    EXPECT_TRUE(harness.advanceUntil([&] { return controls.timePlayed()->text() == "0:45"; }, kStartTimeout))
        << controls.timePlayed()->text();
    EXPECT_EQ(controls.timeLeft()->text(), "-0:15");
    tapCentreOf(*controls.playPauseButton());
    ASSERT_TRUE(
        harness.runUntil([&] { return player.playbackState() == media::MoviePlaybackState::playing; }, kStartTimeout));
    ASSERT_TRUE(harness.advanceUntil(
        [&] {
            ui::Rect b = harness.window().bounds();
            auto p = harness.window().pictureOfRect({ b.width() / 2, b.height() / 2, 1, 1 });
            return p && p->pixelAt(0, 0).blue > 0.8f;
        },
        kStartTimeout))
        << "the picture of the new time";

    // A tap on the picture hides the controls, another shows them.
    ui::Rect b = harness.window().bounds();
    const ui::Point picture { b.width() / 2, b.height() / 2 };
    harness.tap(picture);
    EXPECT_TRUE(harness.advanceUntil([&] { return !controls.isShown(); }, kStartTimeout));
    EXPECT_TRUE(player.doneButton()->superview()->isHidden());
    harness.tap(picture);
    EXPECT_TRUE(harness.advanceUntil([&] { return controls.isShown(); }, kStartTimeout));
    view->removeFromSuperview();
}

TEST_F(MoviePlayerTest, SoundReachesTheAudioSink)
{
    testsupport::TempDir dir;
    std::string raw = dir / "sound.raw";
    constexpr int kRate = 48000;
    movieclips::setUpGStreamer("audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=48000 ! "
                               "filesink location="
        + raw);
    std::string path = movieclips::shortMov();
    ASSERT_FALSE(path.empty());
    MoviePlayerController player(MoviePlayerController::fileURLWithPath(path));
    FinishWatch watch(player);
    player.play();
    ASSERT_TRUE(harness.runUntil([&] { return !watch.reasons.empty(); }, kStartTimeout));
    ASSERT_EQ(watch.reasons[0], MovieFinishReason::playbackEnded);

    std::string bytes = testsupport::readFile(raw);
    std::size_t count = bytes.size() / 2;
    EXPECT_NEAR(static_cast<double>(count) / kRate, 2.0, 0.15);
    std::vector<std::int16_t> samples(count);
    std::memcpy(samples.data(), bytes.data(), count * 2);
    // The tone's pitch from its rising zero crossings, away from the encoder's edges.
    int crossings = 0;
    std::size_t from = kRate / 4, to = count - kRate / 4;
    ASSERT_GT(to, from);
    for (std::size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    double pitch = crossings / (static_cast<double>(to - from) / kRate);
    EXPECT_NEAR(pitch, 440, 10);
}

} // namespace
