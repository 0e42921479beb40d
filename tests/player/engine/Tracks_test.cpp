/*
 * Plays small generated clips through the real engine and checks how audio and subtitle tracks are
 * listed and switched. Each test starts a clip, waits until playback runs, then calls the track
 * functions and reads the chosen stream back from the shared player state under its lock. Tracks
 * are identified by their stream index in the file, so audio begins at 1 when stream 0 is video.
 * Subtitle lines arrive in a recording view that the fixture installs as the global movie view.
 */
#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace enginetest;

namespace {

// One cue from 0.3 s to 3.5 s, inside the 4 s clip; the blank line at the end closes the cue.
std::string srt(const std::string& text)
{
    return "1\n00:00:00,300 --> 00:00:03,500\n" + text + "\n\n";
}

std::string longTitle()
{
    // Longer than the 127 characters the listing test expects back, so the name has to be cut.
    return std::string(200, 'T');
}

// 4 s of counter video, two audio tracks and three subtitle tracks with titles.
std::string tracksClip()
{
    std::string dir = testsupport::buildDir() + "/fixtures";
    std::filesystem::create_directories(dir);
    const char* texts[] = { "Hello from track one", "Words of track two", "Third track text" };
    std::string inputs;
    for (int i = 0; i < 3; i++) {
        std::string path = dir + "/tracks-sub" + std::to_string(i) + ".srt";
        testsupport::writeFile(path, srt(texts[i]));
        inputs += " -i '" + path + "'";
    }
    // The maps keep the input order: stream 0 is video, 1 and 2 are audio, 3 to 5 are subtitles.
    // The first audio title holds a line break, and the last subtitle stream gets a language but
    // no title.
    return testsupport::generatedMedia("tracks.mkv",
        "-f lavfi -i \"color=c=black:s=160x120:r=25:d=4\" -f lavfi -i sine=f=440:d=4 -f lavfi -i sine=f=880:d=4"
            + inputs
            + " -map 0:v -map 1:a -map 2:a -map 3:s -map 4:s -map 5:s -c:v libx264 -c:a aac -c:s srt"
              " -metadata:s:a:0 language=eng -metadata:s:a:0 \"title=Director\nCommentary\""
              " -metadata:s:a:1 language=fre -metadata:s:a:1 \"title=French dub\""
              " -metadata:s:s:0 title=English -metadata:s:s:1 title="
            + longTitle() + " -metadata:s:s:2 language=ger");
}

int currentStream(int kind)
{
    // The pointer is tested and followed under one lock. With no clip open the result is -2, which
    // matches no stream index.
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    if (!is)
        return -2;
    return kind == PLAYER_TRACK_AUDIO ? is->audio_stream.load() : is->subtitle_stream.load();
}

class Tracks : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        movie_view_instance = &subtitles;
    }
    void TearDown() override
    {
        // The view stays installed while the base class tears down, and the global is cleared
        // before the member it points to is destroyed.
        EngineTest::TearDown();
        movie_view_instance = nullptr;
    }
    bool showed(const std::string& text)
    {
        // Matches a whole recorded entry, at any time since the test began.
        return std::find(subtitles.shown.begin(), subtitles.shown.end(), text) != subtitles.shown.end();
    }
    RecordingSubtitles subtitles;
};

