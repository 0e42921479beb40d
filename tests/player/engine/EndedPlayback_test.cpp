// What a playback leaves for its record as it ends, on the engine's clock the test moves: where
// it stood however it ended, handed out once, and nothing while the picture of its start or of
// its resume was still awaited (its position would be the start, not where it was going).

#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/EndedPlayback.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/PlayerCommands.h"
#include "shell/Settings.h"

#include "platform/foundation/UserDefaults.h"
#include "tests/support/EngineClock.h"

#include <chrono>
#include <optional>
#include <thread>

using namespace enginetest;

namespace {

// A picture's duration and a microsecond: the engine's times are then never a rounding short.
constexpr int64_t kPictureStep = 40'001;

// Whether the running playback still waits for the picture of its start or of a seek to be seen.
bool pictureAwaited()
{
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    return is && is->awaiting_picture;
}

// Seeks the running playback has served.
int seeksServed()
{
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    return is ? is->seek_serial.load() : 0;
}

class EndedPlaybackTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        foundation::UserDefaults::standardUserDefaults().setBool(kPlayFromBeginningEnabled, false);
    }
    // Moves the clock on by `pictures` pictures, each shown before the next step.
    void playPictures(int pictures)
    {
        for (int n = 0; n < pictures; n++) {
            const size_t drawn = display.draws.size();
            clock.advance(kPictureStep);
            ASSERT_TRUE(waitFor([&] { return display.draws.size() > drawn; })) << "picture " << n;
        }
    }
    void stop()
    {
        EXPECT_EQ(cmd_stop(), 0);
        ASSERT_TRUE(waitStopped());
    }
    testsupport::EngineClock clock;
};

TEST_F(EndedPlaybackTest, AStopOrTheEndLeavesWhereThePlaybackStoodOnce)
{
    std::string clip = silentCounterClip(3);
    ASSERT_FALSE(clip.empty());

    start(clip);
    ASSERT_TRUE(waitFor([this] { return !display.draws.empty(); }));
    playPictures(50);
    stop();
    std::optional<EndedPlayback> stopped = take_ended_playback();
    ASSERT_TRUE(stopped) << "a stop after 2 s of pictures";
    EXPECT_EQ(stopped->duration, 3);
    EXPECT_EQ(stopped->position, 2);
    EXPECT_EQ(stopped->video, "H264 160x120 ");
    EXPECT_EQ(stopped->audio, "");
    EXPECT_FALSE(take_ended_playback()) << "handed out once";

    start(clip);
    ASSERT_TRUE(waitFor([this] { return display.draws.size() >= 2; }));
    ASSERT_TRUE(waitFor([&] {
        clock.advance(kPictureStep);
        return count(ZvPlaylayStoppedNotification) == 2;
    })) << "the clip did not end";
    std::optional<EndedPlayback> ended = take_ended_playback();
    ASSERT_TRUE(ended) << "the end of the clip";
    EXPECT_EQ(ended->position, 3);
    EXPECT_EQ(ended->duration, 3);
}

TEST_F(EndedPlaybackTest, NothingIsLeftBeforeThePlaybackShowedWhereItStood)
{
    std::string clip = silentCounterClip(8);
    ASSERT_FALSE(clip.empty());
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "notes.mkv", std::string(4000, 'z'));
    // The display shows its pictures later and has not told yet; the sound would wait for it
    // however long it takes.
    LongPictureWait longWait;
    display.showsLater = true;
    struct Case {
        const char* what;
        std::string media;
        int percent;
        std::optional<int> drawn; // the picture drawn when the playback ends
        bool seen; // the display tells that it reached the screen
        std::optional<int> position; // what the end leaves
    };
    const Case cases[] = {
        { "an input that never opened", dir / "notes.mkv", 0, std::nullopt, false, std::nullopt },
        { "the first picture not yet seen", clip, 0, 0, false, std::nullopt },
        { "the resumed picture not yet seen", clip, 50, 100, false, std::nullopt },
        { "the resumed picture seen", clip, 50, 100, true, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        display.draws.clear();
        start(c.media, c.percent);
        if (c.drawn)
            ASSERT_TRUE(waitFor([&] { return !display.draws.empty() && display.draws.back().frame == *c.drawn; }));
        if (c.seen) {
            controller->pictureOnScreen();
            ASSERT_TRUE(waitFor([] { return !pictureAwaited(); })) << "the engine never saw it seen";
            playPictures(1);
        }
        controller->performStop();
        std::optional<EndedPlayback> left = take_ended_playback();
        EXPECT_EQ(left.has_value(), c.position.has_value());
        if (left && c.position)
            EXPECT_EQ(left->position, *c.position);
    }
}

// Under load the main thread may draw nothing for a long while; a resumed movie must not play
// from its beginning meanwhile, or a quit then would leave the beginning as its place.
TEST_F(EndedPlaybackTest, AResumedMovieGoesToItsPlaceWithoutWaitingForTheMainThread)
{
    std::string clip = counterClip(8);
    ASSERT_FALSE(clip.empty());

    start(clip, 50);
    // The main loop does not run here, so nothing is drawn or posted back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seeksServed() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(seeksServed(), 1) << "the resume's seek waited for the main thread";

    ASSERT_TRUE(waitFor([this] { return !display.draws.empty(); }));
    EXPECT_EQ(display.draws.front().frame, 100) << "the first picture is the resume's";
    ASSERT_TRUE(waitFor([] { return !pictureAwaited(); }));
    playPictures(1);
    controller->performStop();
    std::optional<EndedPlayback> left = take_ended_playback();
    ASSERT_TRUE(left);
    // The sound's clock stands behind the picture by what the device still holds.
    EXPECT_NEAR(left->position, 4, 1) << "where it was resumed, not its beginning";
}

} // namespace
