// The layer every cloud client stands on: where a secret may go, URL pieces, XML and JSON from
// outside, bounded replies and listings, local paths under Downloads and the OAuth sign-in's
// redirect.

#include "network/cloud/CloudDownloads.h"
#include "network/cloud/CloudJSON.h"
#include "network/cloud/CloudRequest.h"
#include "network/cloud/CloudURL.h"
#include "network/cloud/CloudXML.h"
#include "network/cloud/ListingPages.h"
#include "network/cloud/OAuthLogin.h"
#include "network/cloud/TransferProgress.h"
#include "shell/PathTable.h"
#include "tests/platform/foundation/HttpTestServer.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using httptest::HttpTestServer;

// A secret may travel when the URL has the service's host and port and both use https. Case in the
// host makes no difference and an explicit :443 counts as the default port, while http, port 8443
// or a sibling host is turned down, and so is text that is no URL at all.
TEST(CloudURL, SecretsGoOnlyToTheirServiceOverHttps)
{
    const std::string service = "https://api.example.com";
    struct Case {
        const char* url;
        bool allowed;
    };
    // Two rows rule out shortcuts in the comparison: one URL merely begins with the service's
    // address and goes on to a longer host name, the other carries the whole address in its query.
    // A prefix test would accept the first and a substring search would accept both.
    const Case cases[] = {
        { "https://api.example.com/2/files/list_folder", true },
        { "https://API.example.com:443/x", true },
        { "http://api.example.com/x", false },
        { "https://api.example.com:8443/x", false },
        { "https://content.example.com/x", false },
        { "https://api.example.com.evil.test/x", false },
        { "https://evil.test/?https://api.example.com", false },
        { "not a url", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(cloud_may_carry_secret(c.url, service), c.allowed) << c.url;
    // Equal addresses are not enough: with http on both sides the answer is still no, even on
    // loopback.
    EXPECT_FALSE(cloud_may_carry_secret("http://127.0.0.1:1/x", "http://127.0.0.1:1"));
}

TEST(CloudURL, ComponentsFormsAndQueries)
{
    // The accented letter is two bytes in UTF-8 and is escaped byte by byte to %C3%A9, while ~ _ .
    // and - stay as they are. A space becomes %20 here, not +.
    EXPECT_EQ(cloud_escape_component("a b&c=d#e+f/g?\xc3\xa9~_.-"), "a%20b%26c%3Dd%23e%2Bf%2Fg%3F%C3%A9~_.-");
    EXPECT_EQ(cloud_form_body({ { "grant_type", "authorization_code" }, { "code", "a+b/c" } }),
        "grant_type=authorization_code&code=a%2Bb%2Fc");
    // One URL holds the awkward cases together: an escaped plus, an empty value, a bare plus and a
    // fragment, which must not end up in the value before it.
    const std::string redirect = "db-key://2/token?code=a%2Bb&state=s1&empty=&plus=x+y#frag";
    // A bare + means a space, so it has to be replaced before %2B is decoded. In the other order
    // "a%2Bb" would come out as "a b" and an authorization code would be damaged.
    EXPECT_EQ(cloud_query_value(redirect, "code"), "a+b");
    EXPECT_EQ(cloud_query_value(redirect, "state"), "s1");
    EXPECT_EQ(cloud_query_value(redirect, "empty"), "");
    EXPECT_EQ(cloud_query_value(redirect, "plus"), "x y");
    // An absent name gives nullopt and a name with nothing after the = gives "", so a caller can
    // tell the two apart.
    EXPECT_EQ(cloud_query_value(redirect, "error"), std::nullopt);
    // The join leaves one slash between the parts, whether both sides bring one or neither does.
    EXPECT_EQ(cloud_join("https://h/", "/2/files"), "https://h/2/files");
    EXPECT_EQ(cloud_join("https://h/base", "feeds"), "https://h/base/feeds");
}

TEST(CloudXML, DocumentsWithADoctypeAreRefused)
{
    testsupport::TempDir dir;
    // The file exists and can be read, so a parser that did load the external entity would find
    // the text that is searched for below.
    testsupport::writeFile(dir / "secret", "not for the feed");
    // Expanding &lol2; would give ten copies of "lol". Further levels of the same kind grow
    // tenfold each, which is why the document is refused and not merely limited.
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                               "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
                               "<feed><title>&lol2;</title></feed>";
    // The / binds tighter than the +, so dir / "secret" is made into a path first and then joined
    // to the text around it.
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY x SYSTEM \"file://" + dir / "secret"
        + "\">]><feed><title>&x;</title></feed>";
    const std::string remote = "<!DOCTYPE feed SYSTEM \"http://127.0.0.1:1/feed.dtd\"><feed/>";
    // Collects character data alone. Markup never reaches `text`, so "lol" or the file's words
    // could get there only by way of an expanded entity.
    struct Recorder : cloudxml::EventHandler {
        std::string text;
        void startElement(const std::string&, const std::vector<std::pair<std::string, std::string>>&) override { }
        void endElement(const std::string&) override { }
        void characters(std::string_view t) override { text.append(t); }
    };
    for (const std::string& xml : { laughs, external, remote }) {
        SCOPED_TRACE(xml);
        EXPECT_FALSE(cloudxml::Document::parse(xml));
        Recorder recorder;
        // The event reader is a second way into the parser and has to refuse the same documents.
        // What it delivered before giving up is checked as well, since a false result does not
        // take back events already sent.
        EXPECT_FALSE(cloudxml::readEvents(xml, recorder));
        EXPECT_EQ(recorder.text.find("lol"), std::string::npos);
        EXPECT_EQ(recorder.text.find("not for"), std::string::npos);
    }
    EXPECT_FALSE(cloudxml::Document::parse(""));
    EXPECT_FALSE(cloudxml::Document::parse("<feed><entry></feed>"));

    // The prefix a: is bound to a namespace, and the lookups below use the bare names "feed" and
    // "entry". The escaped characters in the title and in the href must come back decoded.
    auto document = cloudxml::Document::parse(
        "<a:feed xmlns:a=\"urn:a\"><a:entry><title>R&amp;D &lt;2&gt;</title><link href=\"x?a=1&amp;b=2\"/>"
        "</a:entry></a:feed>");
    ASSERT_TRUE(document);
    EXPECT_EQ(cloudxml::localName(document->root()), "feed");
    xmlNode* entry = cloudxml::firstChild(document->root(), "entry");
    EXPECT_EQ(cloudxml::text(cloudxml::firstChild(entry, "title")), "R&D <2>");
    EXPECT_EQ(cloudxml::attribute(cloudxml::firstChild(entry, "link"), "href"), "x?a=1&b=2");
    EXPECT_EQ(cloudxml::firstChild(entry, "missing"), nullptr);
    // A missing child is a null node and the text of a null node is "", so a lookup such as
    // text(firstChild(entry, "missing")) needs no check in between.
    EXPECT_EQ(cloudxml::text(nullptr), "");
}

TEST(CloudJSON, NestingIsBoundedAndReadsNeverThrow)
{
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The bound is inclusive: kMaxDepth nested arrays parse and one more level is refused.
    EXPECT_TRUE(cloudjson::parse(nested(cloudjson::kMaxDepth)));
    EXPECT_FALSE(cloudjson::parse(nested(cloudjson::kMaxDepth + 1)));
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(cloudjson::parse("{\"name\": \"" + nested(100) + "\"}"));
    EXPECT_FALSE(cloudjson::parse("{\"a\": "));
    EXPECT_FALSE(cloudjson::parse(""));

    // Well-formed JSON whose members have types or sizes a caller may not expect. The readers
    // answer those with the caller's default.
    auto json = cloudjson::parse(R"({"size": "12", "n": 7, "big": 18446744073709551615, "b": true, "s": "x"})");
    ASSERT_TRUE(json);
    // "12" in quotes is a string and is not converted, so the default -1 comes back. The reverse
    // holds below, where the number 7 read as a string gives "none".
    EXPECT_EQ(cloudjson::integer(*json, "size", -1), -1);
    EXPECT_EQ(cloudjson::integer(*json, "n"), 7);
    EXPECT_EQ(cloudjson::integer(*json, "big", -1), -1);
    EXPECT_EQ(cloudjson::string(*json, "n", "none"), "none");
    EXPECT_TRUE(cloudjson::boolean(*json, "b"));
    EXPECT_TRUE(cloudjson::member(*json, "absent").is_null());
    // Reading a member of something that is not an object, here an array, also falls back to the
    // default.
    EXPECT_EQ(cloudjson::string(nlohmann::json::array(), "s"), "");
}

TEST(CloudDownloads, NamesFromServersBecomeOneSafeComponent)
{
    // downloads_dir is read just below, so the path table has to be filled first.
    ASSERT_TRUE(fill_path_table());
    // The expected paths are joined without a slash between the parts, so this value has to end in
    // one.
    const std::string downloads = downloads_dir;
    struct Case {
        std::string remote;
        std::optional<std::string> local;
    };
    // The last component of the remote path is what counts: "../../etc/passwd" becomes "passwd" in
    // the downloads folder. Nothing is returned when that component is empty, "." or "..", holds a
    // control character, or is 256 bytes long, one more than the 255 that common Linux file
    // systems take.
    const Case cases[] = {
        { "report.pdf", downloads + "report.pdf" },
        { "/Photos/2012/a b.jpg", downloads + "a b.jpg" },
        { "../../etc/passwd", downloads + "passwd" },
        { "folder/..", std::nullopt },
        { "folder/.", std::nullopt },
        { "ends/with/", std::nullopt },
        { "", std::nullopt },
        { "bell\x07.txt", std::nullopt },
        { "new\nline.txt", std::nullopt },
        { std::string(256, 'x'), std::nullopt },
        { "\xc3\xa9t\xc3\xa9.mp3", downloads + "\xc3\xa9t\xc3\xa9.mp3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(cloud_local_path(c.remote), c.local) << c.remote;

    testsupport::TempDir dir;
    testsupport::writeFile(dir / "file", "12345");
    // The link points to an ordinary file of 5 bytes, so following it would give Kind::file.
    ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(cloud_local_copy(dir / "file").kind, LocalCopy::Kind::file);
    EXPECT_EQ(cloud_local_copy(dir / "file").size, 5);
    // A link counts as something other than a file even when its target is one, and so does a
    // folder. Only a path with nothing there gives Kind::none.
    EXPECT_EQ(cloud_local_copy(dir / "link").kind, LocalCopy::Kind::other);
    EXPECT_EQ(cloud_local_copy(dir.path()).kind, LocalCopy::Kind::other);
    EXPECT_EQ(cloud_local_copy(dir / "absent").kind, LocalCopy::Kind::none);
}

// ListingPages remembers the continuations of one listing and counts its pages. The first page
// counts towards the limit: with 3 pages allowed, c1 and c2 are fetched and c3 is refused.
TEST(ListingPages, AListingEndsAtAContinuationAlreadyFetchedOrPastItsPageLimit)
{
    struct Case {
        const char* name;
        const char* first;
        std::vector<std::string> offered; // each page's continuation, in turn
        size_t fetched; // how many of them are fetched
        const char* says; // in the message; "" when the listing may go on
    };
    // A repeat is found against the whole history and not just the previous page, as the row c1,
    // c2, c1 shows. The address given to start() belongs to that history too, so a next link back
    // to p0 is refused at once.
    const Case cases[] = {
        { "continuations that move", "", { "c1", "c2" }, 2, "" },
        { "a cursor that does not move", "", { "c1", "c1" }, 1, "already sent" },
        { "a cursor back to an earlier one", "", { "c1", "c2", "c1" }, 2, "already sent" },
        { "a next link to the first page", "p0", { "p0" }, 0, "already sent" },
        { "the page limit", "", { "c1", "c2", "c3", "c4" }, 2, "did not end after 3 pages" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListingPages pages(3);
        pages.start(c.first);
        size_t fetched = 0;
        for (const auto& next : c.offered) {
            // mayFetch both asks and records: a continuation it accepts counts as fetched, so it
            // is called once for each page.
            if (!pages.mayFetch(next))
                break;
            ++fetched;
        }
        EXPECT_EQ(fetched, c.fetched);
        std::string message = pages.message(7);
        if (!*c.says) {
            EXPECT_EQ(message, "");
            continue;
        }
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("(7)"), std::string::npos) << message;
        // An ended listing fetches nothing more, until the next one starts afresh.
        EXPECT_FALSE(pages.mayFetch("fresh"));
        pages.start("");
        // The first continuation of the finished listing is accepted again, which shows that
        // start() forgets the history as well as the page count and the message.
        EXPECT_TRUE(pages.mayFetch(c.offered.front()));
        EXPECT_EQ(pages.message(1), "");
    }
}

TEST(OAuthLogin, OnlyTheRedirectOfThisSignInIsTaken)
{
    // This verifier and challenge are the worked example of RFC 7636, so the hash and its URL form
    // of base64 are checked against values from outside this code.
    EXPECT_EQ(OAuthLogin::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    OAuthLogin::Config config;
    config.authorizeURL = "https://auth.example/oauth2/authorize";
    config.tokenURL = "https://api.example/oauth2/token";
    config.clientId = "key1";
    config.redirectURI = "db-key1://2/token";
    OAuthLogin login(config);
    OAuthLogin other(config);
    // The configuration is the same for both, so the state has to come from each sign-in itself.
    // It is what ties a redirect to the sign-in that asked for it.
    EXPECT_NE(login.state(), other.state());
    std::string page = login.authorizationURL();
    EXPECT_EQ(cloud_query_value(page, "state"), login.state());
    EXPECT_EQ(cloud_query_value(page, "redirect_uri"), "db-key1://2/token");
    EXPECT_EQ(cloud_query_value(page, "code_challenge_method"), "S256");
    // Kept for later: the verifier in the token request has to hash to exactly this value.
    const std::string challenge = cloud_query_value(page, "code_challenge").value_or("");

    const std::string state = login.state();
    struct Case {
        std::string url;
        OAuthLogin::Outcome outcome;
        std::string value;
    };
    // The address and the state are what decide first. A redirect with another sign-in's state,
    // with none, or to another path is foreign even though it carries a code, and its value stays
    // empty. With the right state, an error or a missing code counts as refused and the value says
    // why.
    const Case cases[] = {
        { "db-key1://2/token?code=c1&state=" + state, OAuthLogin::Outcome::code, "c1" },
        { "db-key1://2/token?error=access_denied&state=" + state, OAuthLogin::Outcome::refused, "access_denied" },
        { "db-key1://2/token?state=" + state, OAuthLogin::Outcome::refused, "no code" },
        { "db-key1://2/token?code=c1&state=" + other.state(), OAuthLogin::Outcome::foreign, "" },
        { "db-key1://2/token?code=c1", OAuthLogin::Outcome::foreign, "" },
        { "db-key1://2/other?code=c1&state=" + state, OAuthLogin::Outcome::foreign, "" },
        { "zvp:///Media/a.mp4", OAuthLogin::Outcome::foreign, "" },
    };
    for (const auto& c : cases) {
        auto redirect = login.readRedirect(c.url);
        EXPECT_EQ(redirect.outcome, c.outcome) << c.url;
        EXPECT_EQ(redirect.value, c.value) << c.url;
    }

    auto request = login.tokenRequest("c1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->HTTPMethod(), "POST");
    // The body holds the code and the verifier, so a redirect must not carry them on to another
    // address.
    EXPECT_FALSE(request->followsRedirects());
    std::string body(request->HTTPBody().begin(), request->HTTPBody().end());
    // The form body has the syntax of a URL query, so a "?" in front is enough for
    // cloud_query_value to read it.
    std::string verifier = cloud_query_value("?" + body, "code_verifier").value_or("");
    // The server makes this same comparison: it hashes the verifier it is sent and expects the
    // challenge from the authorization page.
    EXPECT_EQ(OAuthLogin::codeChallenge(verifier), challenge);
    EXPECT_EQ(cloud_query_value("?" + body, "code"), "c1");

    // With a token address on plain http no request is built at all, neither for a code nor for a
    // refresh token.
    config.tokenURL = "http://api.example/oauth2/token";
    EXPECT_FALSE(OAuthLogin(config).tokenRequest("c1"));
    EXPECT_FALSE(OAuthLogin::refreshRequest(config, "r1"));
}

// Runs requests against a real local server while the test's own thread keeps the UI loop going.
class CloudRequestTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests may take a started
    // server for granted.
    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.error();
    }
    // Starts a request and runs the UI loop until the reply comes, for at most 10 seconds. `call`
    // is held until the function returns, because letting go of it drops the request. It is
    // declared after `reply`, so it is gone before the variable its callback writes to.
    CloudReply fetch(foundation::URLRequest request, std::size_t cap)
    {
        std::optional<CloudReply> reply;
        auto call = CloudRequest::start(request, cap, [&](CloudReply r) { reply = std::move(r); });
        EXPECT_TRUE(ui.runUntil([&] { return reply.has_value(); }, 10));
        // After a timeout the failure is already recorded and an empty reply is returned, so the
        // caller can go on without a check.
        return reply.value_or(CloudReply {});
    }
    testsupport::UiHarness ui;
    HttpTestServer server;
};

TEST_F(CloudRequestTest, RepliesAreBoundedAndRedirectsCanStayReplies)
{
    struct Case {
        std::string path;
        std::size_t cap;
        int status;
        int error; // 0: none
        std::size_t bytes;
    };
    // A body of exactly the cap is accepted and one byte more is an error with no body checked.
    // The nolength row has no announced size to go by. The dropped connection gets a cap far above
    // its 300000 bytes, so the cap cannot be the cause of its error. A 404 is a reply and not an
    // error.
    const Case cases[] = {
        { "/file?size=1000", 1000, 200, 0, 1000 },
        { "/file?size=1001", 1000, 200, CloudRequest::kReplyTooLarge, 0 },
        { "/file?size=300000&mode=nolength", 100000, 200, CloudRequest::kReplyTooLarge, 0 },
        { "/file?size=300000&mode=drop", 1000000, 200, foundation::URLErrorNetworkConnectionLost, 0 },
        { "/status?code=404", 1000, 404, 0, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CloudReply reply = fetch(foundation::URLRequest(server.url(c.path)), c.cap);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.error ? reply.error->code : 0, c.error);
        if (!c.error) {
            EXPECT_EQ(reply.body.size(), c.bytes);
        }
    }

    // The code parameter belongs to the local server's /redirect and picks the status it answers
    // with. The target host is never contacted, because redirects are turned off on the next line.
    foundation::URLRequest moved(server.url("/redirect?to=https://elsewhere.test/x&code=307"));
    moved.setFollowsRedirects(false);
    moved.setHTTPMethod("POST");
    CloudReply reply = fetch(moved, 1000);
    EXPECT_EQ(reply.status, 307);
    EXPECT_EQ(reply.header("location"), "https://elsewhere.test/x");
    // A redirect that was not followed arrives without a transport error, but it does not count as
    // success either.
    EXPECT_FALSE(reply.succeeded());
}

TEST_F(CloudRequestTest, AWorkerWaitsForItsReplyAndADroppedRequestSaysNothing)
{
    std::optional<CloudReply> fromWorker;
    std::thread worker([&] {
        fromWorker = CloudRequest::performFromWorker(foundation::URLRequest(server.url("/file?size=5000")), 10000);
    });
    // The worker blocks until its reply is there, so this thread keeps the UI loop running and
    // joins only afterwards.
    ui.runUntil([&] { return fromWorker.has_value(); }, 10);
    worker.join();
    ASSERT_TRUE(fromWorker);
    EXPECT_EQ(fromWorker->status, 200);
    EXPECT_EQ(fromWorker->body, HttpTestServer::resource(5000));

    bool called = false;
    auto call = CloudRequest::start(foundation::URLRequest(server.url("/file?size=100000&stall=1000")), 1000000,
        [&](CloudReply) { called = true; });
    // The worker's request was the first in the server's log, so a second entry means the one to
    // be dropped has reached the server. Released earlier, it might never have been sent and the
    // test would prove nothing.
    ui.runUntil([&] { return server.requests().size() >= 2; }, 10);
    call.reset();
    // A reply after the release would come from the connection's thread, on real time: the
    // shortest wait that lets one through.
    ui.runFor(0.3);
    EXPECT_FALSE(called);
}

TEST(TransferProgress, TheFirstAndLastStatesShowAtOnceTheRestCoalesce)
{
    testsupport::UiHarness ui;
    auto bar = std::make_shared<ui::ProgressView>(ui::ProgressViewStyle::bar);
    auto label = std::make_shared<ui::Label>();
    TransferProgress progress;
    const int64_t MiB = 1048576;
    progress.show(bar, label, MiB, 4 * MiB);
    EXPECT_EQ(label->text(), "1.00 MB of 4.00 MB");
    EXPECT_FLOAT_EQ(bar->progress(), 0.25f);
    // The 2 and 3 MiB states follow too closely on the first to be drawn, so the label still reads
    // 1.00 MB. Of the two, the later one is drawn when the wait is over.
    progress.show(bar, label, 2 * MiB, 4 * MiB);
    progress.show(bar, label, 3 * MiB, 4 * MiB);
    EXPECT_EQ(label->text(), "1.00 MB of 4.00 MB");
    // The latest state, a moment later.
    EXPECT_TRUE(ui.runUntil([&] { return label->text() == "3.00 MB of 4.00 MB"; }, 5));
    // The count has reached the total, so this state is drawn without waiting. Otherwise a
    // finished transfer could be left looking unfinished.
    progress.show(bar, label, 4 * MiB, 4 * MiB);
    EXPECT_EQ(label->text(), "4.00 MB of 4.00 MB");
    EXPECT_FLOAT_EQ(bar->progress(), 1.0f);

    // After a reset the next state counts as a first one again and is drawn at once.
    progress.reset();
    progress.show(bar, label, 1572864, -1);
    EXPECT_EQ(label->text(), "1.50 MB");
    // With a total of -1 there is no fraction to show: the label gives the count alone, 1572864 /
    // 1048576 = 1.50, and the bar goes back from 1 to 0.
    EXPECT_FLOAT_EQ(bar->progress(), 0.0f);
}
