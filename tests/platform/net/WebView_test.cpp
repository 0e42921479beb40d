/*
 * Drives a WebView in a test window against the loopback server and checks three sides of it: what
 * the delegate is asked and told, what the server is asked for, and what the page and the window
 * then hold. Loads, scripts, input and drawing finish some time after they are started, so a test
 * takes a step and then runs the harness until a condition holds or a limit passes. The base
 * fixture owns the server, the delegate and the view; a second fixture adds a page with a text
 * field for the clipboard and focus tests.
 */
#include "platform/net/WebView.h"

#include "platform/foundation/Container.h"
#include "platform/net/WebEngine.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "tests/platform/net/LoopbackWebServer.h"
#include "tests/support/UiHarness.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <filesystem>
#include <fstream>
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

// Keeps the view's questions and reports so that a test can look at them after the fact. Nothing
// is cleared between loads, so a test that loads more than once compares against an earlier count
// or looks at the last entry.
struct RecordingDelegate : net::WebViewDelegate {
    struct Asked {
        std::string url;
        WebViewNavigationType type;
    };
    std::vector<Asked> asked;
    // "URL as FILENAME", in order.
    std::vector<std::string> downloads;
    // "start", "finish" or "fail DOMAIN CODE", in order.
    std::vector<std::string> events;
    // Replaced by tests that refuse some URLs; it may be swapped between loads.
    std::function<bool(const std::string&)> allow = [](const std::string&) { return true; };

    bool webViewShouldStartLoadWithRequest(WebView&, const URLRequest& request, WebViewNavigationType type) override
    {
        // Recorded before the answer is worked out, so wasAsked() also finds a URL that was
        // refused.
        asked.push_back({ request.URL(), type });
        return allow(request.URL());
    }
    void webViewDidReceiveDownload(WebView&, const URLRequest& request, const std::string& filename) override
    {
        downloads.push_back(request.URL() + " as " + filename);
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView&, const foundation::URLError& error) override
    {
        events.push_back("fail " + error.domain + " " + std::to_string(error.code));
    }
    // Counts loads that are over, whichever way they went. The events "start", "finish", "start",
    // "fail NSURLErrorDomain -1004" give 2.
    int ended() const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
            [](const std::string& e) { return e == "finish" || e.rfind("fail", 0) == 0; }));
    }
    // Looks through the whole history for the exact URL and type. The type matters when a page is
    // visited twice: a URL first asked for as other does not satisfy a check for backForward or
    // reload.
    bool wasAsked(const std::string& url, WebViewNavigationType type) const
    {
        return std::any_of(asked.begin(), asked.end(), [&](const Asked& a) { return a.url == url && a.type == type; });
    }
};

// A port on loopback that nothing listens on.
int closedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, which lets the kernel choose a free one;
    // getsockname() then tells which it was.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Closed without ever listening, so a connection to the port is refused at once instead of
    // waiting for an answer.
    close(fd);
    return ntohs(address.sin_port);
}

// The engine's processes: children of this process whose command names start with "WPE".
int engineProcesses()
{
    int count = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        // Entries of /proc that are not processes have no stat file inside them, and a process may
        // be gone by now; both fail to read and are skipped.
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, parent;
        if (!(stat >> pid >> name >> state >> parent))
            continue;
        // The kernel writes the command name in parentheses, hence "(WPE". A zombie has already
        // ended and merely waits to be reaped, so it does not count as running.
        if (parent == self && state != "Z" && name.rfind("(WPE", 0) == 0)
            ++count;
    }
    return count;
}

using PixelTest = bool (*)(int r, int g, int b);
bool isRed(int r, int g, int b)
{
    return r > 200 && g < 60 && b < 60;
}
// The bound is lower than for red and blue because the pages use #0a0, whose green is 170 and
// would fail a test for more than 200.
bool isGreen(int r, int g, int b)
{
    return g > 100 && r < 60 && b < 60;
}
bool isBlue(int r, int g, int b)
{
    return b > 200 && r < 60 && g < 60;
}

