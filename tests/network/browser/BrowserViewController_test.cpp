#include "network/browser/BrowserViewController.h"

#include "network/browser/BookmarksViewController.h"
#include "network/browser/NewPlaylistItem.h"
#include "network/cloud/DownloadProgressBar.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "tests/network/browser/BrowserTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using browsertest::BrowserFixture;
using webtest::LoopbackWebServer;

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

class BrowserTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        ASSERT_TRUE(server_.started()) << "the loopback HTTP server could not bind";
        server_.serve("/page.html", "<title>Page</title><p>A page</p>");
        server_.serve("/other.html", "<p>Another page</p>");
        browser_ = show_web_browser(*home_);
        harness_.settle();
    }

    net::WebView& web() { return *browser_->browserWebView(); }

    // Opens `url` and waits until the browser is done with it.
    bool open(const std::string& url)
    {
        browser_->openURL(url);
        return waitForLoad();
    }

    bool waitForLoad()
    {
        bool done = harness_.runUntil([&] { return !web().isLoading(); }, 10);
        harness_.settle();
        return done;
    }

    // The new-entry form the add button opens, or null.
    NewPlaylistItem* openBookmarkForm()
    {
        browser_->addButton()->performAction();
        harness_.settle();
        auto* navigation = dynamic_cast<ui::NavigationController*>(browser_->presentedViewController());
        return navigation ? dynamic_cast<NewPlaylistItem*>(navigation->topViewController()) : nullptr;
    }

    // Taps the link whose text is `text` where the window shows it, and waits for `answered`: the
    // engine takes the tap on its own time.
    void tapLink(const std::string& text, const std::function<bool()>& answered)
    {
        for (const auto& link : web().links())
            if (link.text == text) {
                const ui::Rect r = link.rects.at(0);
                harness_.tap(web().convertPointToView({ r.midX(), r.midY() }, nullptr));
                EXPECT_TRUE(harness_.runUntil(answered, 20)) << text;
                harness_.settle();
                return;
            }
        ADD_FAILURE() << "no link " << text;
    }
    void tapLinkForQuestion(const std::string& text)
    {
        tapLink(text, [&] { return question() != nullptr; });
    }

    ui::AlertView* question() const
    {
        auto alerts = ui::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back().get();
    }

    std::shared_ptr<BrowserViewController> browser_;
};

TEST_F(BrowserTest, PlayableLinksAreAskedAboutInsteadOfLoadedAndOthersLoad)
{
    enum class Outcome { loads, asks, refused };
    const struct {
        std::string href;
        Outcome outcome;
    } cases[] = {
        { "/movies/Clip.MKV", Outcome::asks },
        { "rtsp://127.0.0.1:8554/live", Outcome::asks },
        { "mmsh://127.0.0.1/stream", Outcome::asks },
        { "/hls/index.m3u8", Outcome::asks },
        { "/hls/index.m3u8?token=AbC", Outcome::asks },
        { "/song.mp3.html", Outcome::loads },
        { "/other.html", Outcome::loads },
        // Playable by name, but no network stream: neither played nor shown.
        { "smb://127.0.0.1/share/movie.mkv", Outcome::refused },
        { "file:///tmp/movie.mkv", Outcome::refused },
    };
    server_.serve("/song.mp3.html", "<p>Song page</p>");
    std::string html;
    for (size_t i = 0; i < std::size(cases); ++i)
        html += "<p><a href='" + cases[i].href + "'>link" + std::to_string(i) + "</a></p>";
    server_.serve("/links.html", html);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(open(server_.url("/links.html"))) << c.href;
        const std::string target = web().links().at(i).URL;
        const auto answered = [&] {
            switch (c.outcome) {
            case Outcome::asks:
                return question() != nullptr;
            case Outcome::loads:
                return web().request().URL() == target && !web().isLoading();
            case Outcome::refused:
                return logMentions("Refused to play");
            }
            return false;
        };
        tapLink("link" + std::to_string(i), answered);
        const std::string path = c.href.rfind("/", 0) == 0 ? c.href.substr(0, c.href.find('?')) : "";
        switch (c.outcome) {
        case Outcome::asks:
            ASSERT_NE(question(), nullptr) << c.href;
            EXPECT_EQ(question()->title(), "Alert");
            EXPECT_EQ(question()->message(), target) << "asked about the link as it came";
            EXPECT_EQ(question()->tag(), BrowserViewController::kPlayAlertTag);
            EXPECT_EQ(browser_->urlString(), target);
            EXPECT_EQ(browser_->urlBar()->text(), target);
            EXPECT_EQ(web().request().URL(), server_.url("/links.html")) << c.href;
            if (!path.empty()) {
                EXPECT_FALSE(server_.wasRequested(path)) << c.href;
            }
            tapCenter(*question()->buttonAtIndex(question()->cancelButtonIndex()));
            break;
        case Outcome::loads:
            EXPECT_EQ(question(), nullptr) << c.href;
            EXPECT_EQ(web().request().URL(), target) << c.href;
            break;
        case Outcome::refused:
            EXPECT_EQ(question(), nullptr) << c.href;
            EXPECT_EQ(web().request().URL(), server_.url("/links.html")) << c.href;
            EXPECT_TRUE(logMentions("Refused to play")) << c.href;
            break;
        }
        EXPECT_EQ(question(), nullptr) << c.href;
    }
    EXPECT_TRUE(player_->plays.empty());
}

