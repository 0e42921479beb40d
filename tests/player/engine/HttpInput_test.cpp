/*
 * Plays clips from a small HTTP server, a Python script run as a child process, and checks how
 * network playbacks end and for what reason. The fixture starts the server on a temporary folder.
 * Tests put clips there, build a URL whose path can also tell the server to break off or stall
 * after a number of bytes, start the engine and wait for its Stopped. They then compare the drawn
 * pictures, the recorded failures, the captured output and the server's request log. The engine's
 * open limit is global state, so the fixture restores it after each test.
 */
#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"
#include "tests/support/EngineClock.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

using namespace enginetest;

namespace {

class HttpInput : public EngineTest {
protected:
    // Without python3 this returns before the base set-up has run. GoogleTest still calls TearDown
    // after a skip, so TearDown has to cope with a fixture that has no controller and no server.
    void SetUp() override
    {
        if (!testsupport::haveTool("python3"))
            GTEST_SKIP() << "python3 is not installed";
        EngineTest::SetUp();
        served = *home / "www";
        std::filesystem::create_directories(served);
        requests = *home / "requests.log";
        std::string script = testsupport::sourceDir() + "/tests/peers/http/serve.py";
        server = std::make_unique<testsupport::PeerProcess>(
            std::vector<std::string> { "python3", script, served, "0", requests });
        // The script was asked for port 0, so the port in use is known only from its first line of
        // output. Text that is no number gives 0, which the check below refuses.
        port = std::atoi(server->readLine().c_str());
        ASSERT_GT(port, 0) << "the HTTP server did not start";
    }
    void TearDown() override
    {
        server.reset();
        if (controller)
            EngineTest::TearDown();
        // The settings outlive the fixture, and one test raises this limit to an hour. The old
        // value was taken when the fixture was constructed, so it is also right after a skipped
        // set-up.
        engine_settings.network_open_limit_us = savedLimit;
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // `clip` in the served folder as `name`: copied, or made a transport stream when `name` ends
    // in ".ts". Its path.
    std::string serve(const std::string& clip, const std::string& name)
    {
        // Both ways keep the encoded pictures: the transport stream is remuxed with -c copy, so
        // the painted frame numbers survive. A plain copy throws if the name is already taken, so
        // a test needs a new name for each clip.
        std::string path = served + "/" + name;
        EXPECT_FALSE(clip.empty());
        if (name.ends_with(".ts"))
            EXPECT_EQ(
                testsupport::run("ffmpeg -nostdin -loglevel error -i '" + clip + "' -c copy '" + path + "' 2>&1"), 0);
        else
            std::filesystem::copy_file(clip, path);
        return path;
    }
    // Where each video packet of `path` starts in the file.
    static std::vector<long long> videoPacketStarts(const std::string& path)
    {
        std::string listed;
        EXPECT_EQ(
            testsupport::run(
                "ffprobe -v error -select_streams v -show_entries packet=pos -of csv=p=0 '" + path + "'", &listed),
            0);
        // The offsets come in the order the packets are read, which is decoding order. Cutting the
        // file at element n therefore leaves the n video packets before it, counted from zero.
        std::vector<long long> starts;
        std::istringstream lines(listed);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                starts.push_back(std::stoll(line));
        return starts;
    }
    // Whether the running playback's input has failed.
    static bool inputFailed()
    {
        // The lock is held over both reads, the pointer and the flag behind it, because the
        // engine's threads work on the same state. With no playback running the answer is false.
        std::lock_guard lock(player_lock());
        VideoState* is = current_video_state;
        return is && is->input_failed;
    }

    std::string served;
    std::string requests;
    int port = -1;
    std::unique_ptr<testsupport::PeerProcess> server;
    int64_t savedLimit = engine_settings.network_open_limit_us;
};

TEST_F(HttpInput, HlsPlaysToItsEndWithoutTheQueryInAnyLog)
{
    std::string clip = silentCounterClip(4);
    ASSERT_FALSE(clip.empty());
    ASSERT_EQ(testsupport::run("ffmpeg -nostdin -loglevel error -i '" + clip
                  + "' -c copy -f hls -hls_time 1 -hls_list_size 0 -hls_segment_filename '" + served + "/seg%d.ts' '"
                  + served + "/stream.m3u8' 2>&1"),
        0);
    CapturedOutput output(*home / "output.log");
    // The result is kept and asserted after text() has ended the capture, so that a failure
    // message reaches the console and not the captured file.
    bool ended = playToEnd(url("/stream.m3u8?token=s3cr3t"), 0, 30);
    std::string logged = output.text();
    ASSERT_TRUE(ended);
    EXPECT_EQ(notifications,
        (std::vector<std::string> {
            ZvPlayOpenedNotification, ZvPlaylayStartedNotification, ZvPlaylayStoppedNotification }));
    std::vector<int> shown = frames();
    // The clip has 4 x 25 = 100 pictures, numbered 0 to 99. Late pictures may be dropped, so half
    // of them are enough, but the last one drawn must come from the clip's final pictures.
    ASSERT_GE(shown.size(), 50u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.back(), 95);
    // An empty log would also lack the token, so the next check means something only once this one
    // has shown that the address was logged.
    EXPECT_NE(logged.find("127.0.0.1"), std::string::npos) << "nothing was logged: " << logged;
    EXPECT_EQ(logged.find("s3cr3t"), std::string::npos) << logged;
    // The server must still receive the whole query, and the request for seg3, the last of the
    // four one-second segments numbered from 0.
    std::string log = testsupport::readFile(requests);
    EXPECT_NE(log.find("/stream.m3u8?token=s3cr3t\tQuickTime"), std::string::npos) << log;
    EXPECT_NE(log.find("/seg3.ts\t"), std::string::npos) << log;
}

TEST_F(HttpInput, AStreamThatBreaksOffEndsThePlaybackWithTheReason)
{
    std::string path = serve(silentCounterClip(4), "clip.ts");
    // The number in the /drop/ path is how many bytes the server sends before it breaks off. Half
    // the file leaves enough for ten pictures but not for the last ones.
    std::string half = std::to_string(std::filesystem::file_size(path) / 2);
    ASSERT_TRUE(playToEnd(url("/drop/" + half + "/clip.ts"), 0, 30)) << "a broken stream must not hang";
    EXPECT_EQ(count(ZvPlaylayStartedNotification), 1);
    std::vector<int> shown = frames();
    ASSERT_GE(shown.size(), 10u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown.back(), 95);
    EXPECT_EQ(failures, std::vector<PlaybackFailure> { PlaybackFailure::connectionLost });
}

TEST_F(HttpInput, OutsideUrlsReachOnlyNetworkProtocols)
{
    // An HLS list from outside that names a local file must not open it.
    std::string secret = *home / "secret.ts";
    std::filesystem::copy_file(silentCounterClip(4), secret);
    testsupport::writeFile(served + "/local.m3u8",
        "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\nfile://" + secret + "\n#EXT-X-ENDLIST\n");
    // The named file is a playable clip, so opening it would put pictures into the display. The
    // empty list of draws is what proves that it stayed closed.
    ASSERT_TRUE(playToEnd(url("/local.m3u8"), 0, 20));
    EXPECT_TRUE(display.draws.empty());
}

TEST_F(HttpInput, AMovieWithItsIndexAtTheEndOnAServerWithoutRangesEndsWithTheReason)
{
    // Only the engine's own finding can end these playbacks within the test.
    engine_settings.network_open_limit_us = int64_t(3600) * 1000000;
    std::string clip = counterClip(4); // the index after the pictures, as ffmpeg writes an mp4
    // The same pictures with the index moved to the front are the control: they show that this
    // server can deliver a playable mp4, so the failures below come from the index's place.
    serve(testsupport::generatedMedia("counter4-faststart.mp4", "-i '" + clip + "' -c copy -movflags +faststart"),
        "start.mp4");
    start(url("/start.mp4"));
    ASSERT_TRUE(waitFor([&] { return !display.draws.empty(); })) << "an index at the start plays";
    player_request_quit();
    ASSERT_TRUE(waitStopped());

    // The large ones exceed what the demuxer keeps of the input's start, so that it has to ask
    // the server for the pictures again.
    const size_t large = 6'000'000;
    // Random luma hardly shrinks under lossless coding: 320 x 240 x 100 pictures is about 7.7
    // million bytes, which leaves room above the 6,000,000 the large cases must reach.
    const std::string noise = "-f lavfi -i \"nullsrc=s=320x240:r=25:d=4,geq=lum='random(1)*255':cb=128:cr=128\"";
    const std::string lossless = " -c:v libx264 -preset ultrafast -qp 0";
    struct Case {
        const char* what;
        std::string name;
        std::string clip;
        size_t minimumSize;
    };
    const Case cases[] = {
        { "small", "small.mp4", clip, 0 },
        { "large, pictures and sound", "sound.mp4",
            testsupport::generatedMedia(
                "noise4.mp4", noise + " -f lavfi -i \"sine=r=44100:d=4\"" + lossless + " -c:a aac -shortest"),
            large },
        { "large, pictures only", "pictures.mp4", testsupport::generatedMedia("noise4-video.mp4", noise + lossless),
            large },
    };
    for (const Case& c : cases) {
        // A generated clip that came out too small would fit into what the demuxer keeps and pass
        // without testing the second request, so its size is checked first.
        ASSERT_GE(std::filesystem::file_size(serve(c.clip, c.name)), c.minimumSize) << c.what;
        display.draws.clear();
        failures.clear();
        CapturedOutput output(*home / "output.log");
        ASSERT_TRUE(playToEnd(url("/" + c.name), 0, 60)) << c.what << ": the server cannot send what it needs first";
        std::string log = output.text();
        EXPECT_EQ(failures, std::vector<PlaybackFailure> { PlaybackFailure::unreadable }) << c.what;
        EXPECT_TRUE(display.draws.empty()) << c.what;
        // Ending for want of an answer would mean that the time limit had stopped the playback
        // instead of the engine's finding about the index.
        EXPECT_EQ(log.find("no answer from the server"), std::string::npos) << c.what << ": " << log;
    }
}

TEST_F(HttpInput, TheTimeLimitLastsUntilTheFirstPicture)
{
    // The first picture of a clip with reordered pictures comes out of the decoder only after
    // later ones: a server that stops after the first lets the input open but shows nothing.
    std::string clip = testsupport::generatedMedia("reordered-video.mp4",
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v libx264 -bf 3 -g 25 -pix_fmt yuv420p "
        "-movflags +faststart");
    std::vector<long long> packets = videoPacketStarts(serve(clip, "reordered.mp4"));
    ASSERT_GT(packets.size(), 1u);

    testsupport::EngineClock clock;
    CapturedOutput output(*home / "output.log");
    // The server stalls where the second video packet starts, so the index and the first packet
    // arrive and nothing after them.
    start(url("/stall/" + std::to_string(packets[1]) + "/reordered.mp4"));
    ASSERT_TRUE(waitFor([&] { return started(); }, 30)) << "the input opens";
    // The limit runs out only after Started was seen. A limit that was lifted as soon as the input
    // opened would leave this playback waiting.
    clock.advance(engine_settings.network_open_limit_us);
    ASSERT_TRUE(waitStopped(60)) << "the limit ends a playback that shows nothing";
    std::string log = output.text();
    EXPECT_TRUE(display.draws.empty());
    EXPECT_EQ(failures, std::vector<PlaybackFailure> { PlaybackFailure::noAnswer });
    EXPECT_NE(log.find("no answer from the server within 15 s"), std::string::npos) << log;
}

TEST_F(HttpInput, AfterTheStreamBrokeOffASeekEndsThePlaybackWithTheReasonAndAStopDoesNot)
{
    // The stream breaks off after its first four pictures, within what the engine reads ahead
    // of the first one.
    std::vector<long long> packets = videoPacketStarts(serve(silentCounterClip(4), "clip.ts"));
    // Element 4 is the start of the fifth packet, so the list needs at least five entries. The
    // four pictures sent last 0.16 s, and the seek by 2 s goes well past them.
    ASSERT_GT(packets.size(), 4u);
    struct Case {
        const char* what;
        void (*act)();
        PlaybackFailure failure;
    };
    const Case cases[] = {
        { "a seek", [] { player_command(PLAYER_CMD_SEEK_BY, 2); }, PlaybackFailure::connectionLost },
        { "the user's stop", [] { player_request_quit(); }, PlaybackFailure::none },
    };
    // The playback stands at its first picture until the test acts.
    testsupport::EngineClock clock;
    for (const Case& c : cases) {
        display.draws.clear();
        failures.clear();
        start(url("/drop/" + std::to_string(packets[4]) + "/clip.ts"));
        // Both conditions matter: the picture shows that the playback stands, and the failed input
        // shows that the break was noticed before the seek or the stop is sent.
        ASSERT_TRUE(waitFor([&] { return !display.draws.empty() && inputFailed(); }, 30)) << c.what;
        c.act();
        ASSERT_TRUE(waitStopped(30)) << c.what << " must not leave the picture standing";
        EXPECT_EQ(failures, std::vector<PlaybackFailure> { c.failure }) << c.what;
    }
}

} // namespace
