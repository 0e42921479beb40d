// URL loading against a real HTTP(S) server on loopback: reply heads and bodies, request
// fields, redirects limited to http and https, failures, cancel, authentication challenges,
// certificate checks, bodies taken by a sink on the transfer's thread and what reaches the log.

#include "platform/foundation/Clock.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLConnection.h"
#include "tests/platform/foundation/HttpTestServer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace foundation;
using httptest::HttpTestServer;

namespace {

#define START_SERVER(server)                                                                                           \
    if (!(server).started())                                                                                           \
    GTEST_SKIP() << (server).error()

struct Recorder : URLConnectionDelegate {
    std::vector<std::string> events;
    std::optional<HTTPURLResponse> response;
    std::string body;
    std::optional<URLError> error;
    bool done = false;
    std::vector<URLProtectionSpace> spaces;
    std::vector<int> failureCounts;
    std::function<void(const std::shared_ptr<URLAuthenticationChallenge>&)> onChallenge;
    std::function<void()> onData;

    void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse& r) override
    {
        events.push_back("response");
        response = r;
    }
    void connectionDidReceiveData(URLConnection&, const Data& data) override
    {
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        body.append(data.begin(), data.end());
        if (onData)
            onData();
    }
    void connectionDidFinishLoading(URLConnection&) override
    {
        events.push_back("finish");
        done = true;
    }
    void connectionDidFailWithError(URLConnection&, const URLError& e) override
    {
        events.push_back("fail");
        error = e;
        done = true;
    }
    void connectionDidReceiveAuthenticationChallenge(
        URLConnection& c, const std::shared_ptr<URLAuthenticationChallenge>& challenge) override
    {
        events.push_back("challenge");
        spaces.push_back(challenge->protectionSpace());
        failureCounts.push_back(challenge->previousFailureCount());
        if (onChallenge)
            onChallenge(challenge);
        else
            URLConnectionDelegate::connectionDidReceiveAuthenticationChallenge(c, challenge);
    }
};

// Sends the body of a reply it chooses to a sink of its own, which records what it took and
// whether it ever ran on the main thread.
struct SinkRecorder : Recorder, URLConnectionBodySink {
    std::function<bool(const HTTPURLResponse&)> choose = [](const HTTPURLResponse&) { return true; };
    // The sink refuses a piece that would take it past this many bytes.
    size_t capacity = SIZE_MAX;
    std::vector<int64_t> reports;
    std::function<void()> onReport;

    void connectionDidReceiveResponse(URLConnection& connection, const HTTPURLResponse& r) override
    {
        Recorder::connectionDidReceiveResponse(connection, r);
        if (choose(r))
            connection.setBodySink(this);
    }
    void connectionDidWriteBodyData(URLConnection&, int64_t total) override
    {
        if (events.empty() || events.back() != "written")
            events.push_back("written");
        reports.push_back(total);
        if (onReport)
            onReport();
    }
    bool receiveBody(const void* data, size_t size, URLError* error) override
    {
        std::lock_guard lock(mutex);
        onMainThread = onMainThread || std::this_thread::get_id() == mainThread;
        if (taken.size() + size > capacity) {
            *error = URLError { "test", 28, "No space left on device" };
            return false;
        }
        taken.append(static_cast<const char*>(data), size);
        return true;
    }
    std::string sunk()
    {
        std::lock_guard lock(mutex);
        return taken;
    }
    bool sinkRanOnMainThread()
    {
        std::lock_guard lock(mutex);
        return onMainThread;
    }

private:
    std::mutex mutex; // guards taken and onMainThread
    std::string taken;
    bool onMainThread = false;
    const std::thread::id mainThread = std::this_thread::get_id();
};

std::unique_ptr<URLConnection> startChoosingSink(const URLRequest& request, SinkRecorder& r)
{
    auto connection = std::make_unique<URLConnection>(request, &r, false);
    connection->setDelegateChoosesBodySink(true);
    connection->start();
    return connection;
}

// Timers stand still: what a sink took is reported only when the reply ends.
struct StoppedClock {
    StoppedClock() { setClockManual(true); }
    ~StoppedClock() { setClockManual(false); }
};

