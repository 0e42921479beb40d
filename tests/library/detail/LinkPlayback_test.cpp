// A movie followed as a link in the web browser, in the real application: the movie screen
// opens over the browser, and a movie that cannot be played brings the user back to the page
// with an alert that says why.

#include "library/DetailViewController.h"
#include "network/browser/BrowserViewController.h"
#include "network/browser/LinkPlayer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "shell/Settings.h"
#include "shell/app.h"
#include "tests/platform/net/LoopbackWebServer.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::UiHarness;

// The browser plays its links through the detail screen, as the application registers it.
struct DetailLinkPlayer : LinkPlayer {
    void playVideo2FromFrom2On(const std::string& url, int from, int from2, ui::ViewController* on) override
    {
        detail_screen->playVideo2FromFrom2On(url, from, from2, on);
    }
};

void tapCentre(UiHarness& harness, const ui::View& view)
{
    ui::Rect r = view.frameInWindow();
    harness.tap({ r.midX(), r.midY() });
    harness.settle();
}

TEST(LinkPlaybackTest, AMovieLinkThatCannotPlayReturnsToThePageAndAnAlertSaysWhy)
{
    UiHarness harness(testsupport::onStoppedClock(testsupport::libraryAppOptions()));
    auto player = std::make_shared<DetailLinkPlayer>();
    register_link_player(player);
    webtest::LoopbackWebServer server;
    ASSERT_TRUE(server.started());
    server.serve("/films/broken.mp4", { std::string(4096, 'z'), "video/mp4" });
    server.serve("/page.html", "<p><a href='/films/broken.mp4'>the film</a></p>");

    auto detail = std::dynamic_pointer_cast<DetailViewController>(app_delegate->detailViewController());
    ASSERT_TRUE(detail);
    // The own player, not the system's.
    foundation::UserDefaults::standardUserDefaults().setBool(kPlayMp4Enabled, false);
    std::shared_ptr<BrowserViewController> browser = show_web_browser(*detail);
    harness.settle();
    net::WebView& web = *browser->browserWebView();
    browser->openURL(server.url("/page.html"));
    ASSERT_TRUE(harness.runUntil([&] { return !web.isLoading() && !web.links().empty(); }, 10));
    harness.settle();

    ui::Rect link = web.links().at(0).rects.at(0);
    harness.tap(web.convertPointToView({ link.midX(), link.midY() }, nullptr));
    // The engine takes the tap on its own time.
    ASSERT_TRUE(harness.runUntil([] { return !ui::AlertView::visibleAlerts().empty(); }, 20));
    harness.settle();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u) << "the question whether to play";
    tapCentre(harness, *ui::AlertView::visibleAlerts()[0]->buttonAtIndex(BrowserViewController::kPlayButtonIndex));
    EXPECT_EQ(detail->lastPlayedPath(), server.url("/films/broken.mp4"));

    ASSERT_TRUE(harness.settleUntil(
        [&] { return !browser->presentedViewController() && !ui::AlertView::visibleAlerts().empty(); },
        UiHarness::kLoadedMachineSeconds));
    EXPECT_EQ(detail->presentedViewController(), browser.get()) << "back on the page";
    std::vector<std::shared_ptr<ui::AlertView>> alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "broken.mp4");
    EXPECT_EQ(alerts[0]->message(), "This movie cannot be read.");
    tapCentre(harness, *alerts[0]->buttonAtIndex(0));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    register_link_player({});
}

} // namespace