// The title's leading spaces and line break are there to be collapsed to "Links page". One link is
// relative and the other starts at the root, so both ways of resolving an address are covered.
constexpr const char* kLinksPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>  Links
   page </title><style>body{margin:0;font:20px sans-serif} a{display:block;height:40px}</style></head>
<body><p>Plain words here.</p>
<a href="second.html">Go to the second page</a>
<a href="/clip.mkv">A movie</a>
</body></html>)";

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test's body, but TearDown() still
        // runs, with web_ not yet created.
        ASSERT_TRUE(server_.started()) << "the loopback HTTP server could not bind";
        server_.serve("/index.html", kLinksPage);
        server_.serve("/second.html", "<title>Second</title><p>Second page</p>");
        server_.serve("/third.html", "<p>Third page</p>");
        server_.serve("/clip.mkv", LoopbackWebServer::Resource { "not a movie", "video/x-matroska" });
        // The view starts at the window's origin, so tests use the same coordinates for boxes in
        // the page, taps and pixels read from the window.
        web_ = std::make_shared<WebView>(ui::Rect { 0, 0, 800, 600 });
        web_->setDelegate(&delegate_);
        harness_.rootView().addSubview(web_);
        harness_.settle();
    }

    // The view goes first, while the window, the server and the delegate it was given are still
    // there.
    void TearDown() override
    {
        if (web_)
            web_->removeFromSuperview();
        web_.reset();
    }

    // Waits for the load under way to finish or fail; false when it does neither in time.
    bool waitForEnd(int endedBefore)
    {
        return harness_.runUntil([&] { return delegate_.ended() > endedBefore; }, 20);
    }

    // The count is read before the step runs, so a load that ends during the step itself is not
    // missed. True means that a load ended, not that it succeeded: tests of failures pass through
    // here too and then look at the last event.
    template <typename Step> bool navigate(Step step)
    {
        const int before = delegate_.ended();
        step();
        return waitForEnd(before);
    }

    bool load(const std::string& url)
    {
        return navigate([&] { web_->loadRequest(URLRequest(url)); });
    }

    // How many pixels of the window inside `rect` pass `test`.
    int countPixels(ui::Rect rect, PixelTest test)
    {
        // Lets pending work reach the window before its pixels are read.
        harness_.settle();
        int w = 0, h = 0;
        auto pixels = harness_.window().readPixels(&w, &h);
        int count = 0;
        for (int y = std::max(0, int(rect.y())); y < std::min(h, int(rect.maxY())); ++y)
            for (int x = std::max(0, int(rect.x())); x < std::min(w, int(rect.maxX())); ++x) {
                // Four bytes a pixel, row after row without padding: in a window 800 wide, pixel
                // (150, 2) starts at (2 * 800 + 150) * 4 = 7000. The loops are clipped to the
                // window, so a part of the rectangle outside it adds nothing.
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                count += test(p[0], p[1], p[2]) ? 1 : 0;
            }
        return count;
    }

    // Waits until the window shows `test` over nearly all of `rect` (the engine draws on its own
    // thread, after the load is reported).
    bool shows(ui::Rect rect, PixelTest test)
    {
        // The slack leaves room for text and soft edges. A table cell's box of 110 by 40 has 4400
        // pixels, of which 4180 must pass, so its letter may cover up to 220.
        const int wanted = static_cast<int>(rect.width() * rect.height() * 0.95f);
        return harness_.runUntil([&] { return countPixels(rect, test) >= wanted; }, 20);
    }

    // The value of `script` in the page, waited for.
    std::string evaluate(const std::string& script)
    {
        std::optional<std::string> value;
        bool done = false;
        // The answer comes through a callback, so the harness has to run until it arrives. Many
        // tests call this inside a runUntil() condition, which means that one wait runs within
        // another.
        web_->evaluateJavaScript(script, [&](std::optional<std::string> v) {
            value = std::move(v);
            done = true;
        });
        EXPECT_TRUE(harness_.runUntil([&] { return done; }, 20)) << script;
        return value.value_or("<none>");
    }

    ui::Point centreOfLink(const std::string& text)
    {
        // The text must match exactly. A link can have several rectangles, and the middle of the
        // first one lies on the link, which the middle of them all together might not.
        for (const auto& link : web_->links())
            if (link.text == text && !link.rects.empty())
                return { link.rects.front().midX(), link.rects.front().midY() };
        // Not a fatal failure: the caller goes on with a default point, and the test is marked as
        // failed.
        ADD_FAILURE() << "no link " << text;
        return {};
    }

    testsupport::UiHarness harness_;
    LoopbackWebServer server_;
    RecordingDelegate delegate_;
    // Declared last, so it would be destroyed before the delegate, the server and the harness even
    // without TearDown().
    std::shared_ptr<WebView> web_;
};

