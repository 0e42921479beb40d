// A folder page of twenty thousand entries: sent whole and alike to fast, slow and HTTP/1.0
// readers, and a reader that stops reading is cut off once the idle limit passes. Time moves on
// the toolkit's clock, stopped by the test.

#include "HttpTestServer.h"
#include "platform/foundation/Clock.h"
#include "tests/network/LargeFolder.h"

#include <cstring>
#include <fstream>

namespace {

using namespace httptest;

constexpr const char* kPagePath = "/Media/big/";
// The client's receive buffer, kept small so that most of what is under way sits in the server's.
constexpr int kReceiveBuffer = 16 * 1024;
// Margin over the kernel's buffers for what one write of the server may add.
constexpr size_t kBufferSlack = 256 * 1024;

// The most a socket may queue for sending, from the kernel's autotuning ceiling.
size_t sendBufferCeiling()
{
    std::ifstream file("/proc/sys/net/ipv4/tcp_wmem");
    size_t least = 0, initial = 0, most = 0;
    file >> least >> initial >> most;
    return most;
}

class HttpLargeFolderTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        fs::create_directories(media + "/big");
        ASSERT_TRUE(testsupport::fillLargeFolder(media + "/big"));
    }
    void TearDown() override
    {
        foundation::setClockManual(false);
        ServerFixture::TearDown();
    }
    std::string request(const char* version = "HTTP/1.1") const
    {
        return std::string("GET ") + kPagePath + " " + version + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    }
    double idleSeconds() const { return std::chrono::duration<double>(server.limits().idleTimeout).count(); }
    // Waits up to `milliseconds` for the log to hold `text`.
    bool logShowsWithin(const std::string& text, int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 5) {
            if (logText().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return logText().find(text) != std::string::npos;
    }
};

TEST_F(HttpLargeFolderTest, FastSlowAndOldReadersGetTheSamePageWhole)
{
    foundation::setClockManual(true);
    const Reply fast = exchange(server.listeningPort(), request());
    ASSERT_EQ(fast.status, 200) << fast.headers;
    EXPECT_NE(fast.headers.find("Transfer-Encoding: chunked"), std::string::npos) << fast.headers;
    EXPECT_EQ(count(fast.body, "<tr>"), testsupport::kLargeFolderEntries + 1); // and the parent row
    EXPECT_EQ(fast.body.substr(fast.body.size() - 14), "</body></html>");

    // HTTP/1.0 has no chunks: the page ends with the connection.
    const Reply old = exchange(server.listeningPort(), request("HTTP/1.0"));
    ASSERT_EQ(old.status, 200) << old.headers;
    EXPECT_EQ(old.headers.find("Transfer-Encoding"), std::string::npos) << old.headers;
    EXPECT_EQ(old.headers.find("Content-Length"), std::string::npos) << old.headers;
    EXPECT_TRUE(old.body == fast.body) << "HTTP/1.0 page differs";

    // A slow reader moves the clock on for every byte it takes, slowly enough that less than the
    // idle limit passes while everything the kernel can hold for it drains; over the whole page
    // far more than the limit passes.
    int fd = connectLoopback(server.listeningPort(), kReceiveBuffer);
    ASSERT_GE(fd, 0);
    int receiveBuffer = 0;
    socklen_t length = sizeof receiveBuffer;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, &length);
    const double buffered
        = static_cast<double>(sendBufferCeiling() + static_cast<size_t>(receiveBuffer) + kBufferSlack);
    const double secondsPerByte = 0.9 * idleSeconds() / buffered;
    ASSERT_GT(static_cast<double>(fast.body.size()) * secondsPerByte, 1.5 * idleSeconds())
        << "the kernel buffers more than the page: the reader would not be slow";
    ASSERT_TRUE(sendAll(fd, request()));
    std::string data;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
        foundation::advanceClock(static_cast<double>(n) * secondsPerByte);
    }
    ::close(fd);
    const Reply slow = parseReply(data);
    ASSERT_EQ(slow.status, 200) << slow.headers;
    EXPECT_EQ(slow.body.size(), fast.body.size());
    EXPECT_TRUE(slow.body == fast.body) << "the slow reader's page differs";
    EXPECT_EQ(logText().find("stopped reading"), std::string::npos) << logText();
}

TEST_F(HttpLargeFolderTest, AReaderThatStopsReadingIsCutOffAfterTheIdleLimit)
{
    foundation::setClockManual(true);
    int fd = connectLoopback(server.listeningPort(), kReceiveBuffer);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, request()));
    // The server fills what the kernel holds and then waits; half the limit at a time, until
    // it gives up on the reader.
    bool cut = false;
    for (int step = 0; step < 200 && !cut; ++step) {
        foundation::advanceClock(idleSeconds() / 2);
        cut = logShowsWithin("stopped reading", 100);
    }
    EXPECT_TRUE(cut) << logText();

    std::string data;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        data.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    EXPECT_TRUE(n == 0 || errno == ECONNRESET) << std::strerror(errno);
    const Reply reply = parseReply(data);
    ASSERT_EQ(reply.status, 200) << reply.headers;
    EXPECT_NE(reply.body.find("<unterminated>"), std::string::npos) << "the reader was not cut off";
    EXPECT_LT(count(reply.body, "<tr>"), testsupport::kLargeFolderEntries);

    // The server still serves others.
    EXPECT_EQ(get("/Media/").status, 200);
}

} // namespace
