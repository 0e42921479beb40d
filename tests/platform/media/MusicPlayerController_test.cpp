// The system music player on GStreamer: playing, pausing, seeking and moving through its queue.

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MusicPlayerController.h"
#include "tests/player/music/MusicFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using media::MusicPlaybackState;

// Serves the main run loop until the condition holds and tells whether it did within the limit.
// The limit is real time, because the pipeline plays in real time; a condition met early ends the
// wait early.
bool runUntil(const std::function<bool()>& done, double seconds = 5)
{
    return foundation::RunLoop::main().runUntil(done, seconds);
}

// The condition is never met, so the loop runs for the whole time. Unlike a sleep, this still
// delivers the events the player may be waiting for.
void runFor(double seconds)
{
    foundation::RunLoop::main().runUntil([] { return false; }, seconds);
}

// Members are destroyed in reverse order: the player goes before the songs and before the folder
// that holds their files, so keep it declared after them. The posted list goes before the player,
// which is why the observer must already be removed by then.
class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::RunLoop::main();
        musicfixtures::setUpGStreamer();
        musicfixtures::fillMusicFolder(folder.path());
        if (HasFailure())
            GTEST_SKIP() << "the music files could not be made";
        // The fixture folder also holds a movie clip, which is left out here. The remaining order
        // is alpha (3 s), beta, gamma and the untagged song (2 s each), and the tests pick by
        // index from it.
        for (auto& item : media::MediaQuery::songsQuery().items())
            if (item->mediaType == media::MediaTypeMusic)
                songs.push_back(item);
        ASSERT_EQ(songs.size(), 4u);
        auto& center = foundation::NotificationCenter::defaultCenter();
        for (const char* name : { media::MusicPlayerControllerNowPlayingItemDidChangeNotification,
                 media::MusicPlayerControllerPlaybackStateDidChangeNotification,
                 media::MusicPlayerControllerVolumeDidChangeNotification })
            center.addObserver(
                this, name, [this](const foundation::Notification& n) { posted.push_back(n.name); }, &player);
    }
    // The observer's callback captures this fixture, so it has to go before the members it writes
    // to are destroyed.
    void TearDown() override { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

    int count(const char* name) const { return static_cast<int>(std::count(posted.begin(), posted.end(), name)); }

    testsupport::TempDir folder;
    std::vector<media::MediaItemPtr> songs;
    media::MusicPlayerController player;
    std::vector<std::string> posted;
};

TEST_F(MusicPlayerTest, PlaysPausesAndResumesTheCurrentItem)
{
    player.setQueueWithItemCollection(media::MediaItemCollection(songs));
    player.setNowPlayingItem(songs[0]);
    // Choosing an item must not start it.
    EXPECT_EQ(player.playbackState(), MusicPlaybackState::stopped);
    player.play();
    // The state changes at once, before any sound has played; the wait that follows proves that
    // the position really moves.
    EXPECT_EQ(player.playbackState(), MusicPlaybackState::playing);
    ASSERT_TRUE(runUntil([&] { return player.currentPlaybackTime() > 0.4; }));

    player.pause();
    EXPECT_EQ(player.playbackState(), MusicPlaybackState::paused);
    // The pipeline pauses on its own thread: until then the position still moves between reads.
    double lastRead = -1;
    // Ends when two reads in a row agree: exchange stores the new position and hands back the
    // previous one. Reads of 0.43, 0.45 and 0.45 end it at the third, and the initial -1 matches
    // no real position.
    ASSERT_TRUE(runUntil([&] {
        const double t = player.currentPlaybackTime();
        return std::exchange(lastRead, t) == t;
    }));
    const double pausedAt = player.currentPlaybackTime();
    // Real time, as the pipeline keeps it: long enough that a running position shows.
    runFor(0.4);
    EXPECT_NEAR(player.currentPlaybackTime(), pausedAt, 0.05) << "time ran on while paused";

    player.play();
    // Waits past the paused position, so the time has to move on from there.
    ASSERT_TRUE(runUntil([&] { return player.currentPlaybackTime() > pausedAt + 0.3; }));
    EXPECT_EQ(player.nowPlayingItem(), songs[0]);

    player.stop();
    EXPECT_EQ(player.playbackState(), MusicPlaybackState::stopped);
    EXPECT_EQ(player.currentPlaybackTime(), 0);
}

TEST_F(MusicPlayerTest, MovesThroughTheQueueByItselfAndStopsAfterTheLast)
{
    player.setRepeatMode(media::MusicRepeatModeNone);
    // Begun before the first item is set, so that this change is counted too.
    player.beginGeneratingPlaybackNotifications();
    player.setQueueWithItemCollection(media::MediaItemCollection({ songs[1], songs[2] }));
    player.setNowPlayingItem(songs[1]);
    player.play();
    // The song lasts 2 s, so about 0.4 s is left to play before the queue moves on.
    player.setCurrentPlaybackTime(1.6);
    ASSERT_TRUE(runUntil([&] { return player.nowPlayingItem() == songs[2]; }));
    EXPECT_EQ(player.playbackState(), MusicPlaybackState::playing);
    // One for setting the first item, one for the move to the second.
    EXPECT_EQ(count(media::MusicPlayerControllerNowPlayingItemDidChangeNotification), 2);

    player.setCurrentPlaybackTime(1.6);
    ASSERT_TRUE(runUntil([&] { return player.playbackState() == MusicPlaybackState::stopped; }));
    // Running off the end stops the player but keeps the last item as the current one.
    EXPECT_EQ(player.nowPlayingItem(), songs[2]);
    // Starting and stopping make two; the lower bound leaves room for further changes between the
    // items.
    EXPECT_GE(count(media::MusicPlayerControllerPlaybackStateDidChangeNotification), 2);
}

