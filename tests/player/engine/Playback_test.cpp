/*
 * Plays generated clips through the whole engine and checks what reaches the display, the
 * notifications, the sound output and the command functions. Most tests start a playback, wait on
 * a condition with a time limit and then compare the recorded draws, using the frame number
 * painted into the pictures. Clips without sound follow a clock that the test moves by hand, which
 * makes picture times exact on a slow machine; clips with sound run in real time and may drop
 * pictures. The recorded lists grow from one playback to the next, so tests that loop over cases
 * clear what they compare.
 */
#include "tests/player/engine/EngineTestSupport.h"

#include "platform/foundation/UserDefaults.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"
#include "shell/Settings.h"

#include "tests/support/EngineClock.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <numeric>
#include <thread>

using namespace enginetest;

namespace {

// The counter clips have 25 pictures a second, so frame n is due n x 0.04 s after the first.
constexpr double kFrameSeconds = 0.04;
// A picture's duration and a microsecond, for the engine's clock: its times in seconds are then
// never a rounding short of a picture's due time.
constexpr int64_t kPictureStep = 40'001;

// Strict: a picture drawn twice fails as much as one out of order. Lists of none or one pass, so
// callers check separately that something was drawn.
bool increasing(const std::vector<int>& v)
{
    for (size_t i = 1; i < v.size(); i++)
        if (v[i] <= v[i - 1])
            return false;
    return true;
}

class Playback : public EngineTest { };

TEST_F(Playback, PlaysToTheEndWithNotificationsInOrderAndFramesInOrder)
{
    std::string clip = counterClip(2);
    ASSERT_FALSE(clip.empty());
    ASSERT_TRUE(playToEnd(clip)) << "the playback did not end by itself";
    EXPECT_EQ(notifications,
        (std::vector<std::string> {
            ZvPlayOpenedNotification, ZvPlaylayStartedNotification, ZvPlaylayStoppedNotification }));
    ASSERT_EQ(display.formats.size(), 1u);
    const CoreDisplayFormat& f = display.formats[0];
    EXPECT_EQ(f.width, 160u);
    EXPECT_EQ(f.height, 120u);
    EXPECT_EQ(f.width2, 160u);
    // The stride is the distance between rows in memory and may include padding, so it is only
    // bounded from below.
    EXPECT_GE(f.stride[0], 160u);
    EXPECT_FLOAT_EQ(f.aspect, 160.0f / 120.0f);

    // A slow machine drops late pictures to keep up with the sound; the video-only test below
    // checks that every picture arrives at its time.
    std::vector<int> shown = frames();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(increasing(shown)) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown.front(), 0);
}

TEST_F(Playback, VideoWithoutAudioShowsEachPictureWhenTheClockReachesIt)
{
    std::string clip = silentCounterClip(2);
    ASSERT_FALSE(clip.empty());
    testsupport::EngineClock clock;
    start(clip);
    // The clock has not moved yet, so the first picture must not wait for it.
    ASSERT_TRUE(waitFor([this] { return display.draws.size() == 1; })) << "the first picture shows at once";
    for (size_t n = 1; n < 50; n++) {
        // The extra microseconds add up harmlessly: after 49 steps the clock is 49 microseconds
        // past the last picture's due time of 1.96 s, far from the next step.
        clock.advance(kPictureStep);
        ASSERT_TRUE(waitFor([&] { return display.draws.size() > n; })) << "picture " << n;
        EXPECT_EQ(display.draws.size(), n + 1) << "one picture per step";
    }
    // The end is seen once the clock moves on.
    ASSERT_TRUE(waitFor([&] {
        // The clock moves on at each poll, since a fixed number of steps would depend on how
        // quickly the engine notices that no picture is left.
        clock.advance(kPictureStep);
        return count(ZvPlaylayStoppedNotification) > 0;
    }));
    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(frames(), expected) << "without sound no picture may be dropped";
}

