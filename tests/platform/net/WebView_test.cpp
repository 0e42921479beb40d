#include "platform/net/WebView.h"

#include "platform/graphics/Context.h"
#include "tests/platform/net/LoopbackWebServer.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using foundation::URLRequest;
using net::WebView;
using net::WebViewNavigationType;
using webtest::LoopbackWebServer;

struct RecordingDelegate : net::WebViewDelegate {
    struct Asked {
        std::string url;
        WebViewNavigationType type;
    };
    std::vector<Asked> asked;
    // "start", "finish" or "fail DOMAIN CODE", in order.
    std::vector<std::string> events;
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };

    bool webViewShouldStartLoadWithRequest(WebView&, const URLRequest& request, WebViewNavigationType type) override
    {
        asked.push_back({ request.URL(), type });
        return allow(request.URL());
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const foundation::URLError& error) override
    {
        events.push_back("fail " + error.domain + " " + std::to_string(error.code));
    }
    int ended() const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
            [](const std::string& e) { return e == "finish" || e.rfind("fail", 0) == 0; }));
    }
};

// A port on loopback that nothing listens on.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::string solidPNG(int width, int height, gfx::Color color)
{
    auto context = gfx::BitmapContext::create({ static_cast<float>(width), static_cast<float>(height) });
    context->setFillColor(color);
    context->fillRect({ 0, 0, static_cast<float>(width), static_cast<float>(height) });
    auto png = context->image()->pngData();
    return std::string(png.begin(), png.end());
}

constexpr const char* kIndexPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>  Test
   page </title></head>
<body>
<h1>Welcome</h1>
<p>Plain words here.</p>
<p><a href="second.html">Go to the second page</a></p>
<p><img src="/red.png" width="40" height="30"></p>
</body></html>)";

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.started()) << "the loopback HTTP server could not bind";
        server_.serve("/index.html", kIndexPage);
        server_.serve("/second.html", "<title>Second</title><p>Second page</p><p><a href='/third.html'>on</a></p>");
        server_.serve("/third.html", "<p>Third page</p>");
        server_.serve("/fourth.html", "<p>Fourth page</p>");
        server_.serve("/red.png", LoopbackWebServer::Resource { solidPNG(40, 30, gfx::Color(1, 0, 0)), "image/png" });
        web_ = std::make_shared<WebView>(ui::Rect { 0, 0, 800, 600 });
        web_->setDelegate(&delegate_);
        harness_.rootView().addSubview(web_);
        harness_.settle();
    }

    void TearDown() override
    {
        if (web_)
            web_->removeFromSuperview();
        web_.reset();
    }

    // Waits for the load under way to finish or fail; false when it does neither in time.
    bool waitForEnd(int endedBefore)
    {
        bool ended = harness_.runUntil([&] { return delegate_.ended() > endedBefore; }, 10);
        harness_.settle();
        return ended;
    }

    bool load(const std::string& url)
    {
        const int before = delegate_.ended();
        web_->loadRequest(URLRequest(url));
        return waitForEnd(before);
    }

    template <typename Step> bool navigate(Step step)
    {
        const int before = delegate_.ended();
        step();
        return waitForEnd(before);
    }

    // How many pixels of the window inside `rect` pass `test`.
    int countPixels(ui::Rect rect, const std::function<bool(int r, int g, int b)>& test)
    {
        harness_.settle();
        int w = 0, h = 0;
        auto pixels = harness_.window().readPixels(&w, &h);
        int count = 0;
        for (int y = std::max(0, int(rect.y())); y < std::min(h, int(rect.maxY())); ++y)
            for (int x = std::max(0, int(rect.x())); x < std::min(w, int(rect.maxX())); ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                count += test(p[0], p[1], p[2]) ? 1 : 0;
            }
        return count;
    }

    static bool isBlue(int r, int g, int b) { return b > 180 && r < 120 && g < 120; }
    static bool isDark(int r, int g, int b) { return r < 100 && g < 100 && b < 100; }
    static bool isRed(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }

    testsupport::UiHarness harness_;
    LoopbackWebServer server_;
    RecordingDelegate delegate_;
    std::shared_ptr<WebView> web_;
};

