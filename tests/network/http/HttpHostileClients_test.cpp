// Hostile clients on the Wi-Fi against the upload server: request heads without end, slow and
// idle connections by the thousand, overlapping ranges, and pages of other sites that post or
// read through the user's browser. Each case holds while a normal client keeps being served.

#include "HttpTestServer.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using namespace httptest;
using testsupport::readFile;
using testsupport::writeFile;

// Test fixture that talks to the server in raw bytes, so a test can send heads that curl or a
// browser would never produce. The helpers take header text as it stands and check nothing.
class HttpHostileTest : public ServerFixture {
protected:
    // Returns the value of the first header with this name, or an empty string when it is absent,
    // so callers expect "" to mean that no such header was sent. The match is case-sensitive.
    std::string header(const Reply& reply, const std::string& name) const
    {
        // The leading line break ties the name to the start of a line; without it "Length" would
        // match inside "Content-Length".
        const std::string key = "\r\n" + name + ": ";
        const size_t at = reply.headers.find(key);
        if (at == std::string::npos)
            return "";
        const size_t start = at + key.size();
        return reply.headers.substr(start, reply.headers.find("\r\n", start) - start);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server.listeningPort()); }
    // The head must end with the line break of its last header, because the Connection line is
    // appended directly and the blank line after it ends the head.
    Reply request(const std::string& head) const
    {
        return exchange(server.listeningPort(), head + "Connection: close\r\n\r\n");
    }
};

