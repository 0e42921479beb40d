#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/PlayerCommands.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace enginetest;

namespace {

class HttpInput : public EngineTest {
protected:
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
        port = std::atoi(server->readLine().c_str());
        ASSERT_GT(port, 0) << "the HTTP server did not start";
    }
    void TearDown() override
    {
        server.reset();
        if (controller)
            EngineTest::TearDown();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    std::string served;
    std::string requests;
    int port = -1;
    std::unique_ptr<testsupport::PeerProcess> server;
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
    bool ended = playToEnd(url("/stream.m3u8?token=s3cr3t"), 0, 30);
    std::string logged = output.text();
    ASSERT_TRUE(ended);
    EXPECT_EQ(notifications,
        (std::vector<std::string> {
            ZvPlayOpenedNotification, ZvPlaylayStartedNotification, ZvPlaylayStoppedNotification }));
    std::vector<int> shown = frames();
    ASSERT_GE(shown.size(), 50u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.back(), 95);
    EXPECT_NE(logged.find("127.0.0.1"), std::string::npos) << "nothing was logged: " << logged;
    EXPECT_EQ(logged.find("s3cr3t"), std::string::npos) << logged;
    std::string log = testsupport::readFile(requests);
    EXPECT_NE(log.find("/stream.m3u8?token=s3cr3t\tQuickTime"), std::string::npos) << log;
    EXPECT_NE(log.find("/seg3.ts\t"), std::string::npos) << log;
}

TEST_F(HttpInput, AStreamThatBreaksOffEndsThePlayback)
{
    std::string clip = silentCounterClip(4);
    ASSERT_FALSE(clip.empty());
    ASSERT_EQ(testsupport::run(
                  "ffmpeg -nostdin -loglevel error -i '" + clip + "' -c copy -f mpegts '" + served + "/clip.ts' 2>&1"),
        0);
    ASSERT_TRUE(playToEnd(url("/drop/clip.ts"), 0, 30)) << "a broken stream must not hang";
    EXPECT_EQ(count(ZvPlaylayStartedNotification), 1);
    std::vector<int> shown = frames();
    ASSERT_GE(shown.size(), 10u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown.back(), 95);
}

TEST_F(HttpInput, OutsideUrlsReachOnlyNetworkProtocols)
{
    // An HLS list from outside that names a local file must not open it.
    std::string secret = *home / "secret.ts";
    std::filesystem::copy_file(silentCounterClip(4), secret);
    testsupport::writeFile(served + "/local.m3u8",
        "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\nfile://" + secret + "\n#EXT-X-ENDLIST\n");
    ASSERT_TRUE(playToEnd(url("/local.m3u8"), 0, 20));
    EXPECT_TRUE(display.draws.empty());
}

} // namespace