TEST_F(WebViewTest, ShowsThePagesTextLinksAndImagesWhenTheLoadFinishes)
{
    ASSERT_TRUE(load(server_.url("/index.html")));
    EXPECT_EQ(delegate_.events, (std::vector<std::string> { "start", "finish" }));
    EXPECT_EQ(web_->pageTitle(), "Test page");
    EXPECT_EQ(web_->pageText(), "Welcome\nPlain words here.\nGo to the second page");
    EXPECT_EQ(web_->request().URL(), server_.url("/index.html"));

    auto links = web_->links();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].URL, server_.url("/second.html"));
    EXPECT_EQ(links[0].text, "Go to the second page");
    ASSERT_FALSE(links[0].rects.empty());
    ui::Rect link = links[0].rects.front();
    for (const auto& r : links[0].rects)
        link = link.unionWith(r);

    // The link is drawn blue where the view says it is; the text above it is dark, not blue.
    EXPECT_GT(countPixels(link, isBlue), 20);
    const ui::Rect above { 0, 0, 800, link.y() };
    EXPECT_GT(countPixels(above, isDark), 50);
    EXPECT_EQ(countPixels(above, isBlue), 0);
    // The image arrived before the load was reported finished: 40 x 30 red pixels below the link.
    EXPECT_GE(countPixels({ 0, link.maxY(), 800, 100 }, isRed), 40 * 30 * 9 / 10);

    EXPECT_EQ(web_->linkAtPoint({ link.midX(), link.midY() }), server_.url("/second.html"));
    EXPECT_EQ(web_->linkAtPoint({ link.maxX() + 50, link.midY() }), std::nullopt);
    EXPECT_EQ(web_->linkAtPoint({ 10, above.midY() }), std::nullopt);
}

TEST_F(WebViewTest, TappingALinkAsksTheDelegateAndLoadsItsPage)
{
    ASSERT_TRUE(load(server_.url("/index.html")));
    const auto link = web_->links().at(0).rects.at(0);

    ASSERT_TRUE(navigate([&] { harness_.tap({ link.midX(), link.midY() }); }));

    ASSERT_FALSE(delegate_.asked.empty());
    EXPECT_EQ(delegate_.asked.back().url, server_.url("/second.html"));
    EXPECT_EQ(delegate_.asked.back().type, WebViewNavigationType::linkClicked);
    EXPECT_EQ(delegate_.events.back(), "finish");
    EXPECT_EQ(web_->request().URL(), server_.url("/second.html"));
    EXPECT_EQ(web_->pageText(), "Second page\non");
    EXPECT_TRUE(web_->canGoBack());

    // A tap beside the text follows nothing.
    const size_t asked = delegate_.asked.size();
    harness_.tap({ 700, 500 });
    // A followed link would be fetched on the connection's thread: real time, the shortest
    // wait that lets its start through.
    harness_.runFor(0.5);
    EXPECT_EQ(delegate_.asked.size(), asked);
}

