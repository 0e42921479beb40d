// Uploads that trickle in, as a client on the Wi-Fi sends them to hold the server's places:
// each upload is held to a least pace, an address keeps only a few under way, and a stalled
// one makes room for a newcomer, so that a normal client is served all along. Time moves on
// the toolkit's clock, stopped by the test.

#include "HttpTestServer.h"
#include "platform/foundation/Clock.h"

#include <linux/sockios.h>
#include <map>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace {

using namespace httptest;
using testsupport::readFile;
using testsupport::writeFile;

constexpr const char* kBoundary = "zvSlowBoundary";
// What an attacker announces: far more than it will ever send.
constexpr uint64_t kHugeBody = 10'000'000'000;

std::string partHead(const std::string& filename)
{
    return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename
        + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
}

std::string closingDelimiter()
{
    return std::string("\r\n--") + kBoundary + "--\r\n";
}

double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Whether the server has closed `fd` by now, without waiting.
bool closedByNow(int fd)
{
    pollfd ready { fd, POLLIN, 0 };
    return ::poll(&ready, 1, 0) > 0;
}

// Waits (at most 10 s) until the server's side has acknowledged all that was sent on `fd`, so
// that the clock moves on only once the bytes are there.
// Waits until the server's side has taken what was sent; false once the server has closed (what
// is sent after that is never taken).
bool waitUntilDelivered(int fd)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int unacknowledged = 0;
    while (
        ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 && std::chrono::steady_clock::now() < giveUp) {
        pollfd closed { fd, POLLRDHUP, 0 };
        if (::poll(&closed, 1, 0) > 0)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class HttpSlowUploadsTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        foundation::setClockManual(true);
    }
    void TearDown() override
    {
        closeAll();
        foundation::setClockManual(false);
        ServerFixture::TearDown();
    }

    // An upload from `from` that announces `bodySize` bytes and waits to hear whether the
    // server takes them: `status` is 100 when it does, else the status it answered with.
    int openUpload(const std::string& from, uint64_t bodySize, int* status)
    {
        *status = 0;
        const int fd = connectFrom(server.listeningPort(), from.c_str());
        if (fd < 0)
            return fd;
        fds_.push_back(fd);
        struct timeval timeout {
            10, 0
        };
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // Each small piece leaves at once, before the test moves the clock on.
        const int noDelay = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        sendAll(fd,
            std::string("POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                        "Content-Type: multipart/form-data; boundary=")
                + kBoundary + "\r\nContent-Length: " + std::to_string(bodySize) + "\r\nExpect: 100-continue\r\n\r\n");
        std::string answer;
        char buffer[1024];
        while (answer.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        *status = parseReply(answer).status;
        return fd;
    }
    void closeAll()
    {
        for (int fd : fds_)
            ::close(fd);
        fds_.clear();
    }

    std::vector<int> fds_;
};

TEST_F(HttpSlowUploadsTest, ANormalClientIsServedWhileSlowUploadsTakeEveryPlace)
{
    if (!testsupport::haveTool("curl"))
        GTEST_SKIP() << "curl is not installed";
    if (!testsupport::raiseDescriptorLimit(4096))
        GTEST_SKIP() << "this process may not open 4096 descriptors";
    const HttpLimits limits;
    const std::string normal = patternBytes(300000, 5);
    writeFile(work / "normal.bin", normal);
    // As many uploads as the server has places, each announcing ten gigabytes and sending one
    // byte; the first also sends a burst, which makes it the fastest of them.
    const struct {
        const char* name;
        size_t addresses;
    } cases[] = {
        { "from 8 addresses", 8 },
        { "from 128 addresses", 128 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartWith(limits);
        std::map<std::string, size_t> taken;
        int fastest = -1;
        for (size_t i = 0; i < limits.maxConnections; ++i) {
            const std::string from = "127.0.3." + std::to_string(1 + i % c.addresses);
            int status = 0;
            const int fd = openUpload(from, kHugeBody, &status);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(status == 100 || status == 503) << status;
            if (status != 100)
                continue;
            ++taken[from];
            sendAll(fd, partHead("slow.bin") + (fastest < 0 ? patternBytes(100000) : "x"));
            if (fastest < 0)
                fastest = fd;
        }
        for (const auto& [from, uploads] : taken)
            EXPECT_LE(uploads, limits.maxUploadsPerAddress) << from;
        // The attack goes quiet long enough for its uploads to count as stalled, not long
        // enough for any to run out of time.
        foundation::advanceClock(2 * seconds(limits.uploadStall));

        std::string output;
        EXPECT_EQ(
            shell("curl -sS --max-time 20 -o reply.html -w '%{http_code}' -F file=@normal.bin " + url("/upload.html"),
                &output),
            0)
            << output;
        EXPECT_EQ(output, "200");
        EXPECT_TRUE(fs::exists(media + "/normal.bin") && readFile(media + "/normal.bin") == normal);
        EXPECT_EQ(get("/").status, 200) << "a page during the attack";
        EXPECT_FALSE(closedByNow(fastest)) << "the fastest upload made room";
        fs::remove(media + "/normal.bin");
        closeAll();
    }
}

TEST_F(HttpSlowUploadsTest, AnUploadMayTakeLongerTheMoreItHasSent)
{
    HttpLimits limits;
    limits.minUploadRate = 256;
    limits.uploadGrace = std::chrono::seconds(10);
    restartWith(limits);
    // Bytes sent at each second of a phase.
    struct Phase {
        size_t bytesPerSecond;
        int seconds;
    };
    const struct {
        const char* name;
        std::vector<Phase> phases;
        bool completes;
    } cases[] = {
        { "steadily above the least pace", { { 512, 120 } }, true },
        { "a burst, then a trickle that the burst has paid for", { { 20000, 1 }, { 1, 60 } }, true },
        { "steadily below the least pace", { { 64, 120 } }, false },
        { "a trickle from the start", { { 1, 60 } }, false },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string filename = "paced-" + std::to_string(++index) + ".bin";
        size_t size = 0;
        for (const Phase& phase : c.phases)
            size += phase.bytesPerSecond * static_cast<size_t>(phase.seconds);
        const std::string content = patternBytes(size, static_cast<unsigned>(index));
        int status = 0;
        const int fd = openUpload("127.0.0.1", partHead(filename).size() + size + closingDelimiter().size(), &status);
        ASSERT_EQ(status, 100);
        ASSERT_TRUE(sendAll(fd, partHead(filename)));
        size_t at = 0;
        bool open = true;
        for (const Phase& phase : c.phases) {
            for (int second = 0; open && second < phase.seconds; ++second) {
                ::send(fd, content.data() + at, phase.bytesPerSecond, MSG_NOSIGNAL);
                // Once the server has given up, nothing more is sent.
                open = waitUntilDelivered(fd);
                at += phase.bytesPerSecond;
                foundation::advanceClock(1);
            }
        }
        if (c.completes) {
            ASSERT_TRUE(sendAll(fd, closingDelimiter()));
            std::string data;
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                data.append(buffer, static_cast<size_t>(n));
            EXPECT_EQ(parseReply(data).status, 200) << data;
            EXPECT_TRUE(fs::exists(media + "/" + filename) && readFile(media + "/" + filename) == content);
        } else {
            EXPECT_TRUE(serverCloses(fd));
            EXPECT_TRUE(waitForLog("Upload of " + media + "/" + filename + " failed")) << logText();
            EXPECT_FALSE(fs::exists(media + "/" + filename));
        }
    }
}

} // namespace