TEST_F(WebViewTest, ScriptsStylesAndTablesAreLaidOutByTheEngine)
{
    struct Box {
        ui::Rect rect;
        PixelTest colour;
    };
    struct Case {
        const char* name;
        const char* page;
        const char* text;
        std::vector<Box> boxes;
    };
    // The boxes follow from the styles. In the grid, a column of 100 and a gap of 50 put the
    // second box at 150; its 150 and another gap put the third at 350. The table's cells start at
    // 0, 120 and 240, and their boxes are drawn in by 5 at the sides and 10 at top and bottom. The
    // first case writes its text in the colour of its background so that the letters do not
    // disturb the count.
    const Case cases[] = {
        { "a script paints the page",
            R"(<body style="margin:0"><div id="box">waiting</div><script>
                const box = document.getElementById('box');
                box.textContent = 'painted';
                box.style.cssText = 'width:200px;height:100px;background:#f00;color:#f00';
              </script></body>)",
            "painted", { { { 0, 0, 200, 100 }, isRed } } },
        { "a grid puts three boxes side by side",
            R"(<style>body{margin:0} .g{display:grid;grid-template-columns:100px 150px 100px;column-gap:50px}
                .g div{height:80px}</style>
              <div class="g"><div style="background:#f00"></div><div style="background:#0a0"></div>
              <div style="background:#00f"></div></div>)",
            "", { { { 0, 0, 100, 80 }, isRed }, { { 150, 0, 150, 80 }, isGreen }, { { 350, 0, 100, 80 }, isBlue } } },
        { "a table keeps its columns",
            R"(<style>body{margin:0} table{border-collapse:collapse} td{width:120px;height:60px;padding:0}</style>
              <table><tr><td style="background:#f00">A</td><td style="background:#0a0">B</td>
              <td style="background:#00f">C</td></tr></table>)",
            "A B C",
            { { { 5, 10, 110, 40 }, isRed }, { { 125, 10, 110, 40 }, isGreen }, { { 245, 10, 110, 40 }, isBlue } } },
    };
    for (const Case& c : cases) {
        server_.serve("/case.html", c.page);
        ASSERT_TRUE(load(server_.url("/case.html"))) << c.name;
        EXPECT_EQ(web_->pageText(), c.text) << c.name;
        for (const Box& box : c.boxes)
            EXPECT_TRUE(shows(box.rect, box.colour)) << c.name << " at " << box.rect.x() << "," << box.rect.y();
    }
}

TEST_F(WebViewTest, ALoadIsAskedForStartsAndFinishesWithThePageRead)
{
    ASSERT_TRUE(load(server_.url("/index.html")));
    // Compared as a whole list, so a report that came twice would fail as well.
    EXPECT_EQ(delegate_.events, (std::vector<std::string> { "start", "finish" }));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/index.html"), WebViewNavigationType::other));
    EXPECT_FALSE(web_->isLoading());
    EXPECT_EQ(web_->request().URL(), server_.url("/index.html"));
    EXPECT_EQ(web_->pageTitle(), "Links page");
    EXPECT_EQ(web_->pageText(), "Plain words here.\nGo to the second page\nA movie");
    ASSERT_EQ(web_->links().size(), 2u);
    EXPECT_EQ(web_->links()[0].URL, server_.url("/second.html"));
    EXPECT_EQ(web_->linkAtPoint(centreOfLink("A movie")), server_.url("/clip.mkv"));
    // The links stretch across the page but are 40 high each and sit near the top, so this corner
    // has none.
    EXPECT_EQ(web_->linkAtPoint({ 790, 590 }), std::nullopt);
}