TEST_F(WebViewTest, BackAndForwardWalkTheHistoryAndANewPageDropsWhatLayAhead)
{
    ASSERT_TRUE(load(server_.url("/second.html")));
    ASSERT_TRUE(load(server_.url("/third.html")));
    ASSERT_TRUE(load(server_.url("/fourth.html")));
    EXPECT_FALSE(web_->canGoForward());

    struct Step {
        void (WebView::*move)();
        const char* text;
        bool canGoBack, canGoForward;
    };
    const Step steps[] = {
        { &WebView::goBack, "Third page", true, true },
        { &WebView::goBack, "Second page\non", false, true },
        { &WebView::goForward, "Third page", true, true },
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(navigate([&] { (web_.get()->*step.move)(); }));
        EXPECT_EQ(delegate_.asked.back().type, WebViewNavigationType::backForward);
        EXPECT_EQ(web_->pageText(), step.text);
        EXPECT_EQ(web_->canGoBack(), step.canGoBack) << step.text;
        EXPECT_EQ(web_->canGoForward(), step.canGoForward) << step.text;
    }

    ASSERT_TRUE(load(server_.url("/index.html")));
    EXPECT_FALSE(web_->canGoForward());
    ASSERT_TRUE(navigate([&] { web_->goBack(); }));
    EXPECT_EQ(web_->pageText(), "Third page");
}

TEST_F(WebViewTest, AFailedLoadIsReportedAndLeavesThePageOnDisplay)
{
    server_.serve("/movie.mkv", LoopbackWebServer::Resource { std::string(1000, 'x'), "video/x-matroska" });
    server_.serve("/huge.html", std::string(WebView::kMaxPageBytes + 1, 'a'));
    const struct {
        const char* what;
        std::string url;
        std::string expected;
    } cases[] = {
        { "nobody listening", "http://127.0.0.1:" + std::to_string(closedPort()) + "/",
            "fail NSURLErrorDomain " + std::to_string(foundation::URLErrorCannotConnectToHost) },
        { "a movie is no page", server_.url("/movie.mkv"), "fail WebKitErrorDomain 102" },
        { "a page past the limit", server_.url("/huge.html"), "fail WebKitErrorDomain 103" },
        { "a protocol the view does not speak", "ftp://127.0.0.1/file.html",
            "fail NSURLErrorDomain " + std::to_string(foundation::URLErrorUnsupportedURL) },
    };
    ASSERT_TRUE(load(server_.url("/second.html")));
    for (const auto& c : cases) {
        delegate_.events.clear();
        ASSERT_TRUE(load(c.url)) << c.what;
        EXPECT_EQ(delegate_.events, (std::vector<std::string> { "start", c.expected })) << c.what;
        EXPECT_EQ(web_->pageText(), "Second page\non") << c.what;
        EXPECT_EQ(web_->request().URL(), server_.url("/second.html")) << c.what;
        EXPECT_FALSE(web_->canGoBack()) << c.what;
        EXPECT_FALSE(web_->isLoading()) << c.what;
    }
}

TEST_F(WebViewTest, AnAddressThatIsNoURLLoadsNothingAndARefusedRequestNeither)
{
    web_->loadRequest(URLRequest("not a url"));
    delegate_.allow = [](const std::string&) { return false; };
    web_->loadRequest(URLRequest(server_.url("/index.html")));
    // A request that went out anyway would reach the server on its own thread: real time, the
    // shortest wait that lets it through.
    harness_.runFor(0.3);
    EXPECT_TRUE(delegate_.events.empty());
    ASSERT_EQ(delegate_.asked.size(), 1u);
    EXPECT_FALSE(server_.wasRequested("/index.html"));
    EXPECT_TRUE(web_->request().URL().empty());
}

