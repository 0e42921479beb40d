#include "tests/peers/smb/SmbDaemon.h"
#include "tests/player/engine/EngineTestSupport.h"

#include "player/engine/CustomInput.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/SmbClientContext.h"

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
}

using namespace enginetest;

namespace {

// smbd on loopback for the whole suite, with the client context set up as the share browser does.
struct SmbPeer {
    smbpeer::SmbDaemon daemon;
    std::string skipReason;
    std::string failure;
    std::string clip;

    void start()
    {
        switch (daemon.start()) {
        case smbpeer::SmbDaemon::State::cannotRunHere:
            skipReason = daemon.reason();
            return;
        case smbpeer::SmbDaemon::State::failed:
            failure = "smbd could not start: " + daemon.reason();
            return;
        case smbpeer::SmbDaemon::State::running:
            break;
        }
        // Without audio no picture is dropped to keep up, so every one must arrive.
        clip = silentCounterClip(2);
        std::string served = daemon.folder() + "/private/clip.mp4";
        std::filesystem::copy_file(clip, served);
        if (chown(served.c_str(), 4242, 4242) != 0)
            failure = "cannot hand the clip to the share's user";
    }

    void stop() { daemon.stop(); }

    std::string url(const std::string& path) const { return "smb://" + daemon.host() + "/" + path; }
};

SmbPeer peer;

class SmbInput : public EngineTest {
protected:
    static void SetUpTestSuite()
    {
        peer.start();
        if (peer.skipReason.empty() && peer.failure.empty()) {
            smb_set_server_credentials("127.0.0.1", "smbtest", "Secret123");
            if (smb_context_init() != 0)
                peer.failure = "the SMB client library could not be initialised";
        }
    }
    static void TearDownTestSuite() { peer.stop(); }

    void SetUp() override
    {
        if (!peer.skipReason.empty())
            GTEST_SKIP() << peer.skipReason;
        ASSERT_EQ(peer.failure, "");
        EngineTest::SetUp();
    }
};

TEST_F(SmbInput, PlaysAFileFromTheShareToItsEnd)
{
    ASSERT_TRUE(playToEnd(peer.url("private/clip.mp4"), 0, 30));
    EXPECT_EQ(notifications,
        (std::vector<std::string> {
            ZvPlayOpenedNotification, ZvPlaylayStartedNotification, ZvPlaylayStoppedNotification }));
    std::vector<int> shown = frames();
    ASSERT_GE(shown.size(), 45u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 49) << "the last pictures of the file were lost";
}

TEST_F(SmbInput, MissingFileOrShareStopsCleanly)
{
    for (const char* path : { "private/none.mp4", "noshare/clip.mp4" }) {
        notifications.clear();
        ASSERT_TRUE(playToEnd(peer.url(path))) << path;
        EXPECT_EQ(notifications, (std::vector<std::string> { ZvPlayOpenedNotification, ZvPlaylayStoppedNotification }))
            << path;
    }
}

// A server that accepts and never answers holds neither a stop nor the opening: the client
// library's call is left to end on its own.
TEST_F(SmbInput, AServerThatNeverAnswersCanBeStoppedAndTimesOut)
{
    auto silent = std::make_unique<testsupport::SilentListener>();
    ASSERT_GT(silent->port(), 0);
    const std::string url = "smb://127.0.0.1:" + std::to_string(silent->port()) + "/private/clip.mp4";
    const int64_t savedLimit = engine_settings.network_open_limit_us;

    engine_settings.network_open_limit_us = int64_t(3600) * 1000000;
    start(url);
    ASSERT_TRUE(waitFor([&] { return silent->accepted() > 0; }));
    player_request_quit();
    EXPECT_TRUE(waitStopped(60)) << "the stop did not end the opening";

    engine_settings.network_open_limit_us = 300000;
    notifications.clear();
    CapturedOutput output(*home / "output.log");
    EXPECT_TRUE(playToEnd(url, 0, 60));
    std::string log = output.text();
    engine_settings.network_open_limit_us = savedLimit;
    // Once the server hangs up, the calls the engine walked away from end and free the client.
    silent.reset();
    (void)smb_context_lock();
    EXPECT_EQ(notifications, (std::vector<std::string> { ZvPlayOpenedNotification, ZvPlaylayStoppedNotification }));
    EXPECT_NE(log.find("no answer from the server within 1 s"), std::string::npos) << log;
}

TEST_F(SmbInput, SizeSeeksAndEndOfFile)
{
    std::string expected = testsupport::readFile(peer.clip);
    AVIOContext* io = nullptr;
    ASSERT_EQ(custom_input_open(peer.url("private/clip.mp4").c_str(), &io), 0);
    EXPECT_EQ(avio_size(io), int64_t(expected.size()));
    // The input's own seek, as the library calls it: whence is honoured, the size asked without moving.
    const int64_t size = int64_t(expected.size());
    struct Case {
        int64_t offset;
        int whence;
        int64_t position;
    };
    const Case cases[] = {
        { 200, SEEK_SET, 200 },
        { -100, SEEK_CUR, 100 },
        { 0, AVSEEK_SIZE, size },
        { 8, SEEK_CUR, 108 }, // the size request left the position alone
        { -10, SEEK_END, size - 10 },
        { 0, SEEK_SET, 0 },
    };
    for (const auto& c : cases) {
        ASSERT_EQ(io->seek(io->opaque, c.offset, c.whence), c.position) << c.offset << " " << c.whence;
        if (c.whence == AVSEEK_SIZE)
            continue;
        unsigned char buffer[8] = {};
        int n = io->read_packet(io->opaque, buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        EXPECT_EQ(
            std::string(reinterpret_cast<char*>(buffer), size_t(n)), expected.substr(size_t(c.position), size_t(n)));
        ASSERT_EQ(io->seek(io->opaque, c.position, SEEK_SET), c.position);
    }
    // Reading on to the end gives every byte, then the end of file (not an error).
    avio_seek(io, 0, SEEK_SET);
    std::string all;
    unsigned char chunk[4096];
    int n;
    while ((n = avio_read(io, chunk, sizeof chunk)) > 0)
        all.append(reinterpret_cast<char*>(chunk), size_t(n));
    EXPECT_EQ(n, AVERROR_EOF);
    EXPECT_EQ(all, expected);
    EXPECT_EQ(io->error, 0);
    custom_input_close(&io);
    EXPECT_EQ(io, nullptr);
}

} // namespace