TEST_F(WebViewTest, ATappedLinkIsAskedAndLoadedButAMovieIsCaughtInsteadOfLoaded)
{
    // Set before the first load, which it lets through because /index.html has no .mkv in it.
    delegate_.allow = [](const std::string& url) { return url.find(".mkv") == std::string::npos; };
    ASSERT_TRUE(load(server_.url("/index.html")));

    // The question comes back before anything is requested; nothing starts.
    ui::Point movie = centreOfLink("A movie");
    harness_.tap(movie);
    // Waits for the question rather than through navigate(): a refused tap ends no load, so
    // ended() would not move.
    ASSERT_TRUE(harness_.runUntil(
        [&] { return delegate_.wasAsked(server_.url("/clip.mkv"), WebViewNavigationType::linkClicked); }, 20));
    EXPECT_FALSE(server_.wasRequested("/clip.mkv"));
    // Still the start and finish of the first page.
    EXPECT_EQ(delegate_.events.size(), 2u);
    EXPECT_EQ(web_->request().URL(), server_.url("/index.html"));

    ASSERT_TRUE(navigate([&] { harness_.tap(centreOfLink("Go to the second page")); }));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/second.html"), WebViewNavigationType::linkClicked));
    EXPECT_EQ(web_->pageText(), "Second page");
    EXPECT_EQ(web_->request().URL(), server_.url("/second.html"));
}

TEST_F(WebViewTest, AFormIsPostedToTheServerWithWhatWasTypedIntoIt)
{
    server_.serve("/form.html", R"(<body style="margin:0"><form method="post" action="/answer">
        <input name="q" style="display:block;width:300px;height:40px">
        <button type="submit" style="display:block;width:300px;height:40px">Send</button></form></body>)");
    server_.serve("/answer", "<p>Thanks</p>");
    ASSERT_TRUE(load(server_.url("/form.html")));
    harness_.tap({ 100, 20 });
    // The focus moves after the tap has been handled in the page; keys sent before that might not
    // reach the field.
    ASSERT_TRUE(harness_.runUntil([&] { return evaluate("document.activeElement.name") == "q"; }, 20));
    harness_.typeText("two words");
    // The form must hold the whole text before it is sent, or the body checked below could be cut
    // short.
    ASSERT_TRUE(harness_.runUntil([&] { return evaluate("document.forms[0].q.value") == "two words"; }, 20));

    // The button is the second block, below the field, so y 60 falls on it.
    ASSERT_TRUE(navigate([&] { harness_.tap({ 100, 60 }); }));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/answer"), WebViewNavigationType::formSubmitted));
    ASSERT_EQ(server_.posts().size(), 1u);
    // Form encoding turns the space into a plus sign.
    EXPECT_EQ(server_.posts()[0].body, "q=two+words");
    EXPECT_EQ(web_->pageText(), "Thanks");
}

TEST_F(WebViewTest, BackAndForwardWalkTheHistoryAndAreAskedFor)
{
    EXPECT_FALSE(web_->canGoBack());
    // Leaves three entries with the view on the last. The steps below go to the second, the first,
    // and the second again, where there is a page on either side.
    for (const char* page : { "/index.html", "/second.html", "/third.html" })
        ASSERT_TRUE(load(server_.url(page)));
    ASSERT_TRUE(web_->canGoBack());
    EXPECT_FALSE(web_->canGoForward());

    ASSERT_TRUE(navigate([&] { web_->goBack(); }));
    EXPECT_EQ(web_->pageText(), "Second page");
    // This URL was asked for before as other; the type shows that going back asks anew.
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/second.html"), WebViewNavigationType::backForward));
    ASSERT_TRUE(navigate([&] { web_->goBack(); }));
    EXPECT_EQ(web_->request().URL(), server_.url("/index.html"));
    EXPECT_FALSE(web_->canGoBack());
    ASSERT_TRUE(navigate([&] { web_->goForward(); }));
    EXPECT_EQ(web_->pageText(), "Second page");
    EXPECT_TRUE(web_->canGoForward());

    // Reload asks again, as a reload.
    ASSERT_TRUE(navigate([&] { web_->reload(); }));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/second.html"), WebViewNavigationType::reload));
}