TEST_F(Playback, AClipWithoutSoundKeepsItsPositionUntilItsFirstPictureIsSeen)
{
    std::string clip = silentCounterClip(2);
    ASSERT_FALSE(clip.empty());
    // Without this the engine's own bound on the wait for the first picture could run out, and the
    // playback would go on before the test reports the picture as seen.
    LongPictureWait longWait;
    display.showsLater = true;
    testsupport::EngineClock clock;
    // The machine has run for longer than the clip lasts.
    clock.advance(10'000'000);
    start(clip);
    // The movie screen asks for the position while the first picture is on its way: the main loop
    // does not run here, so the engine waits to hand the display its first picture.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The duration reads 1 while nothing plays and 2 once this clip is open, so it tells when the
    // position can be asked for. The loop only yields, because waitFor would let the display take
    // its first picture.
    while (cmd_duration() != 2 && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    ASSERT_EQ(cmd_duration(), 2) << "the clip never opened";
    EXPECT_EQ(cmd_position(), 0);
    ASSERT_TRUE(waitFor([this] { return display.draws.size() == 1; }));
    // The clock passes the second picture's due time, yet the position must stay, because the
    // first picture has been drawn but not reported on screen.
    clock.advance(kPictureStep);
    EXPECT_EQ(cmd_position(), 0) << "the first picture is not seen yet";

    controller->pictureOnScreen();
    ASSERT_TRUE(waitFor([&] {
        clock.advance(kPictureStep);
        controller->pictureOnScreen();
        // Stopped also ends the wait, so that a playback that ends too early fails at the check
        // below with its own message and not as a time-out.
        return display.draws.size() >= 3 || count(ZvPlaylayStoppedNotification) > 0;
    }));
    EXPECT_EQ(count(ZvPlaylayStoppedNotification), 0) << "the playback ended before its first picture was seen";
    std::vector<int> shown = frames();
    // More than three pictures may have arrived by now. The minimum keeps a shorter list as it is,
    // where resize alone would fill it up with zeros that look like frame numbers.
    shown.resize(std::min<size_t>(shown.size(), 3));
    EXPECT_EQ(shown, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(cmd_stop(), 0);
    ASSERT_TRUE(waitStopped());
}

TEST_F(Playback, BadInputsGiveOpenedThenStoppedWithTheReasonAndNothingElse)
{
    testsupport::TempDir dir;
    std::string clip = counterClip(2);
    ASSERT_FALSE(clip.empty());
    std::string bytes = testsupport::readFile(clip);
    testsupport::writeFile(dir / "empty.mp4", "");
    testsupport::writeFile(dir / "notes.mkv", std::string(4000, 'z'));
    // ffmpeg writes the index of an mp4 after the pictures unless told otherwise, so the first
    // third of the file has no index.
    testsupport::writeFile(dir / "truncated.mp4", bytes.substr(0, bytes.size() / 3));
    std::string noise;
    // The bytes are computed and not drawn at random, so each run gives the demuxer the same
    // input.
    for (size_t i = 0; i < 300000; i++)
        noise.push_back(char((i * 2654435761u) >> 13));
    testsupport::writeFile(dir / "noise.mp4", noise);
    std::string line = testsupport::buildDir() + "/fixtures/line.srt";
    testsupport::writeFile(line, "1\n00:00:00,000 --> 00:00:01,000\nline\n\n");
    // This file opens as proper Matroska but has a subtitle stream alone, which is why its case
    // expects unsupported where the damaged files expect unreadable.
    std::string subtitlesOnly = testsupport::generatedMedia("subtitles-only.mkv", "-i '" + line + "' -c:s srt");
    struct Case {
        const char* what;
        std::string path;
        PlaybackFailure failure;
    };
    // The reasons separate the stages of opening: a path that does not exist, a server that cannot
    // be reached, data or an address that cannot be read, and media with nothing to play.
    const Case cases[] = {
        { "zero bytes", dir / "empty.mp4", PlaybackFailure::unreadable },
        { "not media", dir / "notes.mkv", PlaybackFailure::unreadable },
        { "random bytes named as a movie", dir / "noise.mp4", PlaybackFailure::unreadable },
        { "truncated before its index", dir / "truncated.mp4", PlaybackFailure::unreadable },
        { "no sound or picture to play", subtitlesOnly, PlaybackFailure::unsupported },
        { "missing file", dir / "missing.mp4", PlaybackFailure::notFound },
        { "nothing listens", "http://127.0.0.1:9/clip.mp4", PlaybackFailure::unreachable },
        { "local file through a URL scheme", "file:///etc/passwd", PlaybackFailure::unreadable },
        { "mms server unreachable", "mms://127.0.0.1:9/stream", PlaybackFailure::unreachable },
        { "smb without a client context", "smb://127.0.0.1:9/share/clip.mp4", PlaybackFailure::unreadable },
        { "too long to name", "/tmp/" + std::string(1100, 'a'), PlaybackFailure::unreadable },
    };
    for (const auto& c : cases) {
        notifications.clear();
        failures.clear();
        display.formats.clear();
        ASSERT_TRUE(playToEnd(c.path)) << c.what << ": no Stopped";
        // Started is missing from the expected list: an input that cannot be played still
        // announces Opened and must be closed by one Stopped, or a listener would wait for its
        // end.
        EXPECT_EQ(notifications, (std::vector<std::string> { ZvPlayOpenedNotification, ZvPlaylayStoppedNotification }))
            << c.what;
        EXPECT_EQ(failures, std::vector<PlaybackFailure> { c.failure }) << c.what;
        EXPECT_TRUE(display.formats.empty()) << c.what;
    }
    // A playback that reaches the end of its media ended for no failure.
    failures.clear();
    // The good clip runs last, on the same controller, and shows that the failures before it left
    // nothing behind that spoils a playback or its reason.
    ASSERT_TRUE(playToEnd(clip));
    EXPECT_EQ(failures, std::vector<PlaybackFailure> { PlaybackFailure::none });
}

TEST_F(Playback, AMovieWhoseIndexPointsPastItsDataEndsWithTheReason)
{
    // It opens (the index comes first) but not one packet can be read.
    testsupport::TempDir dir;
    std::string clip = testsupport::generatedMedia(
        "counter4-faststart.mp4", "-i '" + counterClip(4) + "' -c copy -movflags +faststart");
    std::string bytes = testsupport::readFile(clip);
    // In an mp4 the four letters name the box and its size stands before them. Cutting right after
    // the name keeps the index and the box's claimed size but none of the data the index points
    // to.
    size_t data = bytes.find("mdat");
    ASSERT_NE(data, std::string::npos);
    testsupport::writeFile(dir / "index-only.mp4", bytes.substr(0, data + 4));
    ASSERT_TRUE(playToEnd(dir / "index-only.mp4"));
    EXPECT_EQ(failures, std::vector<PlaybackFailure> { PlaybackFailure::unreadable });
    EXPECT_TRUE(display.draws.empty());
}

TEST_F(Playback, CommandsWithoutAPlayback)
{
    struct Case {
        int command, argument, result;
    };
    // Stop and duration answer 1 when nothing plays, and the other commands answer 0. Callers can
    // therefore not tell a missing playback from a real duration of one second.
    const Case cases[] = {
        { PLAYER_CMD_STOP, 0, 1 },
        { PLAYER_CMD_POSITION, 0, 0 },
        { PLAYER_CMD_DURATION, 0, 1 },
        { PLAYER_CMD_SEEK_PERCENT, 50, 0 },
        { PLAYER_CMD_FORWARD_10, 0, 0 },
        { PLAYER_CMD_BACK_60, 0, 0 },
        { PLAYER_CMD_SEEK_BY, -5, 0 },
        { PLAYER_CMD_TOGGLE_PAUSE, 0, 0 },
        { PLAYER_CMD_VIDEO_WIDTH, 0, 0 },
        { PLAYER_CMD_VIDEO_HEIGHT, 0, 0 },
        { PLAYER_CMD_MEDIA_INFO, 0, 0 },
        { 12, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(player_command(c.command, c.argument), c.result) << "command " << c.command;
    EXPECT_STREQ(media_info_audio, "");
    EXPECT_STREQ(media_info_video, "");
    // The result is the new state, 1 for muted. The second call also turns the sound on again for
    // the tests that follow.
    EXPECT_EQ(cmd_toggle_mute(), 1);
    EXPECT_EQ(cmd_toggle_mute(), 0);
    // The volume is given in percent and kept as a fraction: 75 becomes 0.75, while 250 and -20
    // are clamped to 1.0 and 0.0.
    EXPECT_EQ(cmd_set_volume(75), 0);
    EXPECT_FLOAT_EQ(player_volume.load(), 0.75f);
    cmd_set_volume(250);
    EXPECT_FLOAT_EQ(player_volume.load(), 1.0f);
    cmd_set_volume(-20);
    EXPECT_FLOAT_EQ(player_volume.load(), 0.0f);
    // The volume outlives a playback: the suite's next tests must hear their sound.
    cmd_set_volume(50);
    int ids[PLAYER_MAX_TRACKS];
    char names[PLAYER_MAX_TRACKS][PLAYER_TRACK_NAME_SIZE];
    EXPECT_EQ(player_list_tracks(PLAYER_TRACK_AUDIO, ids, names), 0);
    player_select_track(PLAYER_TRACK_AUDIO, 1);
    // Commands given without a playback must post nothing, since listeners take Opened and Stopped
    // as a playback's beginning and end.
    EXPECT_TRUE(notifications.empty());
}

TEST_F(Playback, CommandsDuringAPlayback)
{
    std::string clip = counterClip(8);
    ASSERT_FALSE(clip.empty());
    start(clip);
    ASSERT_TRUE(waitFor([this] { return display.draws.size() >= 5; }));
    EXPECT_EQ(cmd_duration(), 8);
    EXPECT_EQ(player_command(PLAYER_CMD_VIDEO_WIDTH, 0), 160);
    EXPECT_EQ(player_command(PLAYER_CMD_VIDEO_HEIGHT, 0), 120);
    EXPECT_EQ(cmd_media_info(), 0);
    EXPECT_STREQ(media_info_audio, "AAC 2ch 44100hz ");
    EXPECT_STREQ(media_info_video, "H264 160x120 ");
    EXPECT_EQ(player_audio_only.load(), 0);
    // The engine leaves the process's signals alone: Ctrl-C and SIGTERM still end it.
    for (int sig : { SIGINT, SIGTERM }) {
        struct sigaction action { };
        // With a null new action, sigaction only reports the handler in force and changes nothing.
        ASSERT_EQ(sigaction(sig, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << sig;
    }

    // Pause holds the pictures and the clock; resuming goes on from there.
    ASSERT_EQ(cmd_toggle_pause(), 0);
    // A condition that never holds simply lets the time pass. This first wait allows pictures
    // already on their way to arrive before they are counted.
    waitFor([] { return false; }, 0.1);
    size_t drawn = display.draws.size();
    int position = cmd_position();
    waitFor([] { return false; }, 0.6);
    // In 0.6 s a running clip would show about 15 pictures; one is allowed for a picture that was
    // still being handed over.
    EXPECT_LE(display.draws.size(), drawn + 1);
    EXPECT_EQ(cmd_position(), position);
    ASSERT_EQ(cmd_toggle_pause(), 0);
    ASSERT_TRUE(waitFor([&] { return display.draws.size() > drawn + 5; }));

    EXPECT_EQ(cmd_stop(), 0);
    ASSERT_TRUE(waitStopped());
    // The first stop found a playback and gave 0. Once Stopped has come there is none, so stop and
    // duration are back to the answers they give when idle.
    EXPECT_EQ(cmd_stop(), 1);
    EXPECT_EQ(cmd_duration(), 1);
    std::vector<int> shown = frames();
    EXPECT_TRUE(increasing(shown));
    // The clip has 8 x 25 = 200 pictures, so frame 199 would mean that it had played to its end.
    EXPECT_LT(shown.back(), 199) << "stop ended the playback early";
}

TEST_F(Playback, SeeksLandWhereAsked)
{
    // 12 s at 25 pictures a second, a key picture every second; without sound the pictures follow
    // the test's clock, so a slow machine plays no further than the test moved it.
    std::string clip = silentCounterClip(12);
    ASSERT_FALSE(clip.empty());
    testsupport::EngineClock clock;
    // Moves the clock a picture at a time until `done`, waiting for the picture each step makes due.
    auto playUntil = [&](const std::function<bool()>& done) {
        // 400 steps are 16 s on the clock, more than the 12 s of the clip, so a condition that
        // never comes true ends the loop with a failure.
        for (int step = 0; step < 400 && !done(); step++) {
            size_t drawn = display.draws.size();
            clock.advance(kPictureStep);
            // A step may bring no picture, for instance while a seek is under way, so after a
            // second of waiting the clock moves on regardless.
            waitFor([&] { return display.draws.size() > drawn || done(); }, 1);
        }
        return done();
    };
    struct Case {
        const char* what;
        bool fromLate; // seek from about 9 s instead of the start
        int command, argument;
        int low, high; // frame range of the first picture after the seek
    };
    // The ranges are the target in frames with room for landing on a nearby key picture. For
    // example, 50 percent of 12 s is 6 s, frame 150, accepted from 125 to 200; 5 s back from 9 s
    // is 4 s, frame 100, accepted from 75 to 150.
    const Case cases[] = {
        { "to 50 percent", false, PLAYER_CMD_SEEK_PERCENT, 50, 125, 200 },
        { "forward 10 s", false, PLAYER_CMD_FORWARD_10, 0, 225, 300 },
        { "by +3 s", false, PLAYER_CMD_SEEK_BY, 3, 50, 125 },
        { "forward 60 s stays inside the file", false, PLAYER_CMD_FORWARD_60, 0, 150, 300 },
        { "back 10 s", true, PLAYER_CMD_BACK_10, 0, 0, 50 },
        { "back 60 s stops at the start", true, PLAYER_CMD_BACK_60, 0, 0, 25 },
        { "by -5 s", true, PLAYER_CMD_SEEK_BY, -5, 75, 150 },
    };
    for (const auto& c : cases) {
        display.draws.clear();
        start(clip);
        ASSERT_TRUE(playUntil([this] { return display.draws.size() >= 3; })) << c.what;
        // 75 percent of 12 s is 9 s, which is frame 225. Waiting for that frame makes sure that
        // this seek has landed before the tested one is given.
        if (c.fromLate) {
            cmd_seek_percent(75);
            ASSERT_TRUE(playUntil([this] { return display.draws.back().frame >= 225; })) << c.what;
        }
        size_t before = display.draws.size();
        // A copy, because the list grows during the seek and may move its elements.
        Draw last = display.draws.back();
        EXPECT_EQ(player_command(c.command, c.argument), 0) << c.what;
        // Without the seek a picture would follow the clock on from the last one; the first one far
        // from that is where the seek landed.
        auto landedAt = [&]() -> int {
            for (size_t i = before; i < display.draws.size(); i++) {
                const Draw& d = display.draws[i];
                // Suppose the last picture was frame 2 and the next draw comes 0.04 s later: frame
                // 3 would be natural. Frame 150 is 147 away and counts as the landing. The margin
                // of 20 pictures is 0.8 s, less than the distance of any seek in the table.
                double natural = last.frame + (d.time - last.time) / kFrameSeconds;
                if (std::abs(d.frame - natural) > 20)
                    return int(i);
            }
            return -1;
        };
        ASSERT_TRUE(playUntil([&] {
            int i = landedAt();
            // Three more pictures after the landing are enough to judge the order. A seek close to
            // the end may not have that many, so Stopped is accepted too.
            return i >= 0 && (display.draws.size() > size_t(i) + 3 || count(ZvPlaylayStoppedNotification) > 0);
        })) << c.what;
        int landed = display.draws[size_t(landedAt())].frame;
        EXPECT_GE(landed, c.low) << c.what;
        EXPECT_LE(landed, c.high) << c.what;
        std::vector<int> all = frames();
        std::vector<int> after(all.begin() + long(before), all.end());
        // Pictures drawn between the command and the landing are allowed, so the comparison starts
        // at the landing itself. From there an old picture would break the rising order.
        EXPECT_TRUE(increasing(std::vector<int>(std::find(after.begin(), after.end(), landed), after.end())))
            << c.what << ": pictures from before the seek came after it";
        controller->performStop();
        ASSERT_TRUE(waitStopped()) << c.what;
        // A Stopped left over from this case would satisfy the landing wait of the next one too
        // early.
        notifications.clear();
    }
}

TEST_F(Playback, TheSoundStartsWithTheFirstPictureSeen)
{
    std::string clip = counterClip(4);
    ASSERT_FALSE(clip.empty());
    // A display that shows its pictures later and tells when; it has not told yet.
    display.showsLater = true;
    LongPictureWait longWait;
    start(clip);
    ASSERT_TRUE(waitFor([this] { return display.draws.size() >= 1; }));
    // The engine's sound goes to a file here, and the file is read anew at each call because it
    // grows while the clip plays.
    auto written = [this] { return testsupport::readFile(audioFile); };
    // Half a second of output (44.1 kHz, two channels of 16 bits) while the picture is not seen.
    const size_t atFirst = written().size();
    // One second is 44,100 x 2 x 2 = 176,400 bytes, so half a second is 88,200. The output keeps
    // running during the wait but may hold nothing except zeros.
    ASSERT_TRUE(waitFor([&] { return written().size() >= atFirst + 88200; }));
    EXPECT_EQ(written().find_first_not_of('\0'), std::string::npos) << "sound before the first picture was seen";
    EXPECT_EQ(display.draws.size(), 1u) << "pictures went on before the first was seen";
    EXPECT_EQ(display.draws[0].frame, 0);
    EXPECT_EQ(cmd_position(), 0);

    // The search for sound starts at the file's length at this moment, so only bytes written after
    // it can satisfy the check.
    const size_t atSeen = written().size();
    controller->pictureOnScreen();
    ASSERT_TRUE(waitFor([this] { return display.draws.size() >= 2; }));
    // More than half a second has passed, but it must not count as playing time: the next picture
    // is frame 1 and not one further on.
    EXPECT_EQ(display.draws[1].frame, 1) << "the pictures go on from the first";
    EXPECT_TRUE(waitFor([&] { return written().find_first_not_of('\0', atSeen) != std::string::npos; }))
        << "the sound starts with it";
    EXPECT_EQ(cmd_stop(), 0);
    ASSERT_TRUE(waitStopped());
}

TEST_F(Playback, TransportStreamPositionCountsFromItsStart)
{
    // The muxer starts transport streams at 1.4 s.
    std::string clip = testsupport::generatedMedia(
        "start3-video.ts", "-f lavfi -i testsrc=s=160x120:r=25:d=3 -c:v mpeg2video -f mpegts");
    ASSERT_FALSE(clip.empty());
    testsupport::EngineClock clock;
    start(clip);
    ASSERT_TRUE(waitFor([this] { return !display.draws.empty(); }));
    EXPECT_EQ(cmd_duration(), 3);
    // The first picture's timestamp is 1.4 s, so a position that ignored the stream's start would
    // read 1 here.
    EXPECT_EQ(cmd_position(), 0) << "at the first picture";
    // 2.2 s of pictures later.
    for (size_t n = 1; n <= 55; n++) {
        clock.advance(kPictureStep);
        ASSERT_TRUE(waitFor([&] { return display.draws.size() > n; })) << "picture " << n;
    }
    // 55 steps of 40,001 microseconds make 2.200055 s, reported as 2 whole seconds. With the 1.4 s
    // left in, it would be 3.6 s and read 3.
    EXPECT_EQ(cmd_position(), 2);
    cmd_stop();
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(count(ZvPlaylayStoppedNotification), 1);
}

TEST_F(Playback, AResumedMovieShowsTheResumePictureFirst)
{
    std::string clip = counterClip(8);
    ASSERT_FALSE(clip.empty());
    struct Case {
        int percent;
        bool fromBeginning;
        int first;
    };
    // 50 percent of 8 s is 4 s, and 4 x 25 gives frame 100. The test looks at the very first draw,
    // so a single picture from before the resume place fails it.
    const Case cases[] = {
        { 0, false, 0 }, // from the start
        { 50, false, 100 }, // nothing from before the resume place shows
        { 100, false, 0 }, // played to its end, it starts again
        { 50, true, 0 }, // the setting wins over the resume position
    };
    for (const auto& c : cases) {
        foundation::UserDefaults::standardUserDefaults().setBool(kPlayFromBeginningEnabled, c.fromBeginning);
        display.draws.clear();
        start(clip, c.percent);
        ASSERT_TRUE(waitFor([this] { return !display.draws.empty(); })) << c.percent;
        EXPECT_EQ(display.draws.front().frame, c.first) << c.percent << (c.fromBeginning ? " from the beginning" : "");
        controller->performStop();
    }
}

TEST_F(Playback, AnamorphicPicturesOfEveryCodecShowAtTheirShape)
{
    struct Case {
        const char* name;
        const char* args;
        // The width at which the picture has its right shape with square pixels, the height being
        // unchanged: 720 x 16/15 = 768 and 720 x 64/45 = 1024. The 320x240 clip has square pixels
        // already and keeps 320.
        unsigned width2;
    };
    const Case cases[] = {
        // MPEG-2 stores a display aspect: 4:3 and 16:9 on 720x576 give sample aspects 16:15 and 64:45.
        { "pal-4x3.mpg", "-f lavfi -i testsrc=s=720x576:r=25:d=1 -vf setdar=4/3 -c:v mpeg2video -f mpeg", 768 },
        { "pal-16x9.mpg", "-f lavfi -i testsrc=s=720x576:r=25:d=1 -vf setdar=16/9 -c:v mpeg2video -f mpeg", 1024 },
        { "start.ts", "-f lavfi -i testsrc=s=320x240:r=25:d=1 -f lavfi -i sine=d=1 -c:v mpeg2video -c:a mp2 -f mpegts",
            320 },
        // A widescreen PAL recording in H.264: the aspect is the codec's, the container's is unset.
        { "pal-16x9.mp4", "-f lavfi -i testsrc=s=720x576:r=25:d=1 -vf setsar=64/45 -c:v libx264", 1024 },
    };
    for (const auto& c : cases) {
        std::string media = testsupport::generatedMedia(c.name, c.args);
        ASSERT_FALSE(media.empty());
        display.formats.clear();
        display.draws.clear();
        ASSERT_TRUE(playToEnd(media)) << c.name;
        ASSERT_FALSE(display.formats.empty()) << c.name;
        EXPECT_EQ(display.formats[0].width2, c.width2) << c.name;
        EXPECT_FALSE(display.draws.empty()) << c.name;
    }
}

TEST_F(Playback, SizeChangeMidStreamReannouncesTheFormat)
{
    std::string small = testsupport::generatedMedia(
        "size-a.ts", "-f lavfi -i testsrc=s=160x120:r=25:d=1 -c:v libx264 -pix_fmt yuv420p -f mpegts");
    std::string large = testsupport::generatedMedia(
        "size-b.ts", "-f lavfi -i testsrc=s=352x288:r=25:d=1 -c:v libx264 -pix_fmt yuv420p -f mpegts");
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(large.empty());
    std::string joined = *home / "joined.ts";
    // Transport streams consist of self-contained packets, so two files can be joined byte by
    // byte. The engine then meets the new size in the middle of one input.
    testsupport::writeFile(joined, testsupport::readFile(small) + testsupport::readFile(large));
    ASSERT_TRUE(playToEnd(joined));
    // The middle of the list is left open; what counts is that the first format is the small one
    // and the last the large one.
    ASSERT_GE(display.formats.size(), 2u);
    EXPECT_EQ(display.formats.front().width, 160u);
    EXPECT_EQ(display.formats.back().width, 352u);
    EXPECT_EQ(display.formats.back().height, 288u);
    size_t afterChange
        = std::count_if(display.draws.begin(), display.draws.end(), [](const Draw& d) { return d.width == 352u; });
    // Each draw carries the width of the format in force, so these pictures came after the new
    // format was announced. The second clip has 25, which leaves room for some lost at the join.
    EXPECT_GE(afterChange, 15u);
}

TEST_F(Playback, OtherPictureFormatsAreConverted)
{
    struct Case {
        const char* name;
        const char* args;
    };
    // The clips cover chroma at half width only, packed colour without separate planes, and
    // samples wider than eight bits. The width of 318 also is no multiple of four.
    const Case cases[] = {
        { "mjpeg422.avi", "-f lavfi -i testsrc=s=320x240:r=25:d=1 -c:v mjpeg -pix_fmt yuvj422p" },
        { "rgb.mkv", "-f lavfi -i testsrc=s=318x240:r=25:d=1 -c:v ffv1 -pix_fmt bgr0" },
        { "ten-bit.mkv", "-f lavfi -i testsrc=s=320x240:r=25:d=1 -c:v ffv1 -pix_fmt yuv420p10le" },
    };
    for (const auto& c : cases) {
        std::string media = testsupport::generatedMedia(c.name, c.args);
        ASSERT_FALSE(media.empty());
        display.formats.clear();
        display.draws.clear();
        ASSERT_TRUE(playToEnd(media)) << c.name;
        ASSERT_EQ(display.formats.size(), 1u) << c.name;
        // The test pattern carries no frame number, so pictures are counted and not identified: 20
        // of the 25 must arrive.
        EXPECT_GE(display.draws.size(), 20u) << c.name;
    }
}

TEST_F(Playback, ASecondPlaybackWaitsForTheFirstToEnd)
{
    std::string clip = counterClip(4);
    ASSERT_FALSE(clip.empty());
    start(clip);
    ASSERT_TRUE(waitFor([this] { return display.draws.size() >= 3; }));
    start(clip);
    ASSERT_TRUE(waitFor([this] { return count(ZvPlaylayStartedNotification) == 2; }));
    // The first playback's Stopped must come before the second one's Opened, so the two never
    // overlap for a listener. The second is still running at this point, which is why the list
    // ends with its Started.
    EXPECT_EQ(notifications,
        (std::vector<std::string> { ZvPlayOpenedNotification, ZvPlaylayStartedNotification,
            ZvPlaylayStoppedNotification, ZvPlayOpenedNotification, ZvPlaylayStartedNotification }));
    EXPECT_EQ(cmd_stop(), 0);
    ASSERT_TRUE(waitStopped());
}

} // namespace
