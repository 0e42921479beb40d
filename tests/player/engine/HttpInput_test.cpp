#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/PlayerCommands.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

namespace {

bool accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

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
        port = testsupport::freeLoopbackPort();
        std::string script = testsupport::sourceDir() + "/tests/peers/http/serve.py";
        server = fork();
        if (server == 0) {
            execlp("python3", "python3", script.c_str(), served.c_str(), std::to_string(port).c_str(), requests.c_str(),
                nullptr);
            _exit(127);
        }
        if (server < 0 || !waitFor([this] { return accepts(port); }, 5))
            GTEST_SKIP() << "the HTTP server did not start on port " << port;
    }
    void TearDown() override
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        if (controller)
            EngineTest::TearDown();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    std::string served;
    std::string requests;
    int port = -1;
    pid_t server = -1;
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