TEST_F(BrowserTest, TheSecondButtonPlaysTheLinkOverTheBrowserAndCancelLeavesThePage)
{
    server_.serve("/movies.html", "<p><a href='/Movies/Clip.MKV'>clip</a></p>");
    ASSERT_TRUE(open(server_.url("/movies.html")));

    tapLinkForQuestion("clip");
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->buttonTitleAtIndex(question()->cancelButtonIndex()), uiStrings[16]);
    EXPECT_EQ(question()->buttonTitleAtIndex(BrowserViewController::kPlayButtonIndex), uiStrings[17]);
    tapCenter(*question()->buttonAtIndex(BrowserViewController::kPlayButtonIndex));
    ASSERT_EQ(player_->plays.size(), 1u);
    // The link keeps its letters' case: paths on servers are case-sensitive.
    EXPECT_EQ(player_->plays[0].url, server_.url("/Movies/Clip.MKV"));
    EXPECT_EQ(player_->plays[0].from, 0);
    EXPECT_EQ(player_->plays[0].from2, 0);
    EXPECT_EQ(player_->plays[0].on, browser_.get());

    tapLinkForQuestion("clip");
    ASSERT_NE(question(), nullptr);
    tapCenter(*question()->buttonAtIndex(question()->cancelButtonIndex()));
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(player_->plays.size(), 1u);
    EXPECT_EQ(web().request().URL(), server_.url("/movies.html"));
    EXPECT_EQ(web().pageText(), "clip");
    EXPECT_FALSE(server_.wasRequested("/Movies/Clip.MKV"));
}