TEST_F(WebViewTest, FailuresAreReportedOnceAndTheShownPageStays)
{
    server_.serve("/slow.html",
        LoopbackWebServer::Resource { "<p>Slow</p>", "text/html", 200, {}, std::chrono::milliseconds(10000) });
    // The page that must still be there after the failures below.
    ASSERT_TRUE(load(server_.url("/second.html")));

    // Nothing listens.
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    // True although nothing can be loaded, since a failure ends the load too.
    ASSERT_TRUE(load(closed));
    EXPECT_EQ(delegate_.events.back(), "fail NSURLErrorDomain -1004");
    EXPECT_FALSE(web_->isLoading());
    EXPECT_EQ(web_->pageText(), "Second page");

    // Stopped while the server still thinks.
    web_->loadRequest(URLRequest(server_.url("/slow.html")));
    // The server logs the path before it sleeps, so once it is seen here the answer is up to 10
    // seconds away and the stop falls in the middle of the load.
    ASSERT_TRUE(harness_.runUntil([&] { return web_->isLoading() && server_.wasRequested("/slow.html"); }, 20));
    ASSERT_TRUE(navigate([&] { web_->stopLoading(); }));
    EXPECT_EQ(delegate_.events.back(), "fail NSURLErrorDomain -999");
    EXPECT_FALSE(web_->isLoading());

    // Refused, or no URL at all: nothing starts.
    const auto before = delegate_.events;
    delegate_.allow = [](const std::string&) { return false; };
    web_->loadRequest(URLRequest(server_.url("/third.html")));
    web_->loadRequest(URLRequest("not a url"));
    // With no event to wait for, the recorded question is the sign that the refusal has been dealt
    // with.
    ASSERT_TRUE(harness_.runUntil(
        [&] { return delegate_.wasAsked(server_.url("/third.html"), WebViewNavigationType::other); }, 20));
    EXPECT_EQ(delegate_.events, before);
    EXPECT_FALSE(server_.wasRequested("/third.html"));
    EXPECT_EQ(web_->pageText(), "Second page");
}

TEST_F(WebViewTest, ARedirectIsAskedForAndCanBeCaught)
{
    server_.serve("/moved", LoopbackWebServer::Resource { "", "text/html", 302, "/second.html" });
    ASSERT_TRUE(load(server_.url("/moved")));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/second.html"), WebViewNavigationType::other));
    // The request follows the redirect and ends up as the target, not as /moved.
    EXPECT_EQ(web_->request().URL(), server_.url("/second.html"));

    // A sign-in catches its redirect: the target is never requested and the load ends.
    server_.serve("/signin", LoopbackWebServer::Resource { "", "text/html", 302, "/callback?code=1" });
    delegate_.allow = [](const std::string& url) { return url.find("/callback") == std::string::npos; };
    // Unlike a refused tap, this refusal comes when a load is already under way, so that load has
    // to end and is reported as a failure with code 102.
    ASSERT_TRUE(load(server_.url("/signin")));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/callback?code=1"), WebViewNavigationType::other));
    // The server logs paths without their query, so this also covers /callback?code=1.
    EXPECT_FALSE(server_.wasRequested("/callback"));
    EXPECT_EQ(delegate_.events.back(), "fail WebKitErrorDomain 102");
}