TEST_F(Tracks, ListsNamesAndSwitchesStreams)
{
    std::string clip = tracksClip();
    ASSERT_FALSE(clip.empty());
    start(clip);
    ASSERT_TRUE(waitFor([this] { return started() && !display.draws.empty(); }));

    int ids[PLAYER_MAX_TRACKS];
    char names[PLAYER_MAX_TRACKS][PLAYER_TRACK_NAME_SIZE];
    // A marker that shows which names the call wrote and which it left alone.
    for (auto& n : names)
        strcpy(n, "prior");
    ASSERT_EQ(player_list_tracks(PLAYER_TRACK_AUDIO, ids, names), 2);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    // The title was "Director", a line break and "Commentary"; only the part after the break is
    // expected.
    EXPECT_STREQ(names[0], "Commentary");
    EXPECT_STREQ(names[1], "French dub");

    for (auto& n : names)
        strcpy(n, "prior");
    ASSERT_EQ(player_list_tracks(PLAYER_TRACK_SUBTITLE, ids, names), 3);
    EXPECT_EQ(ids[0], 3);
    EXPECT_STREQ(names[0], "English");
    EXPECT_EQ(std::string(names[1]), longTitle().substr(0, 127));
    EXPECT_STREQ(names[2], "prior") << "a stream with only a language keeps the caller's name";

    // The first subtitle track's line reaches the movie view.
    EXPECT_EQ(currentStream(PLAYER_TRACK_SUBTITLE), 3);
    ASSERT_TRUE(waitFor([this] { return showed("Hello from track one"); }, 5));

    struct Case {
        const char* what;
        int kind, index, expectAudio, expectSubtitle;
    };
    // The rows run in order on one playback, so each expectation builds on the row before: audio
    // stays 2 after the second row, also through the refused requests.
    const Case cases[] = {
        { "same audio stream: nothing", PLAYER_TRACK_AUDIO, 1, 1, 3 },
        { "second audio stream", PLAYER_TRACK_AUDIO, 2, 2, 3 },
        { "a subtitle stream as audio is refused", PLAYER_TRACK_AUDIO, 4, 2, 3 },
        { "video stream as subtitle is refused", PLAYER_TRACK_SUBTITLE, 0, 2, 3 },
        { "out of range", PLAYER_TRACK_SUBTITLE, 99, 2, 3 },
        { "second subtitle stream", PLAYER_TRACK_SUBTITLE, 4, 2, 4 },
    };
    for (const auto& c : cases) {
        // Takes the stream index, as returned in ids, not the position in the list. The result is
        // read straight afterwards, so the switch must be visible on return.
        player_select_track(c.kind, c.index);
        EXPECT_EQ(currentStream(PLAYER_TRACK_AUDIO), c.expectAudio) << c.what;
        EXPECT_EQ(currentStream(PLAYER_TRACK_SUBTITLE), c.expectSubtitle) << c.what;
    }
    // The new audio stream plays at once: the switch reads again from where the playback is,
    // so the sound queue holds the new stream's packets (not only the old one's read-ahead).
    ASSERT_TRUE(waitFor([] {
        std::lock_guard lock(player_lock());
        VideoState* is = current_video_state;
        return is && is->audioq.size > 8 * PACKET_NODE_SIZE;
    }));
    // Counted before the seek, so the wait below needs more than ten new pictures. Going back to 0
    // plays the second track's cue from its beginning.
    size_t drawn = display.draws.size();
    cmd_seek_percent(0);
    ASSERT_TRUE(waitFor([&] { return display.draws.size() > drawn + 10; }));
    ASSERT_TRUE(waitFor([this] { return showed("Words of track two"); }, 5))
        << ::testing::PrintToString(subtitles.shown);
    EXPECT_EQ(cmd_stop(), 0);
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(player_list_tracks(PLAYER_TRACK_AUDIO, ids, names), 0);
}

TEST_F(Tracks, MoreStreamsThanTheArraysHold)
{
    std::string maps;
    for (int i = 0; i < 10; i++)
        maps += " -map 0:a -metadata:s:a:" + std::to_string(i) + " title=Track" + std::to_string(i);
    std::string clip = testsupport::generatedMedia("ten-audio.mka", "-f lavfi -i sine=d=1" + maps + " -c:a aac");
    ASSERT_FALSE(clip.empty());
    start(clip);
    ASSERT_TRUE(waitFor([this] { return started(); }));
    int ids[PLAYER_MAX_TRACKS + 1];
    char names[PLAYER_MAX_TRACKS + 1][PLAYER_TRACK_NAME_SIZE];
    // One slot beyond the limit is filled by hand; if the call wrote past PLAYER_MAX_TRACKS, these
    // values would change.
    ids[PLAYER_MAX_TRACKS] = -7;
    strcpy(names[PLAYER_MAX_TRACKS], "guard");
    EXPECT_EQ(player_list_tracks(PLAYER_TRACK_AUDIO, ids, names), PLAYER_MAX_TRACKS);
    EXPECT_EQ(ids[PLAYER_MAX_TRACKS], -7);
    EXPECT_STREQ(names[PLAYER_MAX_TRACKS], "guard");
    EXPECT_STREQ(names[7], "Track7");
    // No stop command is sent: the one-second clip ends by itself.
    ASSERT_TRUE(waitStopped());
}

} // namespace
