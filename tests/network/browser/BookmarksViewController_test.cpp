#include "network/browser/BookmarksViewController.h"

#include "network/browser/BrowserViewController.h"
#include "network/browser/NewPlaylistItem.h"
#include "platform/ui/NavigationController.h"
#include "shell/URLSchemeOpener.h"
#include "tests/network/browser/BrowserTestSupport.h"

#include <gtest/gtest.h>

namespace {

using browsertest::BrowserFixture;

class BookmarkLauncherTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        for (const auto& [title, url] : bookmarks_)
            ASSERT_EQ(add_bookmark_url(title.c_str(), url.c_str()), 1) << url;
        list_ = show_bookmarks(*home_);
        harness_.settle();
    }

    void chooseRow(int row)
    {
        auto* cell = list_->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr) << "row " << row << " is not shown";
        tapCenter(*cell);
    }

    const std::vector<std::pair<std::string, std::string>> bookmarks_ = {
        { "News", "http://127.0.0.1:9/index.html" },
        { "Live", "http://127.0.0.1:9/live/Index.M3U8" },
        { "Camera", "rtsp://127.0.0.1:8554/cam" },
        { "Local", "file:///tmp/movie.mkv" },
    };
    std::shared_ptr<BookmarksViewController> list_;
};

TEST_F(BookmarkLauncherTest, ListsTheSavedBookmarksInRowsOfTitleAndURL)
{
    EXPECT_EQ(list_->wvController(), nullptr);
    EXPECT_EQ(list_->title(), uiStrings[40]);
    ASSERT_EQ(list_->tableView()->numberOfRowsInSection(0), 4);
    for (int row = 0; row < 4; ++row) {
        auto* cell = list_->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(list_->tableView()->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0)).height(),
            BookmarksViewController::kRowHeight);
        auto* title = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(BookmarksViewController::kTitleTag));
        auto* url = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(BookmarksViewController::kURLTag));
        ASSERT_TRUE(title && url);
        EXPECT_EQ(title->text(), bookmarks_[row].first);
        EXPECT_EQ(url->text(), bookmarks_[row].second);
    }
}

TEST_F(BookmarkLauncherTest, AChosenStreamPlaysOverTheListAndAnythingElseSaysWhy)
{
    enum Outcome { plays, refused };
    const struct {
        int row;
        Outcome outcome;
        const char* named; // the item as a refusal names it
    } cases[] = { { 0, refused, "http://127.0.0.1:9/index.html" }, { 1, plays, "" }, { 2, plays, "" },
        { 3, refused, "/tmp/movie.mkv" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        player_->plays.clear();
        chooseRow(c.row);
        const std::string url = list_->array()[c.row];
        if (c.outcome == plays) {
            ASSERT_EQ(player_->plays.size(), 1u);
            EXPECT_EQ(player_->plays[0].url, url) << "as stored, case and all";
            EXPECT_EQ(player_->plays[0].on, list_.get());
            EXPECT_EQ(player_->plays[0].from, 0);
            EXPECT_EQ(player_->plays[0].from2, 0);
            EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        } else {
            EXPECT_TRUE(player_->plays.empty());
            auto alerts = ui::AlertView::visibleAlerts();
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->title(), OPEN_REFUSED_TITLE);
            EXPECT_EQ(alerts[0]->message(), std::string("This kind of address cannot be opened.\n\n") + c.named);
            alerts[0]->dismissWithClickedButtonIndex(0, false);
        }
        EXPECT_EQ(list_->presentedViewController(), nullptr);
        EXPECT_NE(home_->presentedViewController(), nullptr) << "the launcher stays open";
    }
    EXPECT_TRUE(logMentions("Refused to play file:///tmp/movie.mkv"));
}