TEST_F(WebViewTest, TheWheelAndADragScrollThePage)
{
    server_.serve("/long.html", R"(<body style="margin:0"><div style="height:5000px;background:#f00"></div></body>)");
    ASSERT_TRUE(load(server_.url("/long.html")));
    // Waits for the page to be drawn before dragging on it.
    ASSERT_TRUE(shows({ 0, 0, 800, 600 }, isRed));
    harness_.drag({ 400, 500 }, { 400, 200 }, 10);
    // The pointer moves up by 300, and the page should follow by 250 to 300: up to 50 may be lost
    // on the way, but the page may not run ahead of the drag.
    ASSERT_TRUE(harness_.runUntil([&] { return std::stoi(evaluate("scrollY")) >= 250; }, 20));
    const int dragged = std::stoi(evaluate("scrollY"));
    EXPECT_LE(dragged, 300);
    // The wheel turned towards the user moves on down the page.
    web_->scrollWheel(0, -3);
    ASSERT_TRUE(harness_.runUntil([&] { return std::stoi(evaluate("scrollY")) > dragged; }, 20));
}

TEST_F(WebViewTest, APageGivenAsAStringResolvesAgainstItsBaseAndDocumentsRunNoScripts)
{
    server_.serve(
        "/style.css", LoopbackWebServer::Resource { "div{width:100px;height:50px;background:#00f}", "text/css" });
    const std::string page = R"(<link rel="stylesheet" href="style.css"><body style="margin:0"><div></div>
        <p id="p">static</p><script>document.getElementById('p').textContent = 'scripted'</script></body>)";
    // With the base at the server's root, style.css becomes /style.css. The blue box shows that
    // the sheet was fetched, as nothing else gives the div a size or colour.
    ASSERT_TRUE(navigate([&] { web_->loadHTMLStringBaseURL(page, server_.url("/")); }));
    EXPECT_TRUE(shows({ 0, 0, 100, 50 }, isBlue));
    EXPECT_EQ(web_->pageText(), "scripted");

    // The page is loaded again after the switch, and its paragraph then keeps the text from the
    // markup. pageText() has to go on working with the page's own scripts turned off.
    web_->setPageScriptsEnabled(false);
    ASSERT_TRUE(navigate([&] { web_->loadHTMLStringBaseURL(page, server_.url("/")); }));
    EXPECT_EQ(web_->pageText(), "static");
}