TEST_F(MusicPlayerTest, AnItemThatCannotPlayIsPassedOver)
{
    const std::string broken = folder.path() + "/broken.mp3";
    testsupport::writeFile(broken, std::string(4096, 'x'));
    // Built by hand from its path, because the library leaves undecodable files out of its
    // queries.
    auto bad = std::make_shared<const media::MediaItem>(media::MediaItem { broken });
    player.setQueueWithItemCollection(media::MediaItemCollection({ bad, songs[1] }));
    player.setNowPlayingItem(bad);
    player.play();
    ASSERT_TRUE(runUntil([&] { return player.nowPlayingItem() == songs[1]; }));
    ASSERT_TRUE(runUntil([&] { return player.currentPlaybackTime() > 0.2; }));
    EXPECT_EQ(player.playbackState(), MusicPlaybackState::playing);
}

TEST_F(MusicPlayerTest, SeeksInAStoppedOrPausedItem)
{
    player.setQueueWithItemCollection(media::MediaItemCollection(songs));
    player.setNowPlayingItem(songs[0]);
    player.setCurrentPlaybackTime(2.0);
    EXPECT_NEAR(player.currentPlaybackTime(), 2.0, 0.1);
    // Seeking a stopped player leaves it paused at the new position, ready for play.
    EXPECT_EQ(player.playbackState(), MusicPlaybackState::paused);
    player.play();
    ASSERT_TRUE(runUntil([&] { return player.currentPlaybackTime() > 2.3; }));
    player.pause();
    player.setCurrentPlaybackTime(0.5);
    // Read without serving the run loop first: the new position must show as soon as the seek
    // returns.
    EXPECT_NEAR(player.currentPlaybackTime(), 0.5, 0.1);
}

TEST_F(MusicPlayerTest, NotifiesOnlyWhileGenerating)
{
    player.setQueueWithItemCollection(media::MediaItemCollection(songs));
    player.setNowPlayingItem(songs[0]);
    player.play();
    player.setVolume(0.5f);
    // The state and the volume have both changed by now, yet nothing may be posted before
    // generating begins.
    EXPECT_TRUE(posted.empty());

    player.beginGeneratingPlaybackNotifications();
    player.pause();
    player.setNowPlayingItem(songs[1]);
    struct VolumeCase {
        float set, reads;
    };
    // Volumes are held to the range 0 to 1: 1.5 reads back as 1 and -1 as 0. Each step changes the
    // volume in effect, from 0.5 to 1, 0 and 0.25, which gives the three notifications counted
    // below.
    for (const VolumeCase& v : { VolumeCase { 1.5f, 1.0f }, VolumeCase { -1.0f, 0.0f }, VolumeCase { 0.25f, 0.25f } }) {
        player.setVolume(v.set);
        EXPECT_EQ(player.volume(), v.reads);
    }
    EXPECT_EQ(count(media::MusicPlayerControllerPlaybackStateDidChangeNotification), 2); // paused, then stopped
    EXPECT_EQ(count(media::MusicPlayerControllerNowPlayingItemDidChangeNotification), 1);
    EXPECT_EQ(count(media::MusicPlayerControllerVolumeDidChangeNotification), 3);

    player.endGeneratingPlaybackNotifications();
    // Emptied so that only what play posts after generating has ended would show.
    posted.clear();
    player.play();
    EXPECT_TRUE(posted.empty());
}

// The whole song reaches the output: decoded into a WAV file, it lasts as long as the song.
TEST_F(MusicPlayerTest, TheWholeSongReachesTheOutput)
{
    const std::string wav = folder.path() + "/out.wav";
    // Must be set before play, so that this song's output goes to the file.
    media::MusicPlayerController::setAudioSinkDescription(
        "audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=" + wav);
    player.setQueueWithItemCollection(media::MediaItemCollection({ songs[0] }));
    player.setNowPlayingItem(songs[0]);
    player.play();
    // The file is complete only once the player has stopped; reading it earlier could miss the end
    // of the song.
    ASSERT_TRUE(runUntil([&] { return player.playbackState() == MusicPlaybackState::stopped; }, 10));
    const std::string bytes = testsupport::readFile(wav);
    // A plain WAV header takes 44 bytes, with the channel count at byte 22 and the sample rate at
    // byte 24. Anything beyond it is sound.
    ASSERT_GT(bytes.size(), 44u);
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    // Guards the division below against a header without channels or rate.
    ASSERT_GT(channels * rate, 0u);
    // Each S16LE sample takes 2 bytes. For example, 529200 bytes of stereo sound at 44100 Hz make
    // 529200 / (2 * 2 * 44100) = 3 s.
    const double seconds = static_cast<double>(bytes.size() - 44) / (2.0 * channels * rate);
    EXPECT_NEAR(seconds, songs[0]->playbackDuration, 0.2);
}

} // namespace