TEST_F(WebViewTest, ScriptsNeverRun)
{
    server_.serve("/scripted.html", R"(<html><head>
<script src="/evil.js"></script>
<script>document.write('INJECTED'); location = '/by-inline-script';</script>
</head>
<body onload="location='/by-onload'">
<p>Visible text</p>
<script>document.write('ALSO INJECTED')</script>
<noscript>Scripts are off</noscript>
<p><a href="javascript:location='/by-link'">Run me</a></p>
<img src="/missing.png" width="10" height="10" onerror="location='/by-onerror'">
</body></html>)");
    server_.serve("/evil.js", LoopbackWebServer::Resource { "location='/by-file'", "text/javascript" });

    ASSERT_TRUE(load(server_.url("/scripted.html")));
    EXPECT_EQ(web_->pageText(), "Visible text\nScripts are off\nRun me");
    const auto link = web_->links().at(0);
    EXPECT_EQ(link.URL.rfind("javascript:", 0), 0u);

    delegate_.events.clear();
    ASSERT_TRUE(navigate([&] { harness_.tap({ link.rects.at(0).midX(), link.rects.at(0).midY() }); }));
    EXPECT_EQ(delegate_.events,
        (std::vector<std::string> {
            "start", "fail NSURLErrorDomain " + std::to_string(foundation::URLErrorUnsupportedURL) }));
    EXPECT_EQ(web_->request().URL(), server_.url("/scripted.html"));
    // A script's request would reach the server on its own thread: real time, the shortest wait
    // that lets it through.
    harness_.runFor(0.3);
    for (const char* path : { "/evil.js", "/by-inline-script", "/by-onload", "/by-link", "/by-onerror", "/by-file" })
        EXPECT_FALSE(server_.wasRequested(path)) << path;
}

TEST_F(WebViewTest, EveryStartedLoadEndsOnceAndAStoppedOrReplacedOneFailsAsCancelled)
{
    server_.serve("/slow.html",
        LoopbackWebServer::Resource { "<p>Slow page</p>", "text/html", 200, "", std::chrono::milliseconds(800) });
    const std::string cancelled = "fail NSURLErrorDomain " + std::to_string(foundation::URLErrorCancelled);

    web_->loadRequest(URLRequest(server_.url("/slow.html")));
    EXPECT_TRUE(web_->isLoading());
    web_->stopLoading();
    EXPECT_FALSE(web_->isLoading());
    web_->loadRequest(URLRequest(server_.url("/slow.html")));
    ASSERT_TRUE(navigate([&] { web_->loadRequest(URLRequest(server_.url("/index.html"))); }));
    // Long enough for the slow replies to arrive, had anyone still listened: they come on the
    // connections' threads, on real time.
    harness_.runFor(1.2);

    EXPECT_EQ(
        delegate_.events, (std::vector<std::string> { "start", cancelled, "start", cancelled, "start", "finish" }));
    EXPECT_EQ(web_->pageTitle(), "Test page");
}

TEST_F(WebViewTest, ARedirectIsPutToTheDelegateAgain)
{
    server_.serve("/go", LoopbackWebServer::Resource { "", "text/html", 302, "/clip.mkv" });
    server_.serve("/clip.mkv", LoopbackWebServer::Resource { std::string(100, 'x'), "text/html" });
    server_.serve("/moved", LoopbackWebServer::Resource { "", "text/html", 301, "/third.html" });
    delegate_.allow = [](const std::string& url) { return !url.ends_with(".mkv"); };

    ASSERT_TRUE(load(server_.url("/second.html")));
    ASSERT_TRUE(load(server_.url("/go")));
    EXPECT_EQ(delegate_.events.back(), "fail WebKitErrorDomain 102");
    EXPECT_EQ(delegate_.asked.back().url, server_.url("/clip.mkv"));
    EXPECT_EQ(web_->pageText(), "Second page\non");

    ASSERT_TRUE(load(server_.url("/moved")));
    EXPECT_EQ(delegate_.events.back(), "finish");
    EXPECT_EQ(web_->request().URL(), server_.url("/third.html"));

    // Each step is asked before it is fetched: the refused movie never was, and a redirect to
    // an application's own scheme reaches the delegate too.
    auto asked = server_.requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/clip.mkv"), 0);
    server_.serve("/signin", LoopbackWebServer::Resource { "", "text/html", 302, "db-key://2/token?code=c&state=s" });
    delegate_.allow = [](const std::string& url) { return url.rfind("db-", 0) != 0; };
    ASSERT_TRUE(load(server_.url("/signin")));
    EXPECT_EQ(delegate_.asked.back().url, "db-key://2/token?code=c&state=s");
    EXPECT_EQ(delegate_.events.back(), "fail WebKitErrorDomain 102");
}