TEST_F(BookmarkLauncherTest, DeletingARowRemovesExactlyThatBookmarkFromTheListAndItsFile)
{
    list_->commitEditingStyle(*list_->tableView(), ui::TableViewCellEditingStyle::remove, ui::IndexPath::forRow(1, 0));
    EXPECT_EQ(list_->array(),
        (std::vector<std::string> { bookmarks_[0].second, bookmarks_[2].second, bookmarks_[3].second }));
    EXPECT_EQ(list_->tableView()->numberOfRowsInSection(0), 3);
    const std::string file = testsupport::readFile(bookmark_file_path);
    EXPECT_EQ(file.find("Index.M3U8"), std::string::npos);
    EXPECT_NE(file.find("#Camera\r\nrtsp://127.0.0.1:8554/cam\r\n"), std::string::npos);

    // What the file holds comes back at the next start.
    load_saved_lists();
    list_->loadTheM3u();
    EXPECT_EQ(list_->array().size(), 3u);
}

TEST_F(BookmarkLauncherTest, TheFormPushedFromTheListAddsARowSeenWhenItCloses)
{
    list_->navigationItem().rightBarButtonItem()->performAction();
    harness_.settle();
    auto* navigation = list_->navigationController();
    auto* form = dynamic_cast<NewPlaylistItem*>(navigation->topViewController());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->bookMark(), NewPlaylistItem::kModePushed);
    EXPECT_EQ(form->title(), uiStrings[30]);
    EXPECT_EQ(form->bmName()->placeholder(), uiStrings[36]);
    EXPECT_EQ(form->bmURL()->placeholder(), uiStrings[37]);

    tapCenter(*form->bmName());
    harness_.typeText("Radio");
    tapCenter(*form->bmURL());
    harness_.typeText("mms://127.0.0.1/radio");
    form->navigationItem().rightBarButtonItem()->performAction();
    harness_.settle();
    EXPECT_EQ(navigation->topViewController(), list_.get());
    ASSERT_EQ(list_->array().size(), 5u);
    EXPECT_EQ(list_->array().back(), "mms://127.0.0.1/radio");
    EXPECT_EQ(list_->array2().back(), "Radio");
}

TEST_F(BookmarkLauncherTest, TheFormSkipsAnAddressWithoutSchemeOrOneAlreadySavedAndClosesAllTheSame)
{
    const struct {
        const char* name;
        std::string url;
    } refused[] = { { "No scheme", "127.0.0.1/page.html" }, { "Again", bookmarks_[0].second }, { "Empty", "" } };
    for (const auto& r : refused) {
        list_->addNew();
        harness_.settle();
        auto* form = dynamic_cast<NewPlaylistItem*>(list_->navigationController()->topViewController());
        ASSERT_NE(form, nullptr);
        form->bmName()->setText(r.name);
        form->bmURL()->setText(r.url);
        form->saveItem();
        harness_.settle();
        EXPECT_EQ(list_->navigationController()->topViewController(), list_.get()) << r.name;
        EXPECT_EQ(bookmark_count(), 4) << r.name;
    }
}

TEST_F(BookmarkLauncherTest, DoneClosesTheLauncher)
{
    list_->navigationItem().leftBarButtonItem()->performAction();
    harness_.settle();
    EXPECT_EQ(home_->presentedViewController(), nullptr);
}

struct LayoutCase {
    ui::UserInterfaceIdiom idiom;
    ui::InterfaceOrientation orientation;
    bool accepted;
    ui::Rect webView, bottomBar, address;
    float formFieldWidth;
};

class BrowserLayoutTest : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(BrowserLayoutTest, LaysTheScreenOutForTheOrientationsItAccepts)
{
    const LayoutCase& c = GetParam();
    testsupport::UiHarness harness(browsertest::harnessOptions(c.idiom));
    load_ui_strings(0);
    auto browser = BrowserViewController::create();
    EXPECT_EQ(browser->shouldAutorotateToInterfaceOrientation(c.orientation), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(browser->browserWebView()->frame(), c.webView);
        EXPECT_EQ(browser->bottomToolbar()->frame(), c.bottomBar);
        EXPECT_EQ(browser->urlBar()->frame(), c.address);
        EXPECT_EQ(browser->topToolbar()->frame().height(), BrowserViewController::kBarHeight);
    }
    EXPECT_EQ(NewPlaylistItem::create()->bmURL()->frame().width(), c.formFieldWidth);
}