TEST_F(BrowserTest, ATypedAddressLoadsWithHttpInFrontUnlessItNamesAKnownScheme)
{
    const std::string host = "127.0.0.1:" + std::to_string(server_.port());
    const struct {
        std::string typed;
        std::string loaded;
    } cases[] = {
        { host + "/page.html", "http://" + host + "/page.html" },
        { "HTTP://" + host + "/other.html", "HTTP://" + host + "/other.html" },
        { "ftp://" + host + "/file.txt", "ftp://" + host + "/file.txt" },
        { "see ftp://" + host + "/x", "see ftp://" + host + "/x" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserViewController::addressToLoad(c.typed), c.loaded) << c.typed;

    // Typed for real: the reload button hides while the field is edited.
    tapCenter(*browser_->urlBar());
    ASSERT_TRUE(browser_->urlBar()->isEditing());
    EXPECT_TRUE(browser_->reloadButton()->isHidden());
    browser_->urlBar()->setText("");
    harness_.typeText(host + "/page.html");
    harness_.pressKey(SDLK_RETURN);
    waitForLoad();
    EXPECT_FALSE(browser_->urlBar()->isEditing());
    EXPECT_FALSE(browser_->reloadButton()->isHidden());
    EXPECT_TRUE(server_.wasRequested("/page.html"));
    EXPECT_EQ(browser_->urlBar()->text(), "http://" + host + "/page.html");

    // An ftp address goes to the web view as typed; it is not a protocol the view speaks.
    browser_->urlBar()->setText("ftp://" + host + "/file.txt");
    browser_->textFieldShouldReturn(*browser_->urlBar());
    waitForLoad();
    EXPECT_TRUE(logMentions("Error for WEBVIEW"));
    EXPECT_EQ(web().request().URL(), "http://" + host + "/page.html");
}

TEST_F(BrowserTest, TheIndicatorAndTheReloadButtonFollowTheLoad)
{
    server_.serve("/slow.html",
        LoopbackWebServer::Resource { "<p>Slow</p>", "text/html", 200, "", std::chrono::milliseconds(600) });
    browser_->openURL(server_.url("/slow.html"));
    EXPECT_TRUE(harness_.runUntil([&] { return browser_->act()->isAnimating(); }, 20));
    EXPECT_EQ(browser_->reloadButton()->tag(), BrowserViewController::kStopTag);
    waitForLoad();
    EXPECT_FALSE(browser_->act()->isAnimating());
    EXPECT_TRUE(browser_->act()->isHidden());
    EXPECT_EQ(browser_->reloadButton()->tag(), BrowserViewController::kReloadTag);
    EXPECT_EQ(browser_->urlBar()->text(), server_.url("/slow.html"));

    // Reload, then stop it with the same button.
    browser_->reloadButtonPressed();
    EXPECT_TRUE(harness_.runUntil([&] { return browser_->act()->isAnimating(); }, 20));
    EXPECT_EQ(browser_->reloadButton()->tag(), BrowserViewController::kStopTag);
    EXPECT_TRUE(web().isLoading());
    browser_->reloadButtonPressed();
    EXPECT_FALSE(web().isLoading());
    EXPECT_FALSE(browser_->act()->isAnimating());
    EXPECT_EQ(browser_->reloadButton()->tag(), BrowserViewController::kReloadTag);
    EXPECT_EQ(web().pageText(), "Slow");
}

TEST_F(BrowserTest, AFailedPageIsLoggedWithoutItsSecretsAndLeavesThePage)
{
    ASSERT_TRUE(open(server_.url("/page.html")));
    log_.clear();
    ASSERT_TRUE(open("http://user:hunter2@127.0.0.1:" + std::to_string(closedPort()) + "/x?token=s3cret"));
    EXPECT_TRUE(logMentions("Error for WEBVIEW"));
    for (const auto& line : log_) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
    EXPECT_EQ(web().pageText(), "A page");
    EXPECT_FALSE(browser_->act()->isAnimating());
    EXPECT_EQ(browser_->reloadButton()->tag(), BrowserViewController::kReloadTag);
}

TEST_F(BrowserTest, BackAndForwardButtonsWalkTheWebViewsHistory)
{
    ASSERT_TRUE(open(server_.url("/page.html")));
    ASSERT_TRUE(open(server_.url("/other.html")));
    browser_->backButton()->performAction();
    waitForLoad();
    EXPECT_EQ(web().pageText(), "A page");
    browser_->forwardButton()->performAction();
    waitForLoad();
    EXPECT_EQ(web().pageText(), "Another page");
    EXPECT_EQ(browser_->urlBar()->text(), server_.url("/other.html"));
}

TEST_F(BrowserTest, TheAddButtonSavesThePageOnceAndTheListOpensBookmarksHere)
{
    ASSERT_TRUE(open(server_.url("/page.html")));
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* form = openBookmarkForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->bookMark(), NewPlaylistItem::kModeModal);
        EXPECT_EQ(form->bmName()->text(), uiStrings[36]);
        EXPECT_EQ(form->bmURL()->text(), server_.url("/page.html"));
        form->navigationItem().rightBarButtonItem()->performAction();
        harness_.settle();
        EXPECT_EQ(browser_->presentedViewController(), nullptr) << "the form closes, saved or not";
        EXPECT_EQ(bookmark_count(), 1) << "attempt " << attempt;
    }
    ASSERT_EQ(add_bookmark_url("Other", server_.url("/other.html").c_str()), 1);

    browser_->bookmarkButton()->performAction();
    harness_.settle();
    auto* navigation = dynamic_cast<ui::NavigationController*>(browser_->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto* list = dynamic_cast<BookmarksViewController*>(navigation->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->wvController(), browser_);
    EXPECT_EQ(list->array(), (std::vector<std::string> { server_.url("/page.html"), server_.url("/other.html") }));
    EXPECT_EQ(list->array2(), (std::vector<std::string> { uiStrings[36], "Other" }));

    tapCenter(*list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
    waitForLoad();
    EXPECT_EQ(browser_->presentedViewController(), nullptr);
    EXPECT_EQ(web().request().URL(), server_.url("/other.html"));
    EXPECT_TRUE(player_->plays.empty());
}

TEST_F(BrowserTest, TheFormShowsTheProposedAddressAndWhatIsPastedOverItIsSavedAlone)
{
    ASSERT_TRUE(open(server_.url("/page.html")));
    auto* form = openBookmarkForm();
    ASSERT_NE(form, nullptr);

    // Both fields show their text: dark on the fields' white face, on the form's light grey.
    int w = 0, h = 0;
    auto pixels = harness_.window().readPixels(&w, &h);
    for (ui::TextField* field : { form->bmName(), form->bmURL() }) {
        const ui::Rect inside = field->frameInWindow().insetBy(6, 6);
        int dark = 0;
        for (int y = int(inside.minY()); y < int(inside.maxY()); ++y)
            for (int x = int(inside.minX()); x < int(inside.maxX()); ++x)
                dark += pixels[(std::size_t(y) * w + x) * 4] < 100;
        EXPECT_GT(dark, 30) << field->text();
    }

    // The proposed address is replaced, not added to.
    const std::string other = server_.url("/page2.html");
    ui::Pasteboard::generalPasteboard().setString(other + "\n");
    tapCenter(*form->bmURL());
    harness_.pressKey(SDLK_a, KMOD_CTRL);
    harness_.pressKey(SDLK_v, KMOD_CTRL);
    EXPECT_EQ(form->bmURL()->text(), other);
    form->navigationItem().rightBarButtonItem()->performAction();
    harness_.settle();
    ASSERT_EQ(bookmark_count(), 1);
    char title[SAVED_TITLE_SIZE], url[SAVED_PATH_SIZE];
    ASSERT_EQ(bookmark_at(0, title, url), 0);
    EXPECT_EQ(std::string(url), other);
}

TEST_F(BrowserTest, CloseStopsLoadingAndDismissesTheBrowser)
{
    server_.serve("/slow.html",
        LoopbackWebServer::Resource { "<p>Slow</p>", "text/html", 200, "", std::chrono::milliseconds(600) });
    browser_->openURL(server_.url("/slow.html"));
    browser_->closeButton()->performAction();
    EXPECT_FALSE(web().isLoading());
    harness_.settle();
    EXPECT_EQ(home_->presentedViewController(), nullptr);
}

TEST_F(BrowserTest, TheStartPageIsASetting)
{
    foundation::UserDefaults::standardUserDefaults().setString(kBrowserStartPage, server_.url("/page.html"));
    auto browser = BrowserViewController::create();
    harness_.runUntil([&] { return browser->browserWebView()->pageText() == "A page"; }, 10);
    EXPECT_EQ(browser->browserWebView()->request().URL(), server_.url("/page.html"));
    // Unset, the browser opens empty and asks nobody.
    EXPECT_TRUE(web().request().URL().empty());
}

TEST_F(BrowserTest, AMovieLinkInsideAFrameIsAskedAboutToo)
{
    server_.serve("/frame.html",
        "<body style='margin:0'><a href='/Movies/Framed.mkv' "
        "style='display:block;height:60px'>framed clip</a></body>");
    server_.serve("/framed.html",
        "<body style='margin:0'><iframe src='/frame.html' "
        "style='border:0;display:block;width:300px;height:60px'></iframe></body>");
    // The page's load ends once its frame has loaded too.
    ASSERT_TRUE(open(server_.url("/framed.html")));
    ASSERT_TRUE(server_.wasRequested("/frame.html"));

    // The frame's link lies at the web view's top left corner.
    harness_.tap(web().convertPointToView({ 50, 30 }, nullptr));
    ASSERT_TRUE(harness_.runUntil([&] { return question() != nullptr; }, 20));
    EXPECT_EQ(question()->message(), server_.url("/Movies/Framed.mkv"));
    EXPECT_EQ(question()->tag(), BrowserViewController::kPlayAlertTag);
    EXPECT_FALSE(server_.wasRequested("/Movies/Framed.mkv"));
}

TEST_F(BrowserTest, AFileThePageCannotShowIsDownloadedIntoDownloads)
{
    std::string archive(300 * 1024, '\0');
    for (size_t i = 0; i < archive.size(); ++i)
        archive[i] = static_cast<char>(i * 7 % 251);
    server_.serve("/files/pack.zip", LoopbackWebServer::Resource { archive, "application/zip" });
    server_.serve("/files.html", "<p><a href='/files/pack.zip'>pack</a></p>");
    ASSERT_TRUE(open(server_.url("/files.html")));
    const std::string saved = std::string(downloads_dir) + "pack.zip";
    std::filesystem::remove(saved);

    tapLink("pack", [&] { return browser_->download() != nullptr || browser_->downloadResultAlert() != nullptr; });
    ASSERT_TRUE(harness_.runUntil([&] { return browser_->downloadResultAlert() != nullptr; }, 20));
    EXPECT_EQ(browser_->download(), nullptr);
    EXPECT_EQ(browser_->downloadResultAlert()->message(), "\"pack.zip\" is saved in Downloads.");
    std::ifstream file(saved, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_TRUE(content.str() == archive) << "saved " << content.str().size() << " bytes";
    // The page stays, and its address with it; nothing of the file was shown.
    EXPECT_EQ(web().request().URL(), server_.url("/files.html"));
    EXPECT_EQ(browser_->urlBar()->text(), server_.url("/files.html"));
    EXPECT_EQ(web().pageText(), "pack");
}

} // namespace