bool waitFor(Recorder& r, double seconds = 10)
{
    return RunLoop::main().runUntil([&] { return r.done; }, seconds);
}

void runFor(double seconds)
{
    RunLoop::main().runUntil([] { return false; }, seconds);
}

using Events = std::vector<std::string>;

} // namespace

TEST(URLConnection, DeliversTheReplyHeadItsBodyAndItsEnd)
{
    HttpTestServer server;
    START_SERVER(server);
    struct Case {
        const char* path;
        const char* range;
        int status;
        int64_t length;
        const char* statusText;
        std::string body;
        const char* contentRange;
    };
    const Case cases[] = {
        { "/file?size=1500", "", 200, 1500, "OK", HttpTestServer::resource(1500), "" },
        { "/file?size=1500", "bytes=1000-", 206, 500, "Partial Content", HttpTestServer::resource(1500, 1000),
            "bytes 1000-1499/1500" },
        { "/file?size=1500&mode=nolength", "", 200, -1, "OK", HttpTestServer::resource(1500), "" },
        // An error status is a reply like any other, not a failure of the connection.
        { "/status?code=404", "", 404, 10, "Not Found", "status 404", "" },
        { "/file?size=3000000", "", 200, 3000000, "OK", HttpTestServer::resource(3000000), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.range);
        Recorder r;
        URLRequest request(server.url(c.path));
        if (*c.range)
            request.setValueForHTTPHeaderField(c.range, "Range");
        auto connection = URLConnection::connectionWithRequest(request, &r);
        ASSERT_TRUE(waitFor(r));
        EXPECT_EQ(r.events, (Events { "response", "data", "finish" }));
        ASSERT_TRUE(r.response);
        EXPECT_EQ(r.response->statusCode(), c.status);
        EXPECT_EQ(r.response->expectedContentLength(), c.length);
        EXPECT_EQ(r.response->statusText(), c.statusText);
        EXPECT_EQ(r.response->URL(), server.url(c.path));
        EXPECT_EQ(r.response->valueForHTTPHeaderField("content-range"), c.contentRange);
        EXPECT_TRUE(r.body == c.body) << "body of " << r.body.size() << " bytes";
    }
}

