// Clients that leave the FTP server waiting: a logged-in session that sends nothing, a data port
// nobody connects to, a transfer that stops moving. Each is ended in time and leaves no file
// open; a transfer that keeps moving is never cut off. Time moves on the toolkit's clock,
// stopped by the test.

#include "FtpTestServer.h"

#include "platform/foundation/Clock.h"

#include <filesystem>
#include <poll.h>

namespace {

using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

constexpr const char* kDataTimedOut = "426 Data connection timed out; transfer aborted.";
constexpr const char* kNoDataConnection = "425 Can't open data connection.";

double secondsOf(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

class FtpDeadlineTest : public ServerFixture {
protected:
    void SetUp() override
    {
        // Stopped before the server starts, so that its first deadlines already follow it.
        foundation::setClockManual(true);
        ServerFixture::SetUp();
    }
    void TearDown() override
    {
        ServerFixture::TearDown();
        foundation::setClockManual(false);
    }
    const FtpLimits& limits() const { return server->limits(); }
    // Files of the media folder this process (the server) holds open, unnamed uploads included.
    int openFilesInMedia() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const fs::path target = fs::read_symlink(entry.path(), error);
            count += !error && target.string().rfind(media() + "/", 0) == 0;
        }
        return count;
    }
    // Moves the clock on by `step` until the client has a reply to read: the server may still
    // be moving data when the clock is moved, which sets its deadline back.
    static std::string replyOnceStalled(Client& client, double step)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            foundation::advanceClock(step);
            struct pollfd ready {
                client.socket().fd(), POLLIN, 0
            };
            if (::poll(&ready, 1, 100) > 0)
                return client.readReply();
        }
        return "";
    }
};

TEST_F(FtpDeadlineTest, AnIdleSessionIsClosedAndCommandsKeepItOpen)
{
    Client client = loggedInClient();
    const double idle = secondsOf(limits().idleTimeout);
    for (int i = 0; i < 3; ++i) {
        foundation::advanceClock(idle - 1);
        EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.") << "after " << i + 1 << " quiet spells";
    }
    foundation::advanceClock(idle + 1);
    EXPECT_EQ(client.readReply(), "421 Timeout.");
    EXPECT_EQ(client.readLine(), "") << "the connection stays open";
}

TEST_F(FtpDeadlineTest, ADataPortNobodyConnectsToIsGivenUpWithItsFile)
{
    writeFile(media("down.bin"), std::string(1000, 'd'));
    const struct {
        const char* mode;
        const char* transfer;
        const char* opening;
    } cases[] = {
        { "PASV", "STOR up.bin", "150 Opening BINARY mode data connection for 'up.bin'." },
        { "EPSV", "RETR down.bin", "150 Opening BINARY mode data connection for 'down.bin'." },
    };
    const double connectLimit = secondsOf(limits().dataConnectTimeout);
    Client client = loggedInClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transfer);
        const std::string offer = client.command(c.mode);
        ASSERT_EQ(offer.substr(0, 4), std::string(c.mode) == "PASV" ? "227 " : "229 ") << offer;
        ASSERT_EQ(client.command(c.transfer), c.opening);
        EXPECT_EQ(openFilesInMedia(), 1);
        foundation::advanceClock(connectLimit - 1);
        EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.") << "given up too early";
        foundation::advanceClock(2);
        EXPECT_EQ(client.readReply(), kNoDataConnection);
        EXPECT_EQ(openFilesInMedia(), 0);
        EXPECT_FALSE(fs::exists(media("up.bin")));
        EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
    }
}

TEST_F(FtpDeadlineTest, ATransferThatStopsMovingIsAbortedAndTheSessionGoesOn)
{
    writeFile(media("big.bin"), std::string(32 << 20, 'b'));
    const struct {
        const char* name;
        const char* command;
        bool upload;
    } cases[] = {
        { "an upload whose sender goes silent", "STOR part.bin", true },
        { "a download nobody reads", "RETR big.bin", false },
    };
    Client client = loggedInClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Socket data = client.passive();
        ASSERT_TRUE(data.valid());
        client.send(c.command);
        ASSERT_EQ(client.readReply().substr(0, 4), "150 ");
        if (c.upload)
            data.sendAll(std::string(100000, 'u'));
        EXPECT_EQ(replyOnceStalled(client, secondsOf(limits().dataTimeout) / 2), kDataTimedOut);
        EXPECT_EQ(openFilesInMedia(), 0);
        EXPECT_FALSE(fs::exists(media("part.bin")));
        EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
    }
}

TEST_F(FtpDeadlineTest, AnUploadThatKeepsMovingOutlastsEveryTimeout)
{
    Client client = loggedInClient();
    Socket data = client.passive();
    ASSERT_TRUE(data.valid());
    ASSERT_EQ(client.command("STOR slow.bin"), "150 Opening BINARY mode data connection for 'slow.bin'.");
    // Each piece comes a third of the data timeout after the last; in all far longer than the
    // session's idle timeout passes without a command.
    const double gap = secondsOf(limits().dataTimeout) / 3;
    std::string sent;
    for (int piece = 0; gap * piece < 2 * secondsOf(limits().idleTimeout); ++piece) {
        const std::string bytes(1000, static_cast<char>('a' + piece % 26));
        data.sendAll(bytes);
        sent += bytes;
        foundation::advanceClock(gap);
    }
    data.close();
    EXPECT_EQ(client.readReply(), "226 Transfer complete.");
    EXPECT_TRUE(readFile(media("slow.bin")) == sent);
    // The session's idle time counts from the end of the transfer.
    foundation::advanceClock(secondsOf(limits().idleTimeout) - 1);
    EXPECT_EQ(client.command("NOOP"), "200 NOOP command successful.");
}

} // namespace