// Asked about a turn upside down, the phone's browser lays itself out for it (its taller address
// field); the device's notification of that turn changes nothing more.
TEST(BrowserRotationTest, FollowsTheTurnsItIsAskedAboutAndTheTabletKeepsLandscape)
{
    const struct {
        ui::UserInterfaceIdiom idiom;
        ui::InterfaceOrientation turnedTo;
        ui::InterfaceOrientation laidOut;
        float webViewWidth;
    } cases[] = {
        { ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::landscapeRight,
            ui::InterfaceOrientation::landscapeRight, 480 },
        { ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::portraitUpsideDown,
            ui::InterfaceOrientation::portraitUpsideDown, 320 },
        { ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::portrait, ui::InterfaceOrientation::landscapeLeft,
            1024 },
    };
    for (const auto& c : cases) {
        testsupport::UiHarness harness(browsertest::harnessOptions(c.idiom));
        load_ui_strings(0);
        auto home = std::make_shared<ui::ViewController>();
        harness.setRootViewController(home);
        auto browser = show_web_browser(*home);
        harness.settle();
        harness.application().setStatusBarOrientation(c.turnedTo);
        harness.settle();
        EXPECT_EQ(browser->laidOutOrientation(), c.laidOut) << static_cast<int>(c.turnedTo);
        EXPECT_EQ(browser->browserWebView()->frame().width(), c.webViewWidth) << static_cast<int>(c.turnedTo);
        browser->closeBrowser();
        harness.settle();
    }
}

TEST(BookmarkFormLayoutTest, TheFieldsStayInsideTheFormHeldEitherWay)
{
    testsupport::UiHarness harness(browsertest::harnessOptions(ui::UserInterfaceIdiom::Pad));
    load_ui_strings(0);
    auto home = std::make_shared<ui::ViewController>();
    harness.setRootViewController(home);
    auto form = NewPlaylistItem::create();
    home->presentViewController(std::make_shared<ui::NavigationController>(form), false);
    const struct {
        ui::InterfaceOrientation orientation;
        float fieldWidth;
    } cases[] = { { ui::InterfaceOrientation::landscapeLeft, NewPlaylistItem::kTabletFieldWidth },
        { ui::InterfaceOrientation::portrait, 768 - 2 * NewPlaylistItem::kFieldLeft },
        { ui::InterfaceOrientation::landscapeLeft, NewPlaylistItem::kTabletFieldWidth } };
    for (const auto& c : cases) {
        harness.application().setStatusBarOrientation(c.orientation);
        harness.settle();
        for (ui::TextField* field : { form->bmName(), form->bmURL() }) {
            EXPECT_EQ(field->frame().width(), c.fieldWidth) << static_cast<int>(c.orientation);
            EXPECT_EQ(field->frame().x(), NewPlaylistItem::kFieldLeft);
        }
    }
}

// Portrait screens: the tablet 768 x 1024, the phone 320 x 480.
INSTANTIATE_TEST_SUITE_P(Orientations, BrowserLayoutTest,
    ::testing::Values(LayoutCase { ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::landscapeLeft, true,
                          { 0, 48, 1024, 768 - 116 }, { 0, 768 - 68, 1024, 48 }, { 10, 8, 1004, 30 }, 964 },
        LayoutCase { ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::portrait, false, {}, {}, {}, 964 },
        LayoutCase {
            ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::portraitUpsideDown, false, {}, {}, {}, 964 },
        LayoutCase { ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::portrait, true, { 0, 48, 320, 480 - 116 },
            { 0, 480 - 68, 320, 48 }, { 10, 8, 300, 30 }, 260 },
        LayoutCase { ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::portraitUpsideDown, true,
            { 0, 48, 320, 480 - 116 }, { 0, 480 - 68, 320, 48 }, { 10, 8, 300, 32 }, 260 },
        LayoutCase { ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::landscapeRight, true,
            { 0, 48, 480, 320 - 116 }, { 0, 320 - 68, 480, 48 }, { 10, 8, 460, 30 }, 260 }));

} // namespace