TEST_F(HttpHostileTest, OversizedHeadsAreRefusedBeforeTheyAreStored)
{
    // One line more than the limit by itself; the Host and Connection lines of the request come on
    // top.
    const std::string manyHeaders = [] {
        std::string lines;
        for (int i = 0; i < HttpLimits::kMaxHeaderCount + 1; ++i)
            lines += "X-" + std::to_string(i) + ": v\r\n";
        return lines;
    }();
    // The filler alone is as long as the whole head may be, so the text around it takes the
    // request past the limit. The last case shows that an ordinary long header still passes.
    const struct {
        const char* name;
        std::string head;
        int status;
    } cases[] = {
        { "a request line past the limit",
            "GET /" + std::string(HttpLimits::kMaxHeadBytes, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n", 431 },
        { "one header past the limit",
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(HttpLimits::kMaxHeadBytes, 'b') + "\r\n",
            431 },
        { "too many header lines", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + manyHeaders, 431 },
        { "a malformed request line", "GET\x01 / HTTP/1.1\r\nHost: 127.0.0.1\r\n", 400 },
        { "within the limits", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fine: " + std::string(1000, 'c') + "\r\n", 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(request(c.head).status, c.status);
    }
}

TEST_F(HttpHostileTest, SlowAndIdleClientsDoNotStarveANormalOne)
{
    // The server runs in this process, so each of the 1010 connections can take a descriptor at
    // both ends, about 2020 together.
    if (!testsupport::raiseDescriptorLimit(4096))
        GTEST_SKIP() << "this process may not open 4096 descriptors";
    HttpLimits limits;
    limits.headTimeout = std::chrono::milliseconds(500);
    restartWith(limits);
    // A thousand idle connections from ten addresses, and ten that send a byte now and then.
    std::vector<int> idle;
    // The last number runs from 1 to 10, so each address holds a hundred connections. A connection
    // that fails stays in the list as a negative number and is skipped when the list is closed.
    for (int i = 0; i < 1000; ++i)
        idle.push_back(connectFrom(server.listeningPort(), ("127.0.1." + std::to_string(i % 10 + 1)).c_str()));
    std::vector<int> slow;
    for (int i = 0; i < 10; ++i) {
        slow.push_back(connectFrom(server.listeningPort(), "127.0.2.1"));
        ASSERT_GE(slow.back(), 0);
        ::send(slow.back(), "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    }
    // Shared with the trickling thread, hence atomic; it must be cleared before the join or the
    // thread never ends.
    std::atomic<bool> trickling { true };
    std::thread trickle([&] {
        while (trickling) {
            // Each X lengthens a header line that never ends. The bytes come every 50 ms against a
            // head limit of 500 ms, so a limit on silence between bytes would never strike; the
            // time must count for the head as a whole. MSG_DONTWAIT keeps one full socket from
            // holding up the others.
            for (int fd : slow)
                ::send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    Reply reply = get("/");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("Zvplayer"), std::string::npos);
    // The trickling heads never complete: each is closed when its time is up.
    for (int fd : slow)
        EXPECT_TRUE(serverCloses(fd));
    // The thread ends before the descriptors are closed; otherwise it could write into a new
    // connection that was given the same number.
    trickling = false;
    trickle.join();
    EXPECT_EQ(get("/Media/").status, 200);
    for (int fd : idle)
        if (fd >= 0)
            ::close(fd);
    for (int fd : slow)
        ::close(fd);
}

TEST_F(HttpHostileTest, OneRangeIsPartialContentAndOthersTheWholeFileOnce)
{
    const std::string payload = patternBytes(100000);
    writeFile(media + "/clip.mp4", payload);
    // A thousand ranges of the whole file: answering each would turn a request of about 8 KB into
    // 100 MB.
    std::string overlapping = "bytes=0-99999";
    for (int i = 0; i < 999; ++i)
        overlapping += ",0-99999";
    // The file's last byte is 99999, so an end of 200000 is cut back to it and a start of 100000
    // gets 416. A range that runs backwards, another unit or a list of ranges is ignored and the
    // whole file is sent.
    const struct {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    } cases[] = {
        { "bytes=0-99", 206, "bytes 0-99/100000", payload.substr(0, 100) },
        { "bytes=99990-", 206, "bytes 99990-99999/100000", payload.substr(99990) },
        { "bytes=-10", 206, "bytes 99990-99999/100000", payload.substr(99990) },
        { "bytes=50-200000", 206, "bytes 50-99999/100000", payload.substr(50) },
        { "bytes=100000-", 416, "bytes */100000", "" },
        { "bytes=5-2", 200, "", payload },
        { "items=0-1", 200, "", payload },
        { overlapping, 200, "", payload },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range.substr(0, 40));
        Reply reply = request("GET /Media/clip.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + c.range + "\r\n");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(header(reply, "Content-Range"), c.contentRange);
        // Compared as a bool so that a failure prints the size and not 100000 bytes.
        EXPECT_TRUE(reply.body == c.body) << reply.body.size() << " bytes";
    }
    // Bytes 10 to 19 are ten bytes: HEAD announces the length of the part that GET would send,
    // without the part.
    Reply head = request("HEAD /Media/clip.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=10-19\r\n");
    EXPECT_EQ(head.status, 206);
    EXPECT_EQ(header(head, "Content-Length"), "10");
    EXPECT_EQ(head.body, "");
}

TEST_F(HttpHostileTest, OtherSitesCannotUploadOrReadThroughTheBrowser)
{
    const std::string boundary = "zvB";
    const std::string body = multipartBody(boundary, { { "page.html", "<script>steal()</script>" } });
    // The extra text is either empty or whole header lines with their line breaks.
    auto postWith = [&](const std::string& extra) {
        return exchange(server.listeningPort(),
            "POST /upload.html HTTP/1.1\r\nHost: " + host() + "\r\n" + extra
                + "Connection: close\r\nContent-Type: multipart/form-data; boundary=" + boundary
                + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    const struct {
        const char* name;
        std::string extra;
        int status;
    } posts[] = {
        { "another site's page", "Origin: http://evil.example\r\n", 403 },
        { "this server under another port", "Origin: http://" + std::string("127.0.0.1:1") + "\r\n", 403 },
        { "a sandboxed page", "Origin: null\r\n", 403 },
        { "a cross-site fetch", "Sec-Fetch-Site: cross-site\r\n", 403 },
    };
    for (const auto& c : posts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(postWith(c.extra).status, c.status);
        EXPECT_FALSE(fs::exists(media + "/page.html"));
    }
    // Besides proving that the matching origin is accepted, this upload stores the page that the
    // Host and download checks below read.
    EXPECT_EQ(postWith("Origin: http://" + host() + "\r\n").status, 200) << "this server's own page";
    ASSERT_EQ(readFile(media + "/page.html"), "<script>steal()</script>");

    // A name that another site rebinds to this device reads nothing.
    const struct {
        std::string host;
        int status;
    } hosts[] = {
        { "evil.example", 400 },
        { "evil.example:" + std::to_string(server.listeningPort()), 400 },
        { "127.0.0.1:1", 400 },
        { "127.0.0.1", 200 },
        { host(), 200 },
        { "localhost:" + std::to_string(server.listeningPort()), 200 },
    };
    // After rebinding, the browser connects here but still sends the other site's name as Host. A
    // port, when given, must be the server's own.
    for (const auto& c : hosts) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(request("GET /Media/page.html HTTP/1.1\r\nHost: " + c.host + "\r\n").status, c.status);
    }
    EXPECT_EQ(request("GET /Media/page.html HTTP/1.0\r\n").status, 400) << "no Host at all";

    // An uploaded page is a download, never a page of this server.
    Reply file = get("/Media/page.html");
    // As an attachment the page is saved, so its script does not run with this server's origin.
    EXPECT_EQ(header(file, "Content-Disposition"), "attachment; filename=\"page.html\"; filename*=UTF-8''page.html");
    EXPECT_EQ(header(file, "X-Content-Type-Options"), "nosniff");
    Reply page = get("/Media/");
    EXPECT_EQ(header(page, "Content-Disposition"), "");
    EXPECT_EQ(header(page, "Content-Type"), "text/html; charset=UTF-8");
}

// The server in a child process held to a memory limit by prlimit, as a device would hold it.
class ChildServer {
public:
    // Starts the child and waits for its "ready" line with the port. After a failure at any step
    // the port stays 0, which the test checks.
    ChildServer(const std::string& root, size_t addressSpace)
    {
        int out[2];
        int in[2];
        // Close-on-exec keeps the pipe ends out of the new program; dup2 clears the flag on its
        // copies, so just 0 and 1 remain open there.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const std::string binary = testsupport::buildDir() + "/tests/network/http/http_plain_server";
            const std::string limit = "--as=" + std::to_string(addressSpace);
            execlp("prlimit", "prlimit", limit.c_str(), binary.c_str(), root.c_str(), "0", static_cast<char*>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and buffered output
            // copied from the test process.
            _exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        stdin_ = in[1];
        FILE* output = fdopen(out[0], "r");
        unsigned port = 0;
        // Blocks until the child writes or ends. The parent has closed its own copy of the write
        // end, so a child that dies early gives end of file here and no endless wait.
        if (output && fscanf(output, "ready %u", &port) == 1)
            port_ = static_cast<uint16_t>(port);
        if (output)
            fclose(output);
    }
    ~ChildServer()
    {
        if (stdin_ >= 0)
            ::close(stdin_);
        if (pid_ > 0) {
            int status = 0;
            // Zero means still running: the child is told to stop and then waited for, so no
            // zombie is left.
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGTERM);
                waitpid(pid_, &status, 0);
            }
        }
    }
    uint16_t port() const { return port_; }
    // A child found dead is reaped by this call. Later calls, and the one in the destructor, then
    // get -1 and not 0, so no signal goes to a process id that may have been reused.
    bool alive() const
    {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    uint16_t port_ = 0;
};

TEST_F(HttpHostileTest, HeadsWithoutEndNeitherKillNorGrowTheServer)
{
    if (!testsupport::haveTool("prlimit") || !testsupport::haveTool("python3"))
        GTEST_SKIP() << "prlimit or python3 is not installed";
    // Room for the server's threads and a few uploads, far from the hundreds of MiB that
    // a head held whole would take.
    ChildServer child(documents, size_t { 512 } << 20);
    ASSERT_NE(child.port(), 0) << "the server did not start under the limit";
    const std::string script = testsupport::sourceDir() + "/tests/network/http/hostile_http.py";
    for (const char* mode : { "longline", "manyheaders" }) {
        SCOPED_TRACE(mode);
        // The rounds hit the same process, so memory kept from earlier ones would add up against
        // its limit.
        for (int round = 0; round < 4; ++round) {
            std::string output;
            testsupport::run("python3 '" + script + "' " + std::to_string(child.port()) + " " + mode + " 256", &output);
            EXPECT_EQ(output.find("HTTP/1.1 200"), std::string::npos) << output;
        }
        ASSERT_TRUE(child.alive());
        Reply reply = exchange(child.port(), "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(reply.status, 200);
    }
}

} // namespace