TEST(URLConnection, SendsTheMethodHeaderFieldsAndBody)
{
    HttpTestServer server;
    START_SERVER(server);
    Recorder r;
    URLRequest request(server.url("/echo"));
    request.setHTTPMethod("POST");
    std::string form = "a=1&b=two";
    request.setHTTPBody(Data(form.begin(), form.end()));
    request.setValueForHTTPHeaderField("yes", "X-Zv-Test");
    request.addValueForHTTPHeaderField("more", "x-zv-test");
    // A value with a line break would add a header of its own: it is refused.
    request.setValueForHTTPHeaderField("1\r\nX-Smuggled: 1", "X-Bad");
    EXPECT_EQ(request.valueForHTTPHeaderField("X-Bad"), "");
    auto connection = URLConnection::connectionWithRequest(request, &r);
    ASSERT_TRUE(waitFor(r));
    EXPECT_EQ(r.events.back(), "finish");
    EXPECT_EQ(r.body.rfind("POST\n", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("X-Zv-Test: yes,more\n"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("Smuggled"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("X-Bad"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.substr(r.body.size() - form.size() - 2), "\n\n" + form);
}

TEST(URLConnection, FollowsRedirectsOnlyToHttpAndHttps)
{
    HttpTestServer server;
    START_SERVER(server);
    struct Case {
        std::string path;
        int error; // 0: the target's reply arrives
    };
    const Case cases[] = {
        { "/redirect?to=" + server.url("/file%3Fsize%3D10"), 0 },
        { "/redirect?code=307&to=/file%3Fsize%3D10", 0 },
        { "/redirect?to=ftp://127.0.0.1:1/x", URLErrorUnsupportedURL },
        { "/redirect?to=file:///etc/passwd", URLErrorUnsupportedURL },
        { "/loop", URLErrorHTTPTooManyRedirects },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder r;
        auto connection = URLConnection::connectionWithRequest(URLRequest(server.url(c.path)), &r);
        ASSERT_TRUE(waitFor(r));
        if (c.error == 0) {
            EXPECT_EQ(r.events, (Events { "response", "data", "finish" }));
            ASSERT_TRUE(r.response);
            EXPECT_EQ(r.response->statusCode(), 200);
            EXPECT_EQ(r.response->URL(), server.url("/file?size=10"));
            EXPECT_EQ(r.body, HttpTestServer::resource(10));
        } else {
            // Neither the redirect's head nor its body reaches the delegate.
            EXPECT_EQ(r.events, (Events { "fail" }));
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->code, c.error);
        }
    }
}

TEST(URLConnection, ARequestThatFollowsNoRedirectGetsTheRedirectAsItsReply)
{
    HttpTestServer server;
    START_SERVER(server);
    URLRequest request(server.url("/redirect?code=307&to=" + server.url("/echo")));
    request.setHTTPMethod("POST");
    request.setHTTPBody(foundation::Data { 's', 'e', 'c', 'r', 'e', 't' });
    request.setFollowsRedirects(false);
    Recorder r;
    auto connection = URLConnection::connectionWithRequest(request, &r);
    ASSERT_TRUE(waitFor(r));
    EXPECT_EQ(r.events.back(), "finish");
    ASSERT_TRUE(r.response);
    EXPECT_EQ(r.response->statusCode(), 307);
    EXPECT_EQ(r.response->valueForHTTPHeaderField("Location"), server.url("/echo"));
    // The body went to the server that asked for it, and nowhere else.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("POST /redirect", 0), 0u);
}

TEST(URLConnection, FailuresCarryDomainCodeAndDescription)
{
    HttpTestServer server;
    START_SERVER(server);
    int unused = testsupport::freeLoopbackPort();
    ASSERT_GT(unused, 0);
    struct Case {
        std::string url;
        int code;
        Events events;
    };
    const Case cases[] = {
        { "http://127.0.0.1:" + std::to_string(unused) + "/x", URLErrorCannotConnectToHost, { "fail" } },
        // Half the announced body, then the server hangs up.
        { server.url("/file?size=100000&mode=drop"), URLErrorNetworkConnectionLost, { "response", "data", "fail" } },
        { "ftp://127.0.0.1/x", URLErrorUnsupportedURL, { "fail" } },
        { "file:///etc/passwd", URLErrorUnsupportedURL, { "fail" } },
        { "127.0.0.1/no-scheme", URLErrorBadURL, { "fail" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Recorder r;
        auto connection = URLConnection::connectionWithRequest(URLRequest(c.url), &r);
        ASSERT_TRUE(waitFor(r));
        EXPECT_EQ(r.events, c.events);
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->domain, URLErrorDomain);
        EXPECT_EQ(r.error->code, c.code);
        EXPECT_FALSE(r.error->description.empty());
    }
}

TEST(URLConnection, NothingReachesTheDelegateAfterCancelOrDestruction)
{
    HttpTestServer server;
    START_SERVER(server);
    struct Case {
        const char* name;
        bool sink;
        bool destroy;
    };
    const Case cases[] = {
        { "cancelled in its data call", false, false },
        { "destroyed in its data call", false, true },
        // A sink's count is reported while the body still arrives.
        { "cancelled in its report of what a sink took", true, false },
        { "destroyed in its report of what a sink took", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SinkRecorder r;
        std::unique_ptr<URLConnection> connection;
        bool stopped = false;
        auto stop = [&] {
            stopped = true;
            if (c.destroy)
                connection.reset();
            else
                connection->cancel();
        };
        r.onData = stop;
        r.onReport = [&] {
            if (r.reports.back() >= 1000)
                stop();
        };
        // The server sends 1000 bytes, then waits until the client goes away.
        URLRequest request(server.url("/file?size=100000&stall=1000"));
        connection = c.sink ? startChoosingSink(request, r) : URLConnection::connectionWithRequest(request, &r);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return stopped; }, 10));
        // What would reach the delegate late comes from the connection's own thread, on real
        // time: the shortest wait that lets it through.
        runFor(0.3);
        EXPECT_EQ(r.events, (Events { "response", c.sink ? "written" : "data" }));
        EXPECT_EQ(c.sink ? r.sunk() : r.body, HttpTestServer::resource(1000));
    }
}

TEST(URLConnection, AuthenticationChallengesAreAnsweredByTheDelegate)
{
    HttpTestServer server;
    START_SERVER(server);
    enum class Answer { Without, Right, WrongThenCancel, Dropped };
    struct Case {
        const char* name;
        Answer answer;
        Events events;
        std::vector<int> failureCounts;
        int status; // of the reply delivered, when one is
        int error; // of the failure, when it fails
        int attempts; // requests with an Authorization header the server saw
    };
    const Case cases[] = {
        { "without credential", Answer::Without, { "challenge", "response", "data", "finish" }, { 0 }, 401, 0, 0 },
        { "right credential", Answer::Right, { "challenge", "response", "data", "finish" }, { 0 }, 200, 0, 1 },
        { "wrong, then cancelled", Answer::WrongThenCancel, { "challenge", "challenge", "fail" }, { 0, 1 }, 0,
            URLErrorUserCancelledAuthentication, 1 },
        { "dropped unanswered", Answer::Dropped, { "challenge", "fail" }, { 0 }, 0, URLErrorUserCancelledAuthentication,
            0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.onChallenge = [&](const std::shared_ptr<URLAuthenticationChallenge>& challenge) {
            switch (c.answer) {
            case Answer::Without:
                challenge->continueWithoutCredential();
                break;
            case Answer::Right:
                challenge->useCredential({ "zv", "pw" });
                break;
            case Answer::WrongThenCancel:
                if (challenge->previousFailureCount() == 0)
                    challenge->useCredential({ "zv", "wrong" });
                else
                    challenge->cancel();
                break;
            case Answer::Dropped:
                break;
            }
        };
        size_t before = server.requests().size();
        auto connection
            = URLConnection::connectionWithRequest(URLRequest(server.url("/auth?user=zv&pass=pw&size=10")), &r);
        ASSERT_TRUE(waitFor(r));
        EXPECT_EQ(r.events, c.events);
        EXPECT_EQ(r.failureCounts, c.failureCounts);
        ASSERT_FALSE(r.spaces.empty());
        EXPECT_EQ(r.spaces[0].host, "127.0.0.1");
        EXPECT_EQ(r.spaces[0].port, server.port());
        EXPECT_EQ(r.spaces[0].protocol, "http");
        EXPECT_EQ(r.spaces[0].realm, "zv-test");
        EXPECT_EQ(r.spaces[0].authenticationMethod, "Basic");
        EXPECT_FALSE(r.spaces[0].receivesCredentialSecurely());
        if (c.status) {
            ASSERT_TRUE(r.response);
            EXPECT_EQ(r.response->statusCode(), c.status);
            EXPECT_EQ(r.body, c.status == 200 ? HttpTestServer::resource(10) : "denied");
        } else {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->code, c.error);
        }
        auto requests = server.requests();
        int attempts = 0;
        for (size_t i = before; i < requests.size(); ++i)
            attempts += requests[i].find("auth=Basic ") != std::string::npos;
        EXPECT_EQ(attempts, c.attempts);
    }
}

namespace {

// Fetches from an https server: its reply when its certificate is trusted, else a failure that
// says the connection could not be secured.
void expectHttpsReply(const HttpTestServer& server, bool trusted)
{
    Recorder r;
    auto connection = URLConnection::connectionWithRequest(URLRequest(server.url("/file?size=10")), &r);
    ASSERT_TRUE(waitFor(r));
    if (trusted) {
        EXPECT_EQ(r.events, (Events { "response", "data", "finish" }));
        EXPECT_EQ(r.body, HttpTestServer::resource(10));
    } else {
        EXPECT_EQ(r.events, (Events { "fail" }));
        ASSERT_TRUE(r.error);
        EXPECT_TRUE(
            r.error->code == URLErrorServerCertificateUntrusted || r.error->code == URLErrorSecureConnectionFailed)
            << r.error->code << " " << r.error->description;
    }
}

} // namespace

TEST(URLConnection, HttpsNeedsACertificateFromATrustedAuthority)
{
    testsupport::TempDir folder;
    std::string certificate, key;
    if (!HttpTestServer::makeCertificate(folder.path(), &certificate, &key))
        GTEST_SKIP() << "the openssl tool could not make a certificate";
    HttpTestServer::Options options;
    options.certificate = certificate;
    options.key = key;
    HttpTestServer server(options);
    START_SERVER(server);
    for (bool trusted : { false, true }) {
        SCOPED_TRACE(trusted ? "trusted" : "unknown authority");
        URLConnection::setCertificateAuthorityFile(trusted ? certificate : "");
        expectHttpsReply(server, trusted);
    }
    URLConnection::setCertificateAuthorityFile("");
}

namespace {

// Points the process's system trust store (as OpenSSL finds it) at one bundle for as long as
// it lives, then restores what the environment said before.
class SystemTrustStore {
public:
    explicit SystemTrustStore(const std::string& bundle)
    {
        for (const char* name : kVariables)
            saved_.emplace_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        setenv("SSL_CERT_FILE", bundle.c_str(), 1);
        setenv("SSL_CERT_DIR", emptyFolder_.path().c_str(), 1);
    }
    ~SystemTrustStore()
    {
        for (size_t i = 0; i < kVariables.size(); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }
    SystemTrustStore(const SystemTrustStore&) = delete;
    SystemTrustStore& operator=(const SystemTrustStore&) = delete;

private:
    static constexpr std::array<const char*, 2> kVariables { "SSL_CERT_FILE", "SSL_CERT_DIR" };
    testsupport::TempDir emptyFolder_;
    std::vector<std::optional<std::string>> saved_;
};

} // namespace

TEST(URLConnection, TheConfiguredAuthorityIsTrustedBesidesTheSystemOnes)
{
    struct Peer {
        testsupport::TempDir keys;
        std::string authority;
        std::unique_ptr<HttpTestServer> server;
    };
    Peer bySystem, byPrivate;
    for (auto [peer, name] :
        { std::pair { &bySystem, "System authority" }, std::pair { &byPrivate, "Private authority" } }) {
        HttpTestServer::Options options;
        if (!HttpTestServer::makeSignedCertificate(
                peer->keys.path(), name, &peer->authority, &options.certificate, &options.key))
            GTEST_SKIP() << "the openssl tool could not make the certificates";
        peer->server = std::make_unique<HttpTestServer>(options);
        START_SERVER(*peer->server);
    }
    SystemTrustStore store(bySystem.authority);
    struct Case {
        const char* what;
        std::string configured;
        bool systemReached;
        bool privateReached;
    };
    const Case cases[] = {
        { "nothing configured", "", true, false },
        { "a private authority configured", byPrivate.authority, true, true },
        // An unreadable file fails the requests, rather than fall back silently.
        { "a file that cannot be read", byPrivate.keys / "missing.pem", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        URLConnection::setCertificateAuthorityFile(c.configured);
        for (auto [peer, reached] :
            { std::pair { &bySystem, c.systemReached }, std::pair { &byPrivate, c.privateReached } }) {
            SCOPED_TRACE(peer == &bySystem ? "server of the system's authority" : "server of the private authority");
            expectHttpsReply(*peer->server, reached);
        }
    }
    URLConnection::setCertificateAuthorityFile("");
}

TEST(URLConnection, LogsURLsWithoutUserInfoOrQueryAndFailuresWithoutPath)
{
    struct Case {
        const char* url;
        const char* logged;
    };
    const Case cases[] = {
        { "https://user:secret@host.example:8443/a/b.mkv?token=abc#frag", "https://host.example:8443/a/b.mkv" },
        { "http://host.example", "http://host.example" },
        { "http://host.example/?sig=1", "http://host.example/" },
        { "http://a@b@host.example/p", "http://host.example/p" },
        { "user:secret@host.example/p?q=1", "host.example/p" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(loggableURL(c.url), c.logged) << c.url;
    const Case origins[] = {
        { "https://user:secret@dl.host.example:8443/d/1/SIGNATURE/download?token=abc", "https://dl.host.example:8443" },
        { "http://host.example", "http://host.example" },
        { "host.example/p", "host.example" },
    };
    for (const auto& c : origins)
        EXPECT_EQ(loggableOrigin(c.url), c.logged) << c.url;

    // A failing connection writes only where it went to the log: a download's path may be signed.
    int unused = testsupport::freeLoopbackPort();
    ASSERT_GT(unused, 0);
    std::string log;
    setSystemLogSink([&](const std::string& line) { log += line + "\n"; });
    Recorder r;
    std::string base = "http://zv:secret@127.0.0.1:" + std::to_string(unused) + "/d/SIGNATURE/file";
    auto connection = URLConnection::connectionWithRequest(URLRequest(base + "?token=abc"), &r);
    ASSERT_TRUE(waitFor(r));
    setSystemLogSink({});
    EXPECT_NE(log.find("http://127.0.0.1:" + std::to_string(unused)), std::string::npos) << log;
    EXPECT_EQ(log.find("SIGNATURE"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_EQ(log.find("token"), std::string::npos) << log;
}

TEST(URLConnectionBodySink, TakesTheBodyOnTheTransfersThreadAndReportsItsLengthOnceAtTheEnd)
{
    HttpTestServer server;
    START_SERVER(server);
    StoppedClock clock;
    struct Case {
        const char* name;
        const char* path;
        const char* range;
        bool chosen;
        int status;
        std::string body;
        Events events;
    };
    const Events sunk { "response", "written", "finish" };
    const Case cases[] = {
        { "a long reply", "/file?size=3000000", "", true, 200, HttpTestServer::resource(3000000), sunk },
        { "a 206", "/file?size=1500", "bytes=1000-", true, 206, HttpTestServer::resource(1500, 1000), sunk },
        { "no length", "/file?size=200000&mode=nolength", "", true, 200, HttpTestServer::resource(200000), sunk },
        { "an error status", "/status?code=404", "", true, 404, "status 404", sunk },
        // Delivered after the transfer ended, from what it held while asking the delegate.
        { "a challenge answered without credential", "/auth?user=zv&pass=pw&size=10", "", true, 401, "denied",
            { "challenge", "response", "written", "finish" } },
        { "not chosen: the delegate gets the data", "/file?size=1500", "", false, 200, HttpTestServer::resource(1500),
            { "response", "data", "finish" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SinkRecorder r;
        r.choose = [&](const HTTPURLResponse&) { return c.chosen; };
        URLRequest request(server.url(c.path));
        if (*c.range)
            request.setValueForHTTPHeaderField(c.range, "Range");
        auto connection = startChoosingSink(request, r);
        ASSERT_TRUE(waitFor(r));
        ASSERT_TRUE(r.response);
        EXPECT_EQ(r.response->statusCode(), c.status);
        EXPECT_EQ(r.events, c.events);
        if (c.chosen) {
            EXPECT_EQ(r.reports, std::vector<int64_t> { int64_t(c.body.size()) });
            EXPECT_TRUE(r.sunk() == c.body) << "the sink took " << r.sunk().size() << " bytes";
            EXPECT_TRUE(r.body.empty());
            EXPECT_FALSE(r.sinkRanOnMainThread());
        } else {
            EXPECT_TRUE(r.body == c.body);
            EXPECT_TRUE(r.sunk().empty());
        }
    }
}

TEST(URLConnectionBodySink, ASinkThatCannotTakeMoreEndsTheTransferWithItsError)
{
    HttpTestServer server;
    START_SERVER(server);
    StoppedClock clock;
    SinkRecorder r;
    r.capacity = 100000;
    auto connection = startChoosingSink(URLRequest(server.url("/file?size=3000000")), r);
    ASSERT_TRUE(waitFor(r));
    EXPECT_EQ(r.events, (Events { "response", "written", "fail" }));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->domain, "test");
    EXPECT_EQ(r.error->code, 28);
    EXPECT_EQ(r.error->description, "No space left on device");
    std::string sunk = r.sunk();
    EXPECT_LE(sunk.size(), 100000u);
    EXPECT_TRUE(sunk == HttpTestServer::resource(3000000).substr(0, sunk.size()));
    EXPECT_EQ(r.reports, std::vector<int64_t> { int64_t(sunk.size()) });
}