TEST_F(WebViewTest, APageGivenAsAStringResolvesAgainstItsBaseAndComesBackFromHistory)
{
    ASSERT_TRUE(navigate([&] {
        web_->loadHTMLStringBaseURL("<p>From a string <a href='third.html'>next</a></p>", server_.url("/dir/"));
    }));
    EXPECT_EQ(web_->links().at(0).URL, server_.url("/dir/third.html"));
    ASSERT_TRUE(load(server_.url("/third.html")));
    ASSERT_TRUE(navigate([&] { web_->goBack(); }));
    EXPECT_EQ(web_->pageText(), "From a string next");
    EXPECT_FALSE(server_.wasRequested("/dir/"));
}

// A PNG whose header claims a picture too large to decode.
std::string oversizedPNGHeader()
{
    std::string bytes = solidPNG(2, 2, gfx::Color(0, 1, 0));
    // IHDR's width sits at bytes 16 to 19 (big-endian).
    bytes[16] = 0;
    bytes[17] = 1;
    bytes[18] = 0;
    bytes[19] = 0;
    return bytes;
}

TEST_F(WebViewTest, DocumentsOfEachKindAreShownInTheirOwnCharacterSet)
{
    const struct {
        const char* path;
        LoopbackWebServer::Resource resource;
        const char* text;
    } cases[] = {
        { "/latin1.html", { "<p>caf\xe9 cr\xe8me</p>", "text/html; charset=iso-8859-1" }, "caf\xc3\xa9 cr\xc3\xa8me" },
        { "/meta.html", { "<meta charset='windows-1252'><p>\x80 5</p>", "text/html" }, "\xe2\x82\xac 5" },
        { "/utf8.html", { "<p>\xc3\xbc\x62\x65r</p>", "text/html" }, "\xc3\xbc\x62\x65r" },
        { "/notes.txt", { "first  line\n<b>second</b>", "text/plain" }, "first  line\n<b>second</b>" },
        { "/picture.png", { solidPNG(30, 20, gfx::Color(1, 0, 0)), "image/png" }, "" },
        // Too large to decode: shown as nothing, and the page still finishes.
        { "/bomb.html", { "<p>before<img src='/bomb.png'>after</p>", "text/html" }, "before after" },
    };
    server_.serve("/bomb.png", LoopbackWebServer::Resource { oversizedPNGHeader(), "image/png" });
    for (const auto& c : cases) {
        server_.serve(c.path, c.resource);
        delegate_.events.clear();
        ASSERT_TRUE(load(server_.url(c.path))) << c.path;
        EXPECT_EQ(delegate_.events.back(), "finish") << c.path;
        EXPECT_EQ(web_->pageText(), c.text) << c.path;
    }
    EXPECT_TRUE(server_.wasRequested("/bomb.png"));
    ASSERT_TRUE(load(server_.url("/picture.png")));
    EXPECT_GE(countPixels({ 0, 0, 100, 100 }, isRed), 30 * 20 * 9 / 10);
}

TEST_F(WebViewTest, ALinkFurtherDownIsDrawnAndFollowedWhereItIsScrolledTo)
{
    std::string html;
    for (int i = 0; i < 80; ++i)
        html += "<p>Paragraph " + std::to_string(i) + "</p>";
    html += "<p><a href='/third.html'>far link</a></p>";
    server_.serve("/long.html", html);
    ASSERT_TRUE(load(server_.url("/long.html")));
    ASSERT_GT(web_->contentSize().height, 2 * web_->bounds().height());

    const ui::Rect link = web_->links().at(0).rects.at(0);
    web_->scrollRectToVisible(link, false);
    harness_.settle();
    const ui::Point shown = web_->convertPointToView({ link.midX(), link.midY() }, nullptr);
    ASSERT_LT(shown.y, 600);
    EXPECT_GT(
        countPixels({ shown.x - link.width() / 2, shown.y - link.height() / 2, link.width(), link.height() }, isBlue),
        20);
    ASSERT_TRUE(navigate([&] { harness_.tap(shown); }));
    EXPECT_EQ(web_->request().URL(), server_.url("/third.html"));
    EXPECT_EQ(web_->contentOffset().y, 0) << "a new page starts at its top";
}