TEST_F(WebViewTest, SiteDataLivesUnderTheLibraryAndTheEngineEndsWithTheLastView)
{
    // The max-age makes this a lasting cookie rather than one for the session, so that it belongs
    // in the cookie file looked for at the end.
    server_.serve("/store.html", R"(<script>document.cookie = 'kept=1; max-age=3600';
        localStorage.setItem('kept', 'yes');</script><p>stored</p>)");
    ASSERT_TRUE(load(server_.url("/store.html")));
    EXPECT_GT(engineProcesses(), 0);

    // A second view shares the engine and sees the first one's cookie.
    auto other = std::make_shared<WebView>(ui::Rect { 0, 0, 400, 300 });
    RecordingDelegate otherDelegate;
    other->setDelegate(&otherDelegate);
    other->loadRequest(URLRequest(server_.url("/second.html")));
    ASSERT_TRUE(harness_.runUntil([&] { return otherDelegate.ended() == 1; }, 20));
    std::optional<std::string> cookie;
    // The fixture's evaluate() talks to web_, so the second view is asked directly.
    other->evaluateJavaScript("document.cookie", [&](std::optional<std::string> v) { cookie = v; });
    ASSERT_TRUE(harness_.runUntil([&] { return cookie.has_value(); }, 20));
    EXPECT_EQ(*cookie, "kept=1");

    // Both views have to go before the engine may end. The first is also taken out of the window,
    // while the second was never in it.
    web_->removeFromSuperview();
    web_.reset();
    other.reset();
    EXPECT_FALSE(net::WebEngine::isRunning());
    // The engine counts as stopped at once, but its processes take a while to exit.
    ASSERT_TRUE(harness_.runUntil([] { return engineProcesses() == 0; }, 20));
    const std::string library = foundation::Container::libraryDirectory() + "/WebKit";
    EXPECT_TRUE(std::filesystem::exists(library + "/cookies.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(library + "/localstorage"));
}

TEST_F(WebViewTest, AResponseTheViewCannotShowIsHandedToTheDelegateAsADownload)
{
    LoopbackWebServer::Resource attachment { "words", "text/plain" };
    attachment.disposition = "attachment; filename=\"notes.txt\"";
    server_.serve("/get/notes", attachment);
    // The link to this adds ?v=2. The server finds the file by its path, the download keeps the
    // full URL, and the file name leaves the query out.
    server_.serve("/pack.zip", LoopbackWebServer::Resource { "PK", "application/zip" });
    server_.serve("/files.html", R"(<body style="margin:0;font:20px sans-serif">
        <a href="/pack.zip?v=2" style="display:block;height:40px">archive</a>
        <a href="/get/notes" style="display:block;height:40px">notes</a></body>)");
    ASSERT_TRUE(load(server_.url("/files.html")));

    const struct {
        const char* link;
        std::string download;
    } cases[] = {
        { "archive", server_.url("/pack.zip?v=2") + " as pack.zip" },
        // Text the view could show, but its server asks for it to be saved.
        { "notes", server_.url("/get/notes") + " as notes.txt" },
    };
    for (const auto& c : cases) {
        // The list carries over from one case to the next, so it is the growth by one that is
        // checked.
        const auto before = delegate_.downloads.size();
        // A download ends the load as a failure with code 102, which is what navigate() waits for
        // here.
        ASSERT_TRUE(navigate([&] { harness_.tap(centreOfLink(c.link)); })) << c.link;
        ASSERT_EQ(delegate_.downloads.size(), before + 1) << c.link;
        EXPECT_EQ(delegate_.downloads.back(), c.download);
        EXPECT_EQ(delegate_.events.back(), "fail WebKitErrorDomain 102") << c.link;
        // The page stays where it was, and the second case depends on that: its link is tapped on
        // the same page.
        EXPECT_EQ(web_->request().URL(), server_.url("/files.html")) << c.link;
        EXPECT_EQ(web_->pageText(), "archive\nnotes") << c.link;
    }
}

TEST_F(WebViewTest, ALinkInAFrameIsAskedAsATappedLinkAndCanBeCaught)
{
    delegate_.allow = [](const std::string& url) { return url.find(".mkv") == std::string::npos; };
    server_.serve("/frame.html", R"(<body style="margin:0;font:20px sans-serif">
        <a href="/clip.mkv" style="display:block;height:50px">movie</a>
        <a href="/second.html" style="display:block;height:50px">second</a></body>)");
    server_.serve("/framed.html", R"(<body style="margin:0">
        <iframe src="/frame.html" style="border:0;width:400px;height:100px;display:block"></iframe></body>)");
    ASSERT_TRUE(load(server_.url("/framed.html")));
    // Looks inside the frame, which a script may do because both pages come from the same server,
    // and waits until its two links are there to be tapped.
    ASSERT_TRUE(harness_.runUntil(
        [&] { return evaluate("document.querySelector('iframe').contentDocument.links.length") == "2"; }, 20));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/frame.html"), WebViewNavigationType::other));

    // The frame starts at the page's corner and its links are 50 high each, so y 25 is the movie
    // and y 75 the second page.
    harness_.tap({ 100, 25 });
    ASSERT_TRUE(harness_.runUntil(
        [&] { return delegate_.wasAsked(server_.url("/clip.mkv"), WebViewNavigationType::linkClicked); }, 20));
    EXPECT_FALSE(server_.wasRequested("/clip.mkv"));

    // An allowed link loads in its frame; the page around it stays.
    harness_.tap({ 100, 75 });
    // Waits for the text in the frame itself, so the test does not depend on whether a load inside
    // a frame is reported to the delegate.
    ASSERT_TRUE(harness_.runUntil(
        [&] { return evaluate("document.querySelector('iframe').contentDocument.body.innerText") == "Second page"; },
        20));
    EXPECT_TRUE(delegate_.wasAsked(server_.url("/second.html"), WebViewNavigationType::linkClicked));
    EXPECT_EQ(web_->request().URL(), server_.url("/framed.html"));
}

// Starts each test on a page with a filled text field and a paragraph to select.
class WebViewEditingTest : public WebViewTest {
protected:
    void SetUp() override
    {
        // Has to come first: the lines below need the server and the view it sets up.
        WebViewTest::SetUp();
        server_.serve("/edit.html", R"(<body style="margin:0;font:20px sans-serif">
            <input id="field" value="from the page" style="display:block;width:300px;height:40px">
            <p id="words">Words to copy</p></body>)");
        ASSERT_TRUE(load(server_.url("/edit.html")));
    }

    std::string field() { return evaluate("document.getElementById('field').value"); }
    // True once the page itself says that the field has the focus; keys sent earlier could miss
    // it.
    bool focusField()
    {
        harness_.tap({ 100, 20 });
        return harness_.runUntil([&] { return evaluate("document.activeElement.id") == "field"; }, 20);
    }
    // Polled, because text copied in the page reaches the clipboard some time after the key press.
    bool clipboardHolds(const std::string& text)
    {
        return harness_.runUntil([&] { return ui::Pasteboard::generalPasteboard().string() == text; }, 20);
    }
};

TEST_F(WebViewEditingTest, CopyCutAndPasteGoThroughTheDesktopClipboard)
{
    // The page's own selection, copied with the keys.
    web_->becomeFirstResponder();
    // selectAllChildren() returns nothing, so the comma and the empty string give the script a
    // value. Waiting for it makes sure the selection is made before the keys are sent.
    evaluate("getSelection().selectAllChildren(document.getElementById('words')), ''");
    harness_.pressKey(SDLK_c, KMOD_CTRL);
    EXPECT_TRUE(clipboardHolds("Words to copy"));

    // What is selected in a field; a cut takes it out of the field.
    ASSERT_TRUE(focusField());
    harness_.pressKey(SDLK_a, KMOD_CTRL);
    harness_.pressKey(SDLK_c, KMOD_CTRL);
    EXPECT_TRUE(clipboardHolds("from the page"));
    // The cut below leaves the same text as the copy above, so the clipboard is changed in
    // between; otherwise the check would pass without a cut.
    ui::Pasteboard::generalPasteboard().setString("elsewhere");
    harness_.pressKey(SDLK_a, KMOD_CTRL);
    harness_.pressKey(SDLK_x, KMOD_CTRL);
    EXPECT_TRUE(clipboardHolds("from the page"));
    EXPECT_TRUE(harness_.runUntil([&] { return field().empty(); }, 20));

    // The desktop's text goes in where the caret is.
    ui::Pasteboard::generalPasteboard().setString("from the desktop");
    // The cut has emptied the field, so the pasted text is all it should hold.
    harness_.pressKey(SDLK_v, KMOD_CTRL);
    EXPECT_TRUE(harness_.runUntil([&] { return field() == "from the desktop"; }, 20));
}

TEST_F(WebViewEditingTest, ThePageLosesTheFocusWithItsWindowAndToAnotherControl)
{
    ASSERT_TRUE(focusField());
    // The page learns of a change of focus after a delay, so its own answer is polled until it
    // matches.
    const auto pageFocused = [&](bool focused) {
        return harness_.runUntil([&] { return evaluate("document.hasFocus()") == (focused ? "true" : "false"); }, 20);
    };
    ASSERT_TRUE(pageFocused(true));

    const std::uint32_t window = harness_.window().windowID();
    // The loss is sent as a window event, and the focus has to come back to the page with the
    // window without another tap.
    testsupport::sendWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(pageFocused(false));
    testsupport::sendWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(pageFocused(true));

    // Another control takes the keyboard: typing goes there, not into the page.
    auto other = std::make_shared<ui::TextField>(ui::Rect { 0, 560, 300, 40 });
    // Added after the web view and lying over its bottom edge, so the tap at (150, 580) hits the
    // middle of the text field.
    harness_.rootView().addSubview(other);
    harness_.settle();
    harness_.tap({ 150, 580 });
    ASSERT_TRUE(other->isFirstResponder());
    EXPECT_TRUE(pageFocused(false));
    harness_.typeText("typed");
    EXPECT_EQ(other->text(), "typed");
    // The field still holds the value from the markup, so none of the typed keys reached the page.
    EXPECT_EQ(field(), "from the page");
    other->removeFromSuperview();
}

} // namespace