TEST_F(WebViewTest, APageFromTheNetworkCannotOpenALocalFileButCodeCan)
{
    testsupport::TempDir folder;
    const std::string path = folder.path() + "/local page.html";
    testsupport::writeFile(path, "<p>Local secret</p>");
    const std::string url = "file://" + folder.path() + "/local%20page.html";
    server_.serve("/linking.html", "<p><a href='" + url + "'>local</a></p>");

    ASSERT_TRUE(load(server_.url("/linking.html")));
    const auto link = web_->links().at(0).rects.at(0);
    delegate_.events.clear();
    ASSERT_TRUE(navigate([&] { harness_.tap({ link.midX(), link.midY() }); }));
    EXPECT_EQ(delegate_.events, (std::vector<std::string> { "start", "fail WebKitErrorDomain 101" }));
    EXPECT_EQ(web_->pageText(), "local");

    ASSERT_TRUE(load(url));
    EXPECT_EQ(delegate_.events.back(), "finish");
    EXPECT_EQ(web_->pageText(), "Local secret");
}

TEST_F(WebViewTest, ManyImagesAllArriveBeforeTheLoadFinishesAndAMissingOneDoesNotHoldItUp)
{
    constexpr int kImages = 3 * static_cast<int>(WebView::kMaxImageLoads);
    std::string html = "<p><img src='/missing.png' width='12' height='12'>";
    for (int i = 0; i < kImages; ++i) {
        const std::string path = "/img" + std::to_string(i) + ".png";
        server_.serve(path, LoopbackWebServer::Resource { solidPNG(12, 12, gfx::Color(1, 0, 0)), "image/png" });
        html += "<img src='" + path + "'> ";
    }
    server_.serve("/gallery.html", html + "</p>");

    ASSERT_TRUE(load(server_.url("/gallery.html")));
    EXPECT_EQ(delegate_.events, (std::vector<std::string> { "start", "finish" }));
    EXPECT_FALSE(web_->isLoading());
    EXPECT_TRUE(server_.wasRequested("/missing.png"));
    EXPECT_GE(countPixels({ 0, 0, 800, 100 }, isRed), kImages * 144 * 9 / 10);
}

TEST(WebViewURLs, WellFormedURLsAndReferencesResolvedAgainstABase)
{
    const struct {
        const char* reference;
        const char* base;
        const char* resolved;
    } references[] = {
        { "b.html", "http://h/a/index.html", "http://h/a/b.html" },
        { "../up.html", "http://h/a/b/", "http://h/a/up.html" },
        { "/x?y=1#f", "http://h/a/", "http://h/x?y=1#f" },
        { "//other/p", "https://h/", "https://other/p" },
        { "  http://h/\xc3\xa4 b.mkv  ", "http://base/", "http://h/%C3%A4%20b.mkv" },
        { "rtsp://cam/live", "http://h/", "rtsp://cam/live" },
    };
    for (const auto& r : references)
        EXPECT_EQ(net::resolveURL(r.reference, r.base), r.resolved) << r.reference;

    const struct {
        const char* url;
        bool wellFormed;
    } urls[] = {
        { "http://h", true },
        { "about:blank", true },
        { "HTTP://H/Path", true },
        { "example.com", false },
        { "1http://x", false },
        { "http://a b", false },
        { "http://a\tb", false },
        { "", false },
    };
    for (const auto& u : urls)
        EXPECT_EQ(net::isWellFormedURL(u.url), u.wellFormed) << u.url;
}

} // namespace
