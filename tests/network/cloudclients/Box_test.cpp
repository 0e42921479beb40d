// The Box sign-in in a web view and the Box browser against the local fake of API 2.0: the
// listing on its worker thread, page by page, files opened from Downloads or downloaded
// through the resumable downloader from the address the API redirects to, and failures that
// must not look like success.

#include "network/cloud/CloudTokens.h"
#include "network/cloud/box/BoxFolderChooserTableViewController.h"
#include "network/cloud/box/BoxWebLogin.h"
#include "tests/network/cloudclients/CloudClients.h"

#include <filesystem>

namespace {

using cloudtest::CloudClientTest;

struct LoginEvents : BoxLoginDelegate {
    std::optional<CloudTokens> completed;
    int failures = 0;
    void boxLoginCompleted(CloudTokens tokens) override { completed = std::move(tokens); }
    void boxLoginFailed() override { ++failures; }
};

class BoxTest : public CloudClientTest {
protected:
    // The account the sign-in page gives, saved as a finished sign-in saves it.
    void signIn()
    {
        auto host = std::make_shared<ui::ViewController>();
        push(host);
        auto web = std::make_shared<net::WebView>(host->view()->bounds());
        host->view()->addSubview(web);
        LoginEvents events;
        auto login = std::make_shared<BoxWebLogin>(web, &events);
        login->startLoginProcess();
        ASSERT_TRUE(waitFor([&] { return !web->links().empty(); }));
        ui::Rect allow = web->links().front().rects.front();
        ASSERT_EQ(web->links().front().text, "Allow");
        ASSERT_TRUE(web->followLinkAtPoint({ allow.midX(), allow.midY() }));
        ASSERT_TRUE(waitFor([&] { return events.completed.has_value(); }));
        ASSERT_TRUE(BoxAccount::shared().signIn(*events.completed));
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }

    std::shared_ptr<BoxFolderChooserTableViewController> browseRoot()
    {
        auto browser = BoxFolderChooserTableViewController::initWithStyle(ui::TableViewStyle::plain);
        push(browser);
        EXPECT_TRUE(waitFor([&] { return !browser->working(); }));
        return browser;
    }

    // The account is the application's: the next test starts signed out.
    void TearDown() override
    {
        CloudClientTest::TearDown();
        BoxAccount::shared().signOut();
    }

    BoxFolderChooserTableViewController* top()
    {
        return dynamic_cast<BoxFolderChooserTableViewController*>(navigation->topViewController());
    }
};

} // namespace

TEST_F(BoxTest, SignsInInAWebViewAndKeepsTheAccountInTheKeychain)
{
    EXPECT_FALSE(BoxAccount::saved());
    signIn();
    auto saved = BoxAccount::saved();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(BoxAccount::shared().isLoggedIn());
    EXPECT_FALSE(saved->accessToken.empty());
    EXPECT_FALSE(saved->refreshToken.empty());
    auto token = fake.requestsTo("/oauth2/token");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_NE(token[0]["body"].get<std::string>().find("client_id=zvtestbox"), std::string::npos);

    BoxAccount::shared().signOut();
    EXPECT_FALSE(BoxAccount::saved());
    EXPECT_FALSE(BoxAccount::shared().isLoggedIn());
}

TEST_F(BoxTest, ListsFoldersFirstPageByPageAndOpensFolders)
{
    signIn();
    std::filesystem::create_directories(fake.file("box/Music/Live"));
    testsupport::writeFile(fake.file("box/Music/one.mp3"), "1");
    for (const char* name : { "a.avi", "b.txt", "c.pdf" })
        testsupport::writeFile(fake.file(std::string("box/") + name), std::string(1536, 'x'));
    std::filesystem::create_directories(fake.file("box/Zeta"));
    ASSERT_TRUE(fake.control("pageSize=2"));

    auto browser = browseRoot();
    EXPECT_EQ(browser->title(), "All Files");
    auto* table = browser->tableView();
    EXPECT_EQ(rowTexts(*table), (std::vector<std::string> { "Music", "Zeta", "a.avi", "b.txt", "c.pdf" }));
    auto music = table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(music->detailTextLabel()->text(), "2 files");
    auto file = table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(2, 0));
    EXPECT_EQ(file->detailTextLabel()->text(), "1.50 Kb");
    EXPECT_EQ(fake.requestsTo("/2.0/folders/0/items").size(), 3u);

    tapRow(*table, 0);
    ASSERT_TRUE(top() && top() != browser.get());
    EXPECT_EQ(top()->title(), "Music");
    ASSERT_TRUE(waitFor([&] { return !top()->working(); }));
    EXPECT_EQ(rowTexts(*top()->tableView()), (std::vector<std::string> { "Live", "one.mp3" }));
    EXPECT_EQ(top()->filePathSelectorDelegate(), browser);
    EXPECT_EQ(BoxAccount::savedFolder(), top()->folderid());
}

TEST_F(BoxTest, AListingThatFailsShowsAnErrorAndLeavesTheStack)
{
    signIn();
    std::filesystem::create_directories(fake.file("box/Gone"));
    auto browser = browseRoot();
    std::filesystem::remove(fake.file("box/Gone"));
    tapRow(*browser->tableView(), 0);
    ASSERT_TRUE(waitFor([&] { return top() == browser.get(); }));
    auto* alert = alertTitled(BoxFolderChooserTableViewController::kListingErrorTitle);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), BoxFolderChooserTableViewController::kListingErrorMessage);
}

TEST_F(BoxTest, AnExpiredTokenIsRenewedFromTheListingsThread)
{
    signIn();
    testsupport::writeFile(fake.file("box/a.txt"), "a");
    ASSERT_TRUE(fake.control("expire=1"));
    auto browser = browseRoot();
    EXPECT_EQ(rowTexts(*browser->tableView()), std::vector<std::string> { "a.txt" });
    EXPECT_EQ(fake.requestsTo("/oauth2/token").size(), 2u);

    // And from the main thread, when the download address is asked for.
    ASSERT_TRUE(fake.control("expire=1"));
    tapRow(*browser->tableView(), 0);
    ASSERT_TRUE(waitFor([&] { return !openers->opened.empty(); }));
    EXPECT_EQ(fake.requestsTo("/oauth2/token").size(), 3u);
    EXPECT_EQ(testsupport::readFile(downloads("a.txt")), "a");
}

TEST_F(BoxTest, FilesOpenFromDownloadsOrAreDownloadedAndACancelLeavesNothing)
{
    signIn();
    const std::string remote(300000, 'r');
    testsupport::writeFile(fake.file("box/clip.avi"), remote);
    testsupport::writeFile(fake.file("box/short.txt"), "the service's longer version");
    testsupport::writeFile(downloads("short.txt"), "short");
    auto browser = browseRoot();

    // A copy in Downloads opens as it is, whatever its size, without a request.
    size_t before = fake.requests().size();
    tapRow(*browser->tableView(), 1);
    EXPECT_EQ(openers->opened, std::vector<std::string> { downloads("short.txt") });
    EXPECT_EQ(fake.requests().size(), before);

    // A cancelled download leaves nothing behind.
    ASSERT_TRUE(fake.control("stall=1000"));
    tapRow(*browser->tableView(), 0);
    ASSERT_TRUE(waitFor([&] { return browser->progressBar() && browser->progressBar()->bytesDownloaded() >= 1000; }));
    tapButton(*browser->progressBar()->progressAlert(), 0);
    // A write after the cancel would come from the connection's thread, on real time: the
    // shortest wait that lets one through.
    ui.runFor(0.2);
    EXPECT_FALSE(std::filesystem::exists(downloads("clip.avi")));

    // The next tap downloads from the start, and the file opens.
    ASSERT_TRUE(fake.control("stall="));
    openers->opened.clear();
    tapRow(*browser->tableView(), 0);
    ASSERT_TRUE(waitFor([&] { return !openers->opened.empty(); }));
    EXPECT_EQ(openers->opened, std::vector<std::string> { downloads("clip.avi") });
    EXPECT_TRUE(testsupport::readFile(downloads("clip.avi")) == remote);
    auto fetches = fake.requestsTo("/dl/");
    ASSERT_FALSE(fetches.empty());
    EXPECT_EQ(fetches.back()["range"], "bytes=0-");
    // The token went to the API only; the download address carries none of it.
    for (const auto& fetch : fetches) {
        EXPECT_EQ(fetch["auth"], "");
        EXPECT_EQ(fetch["path"].get<std::string>().find("access-"), std::string::npos);
    }
}

TEST_F(BoxTest, AFileThatCannotBeFetchedIsReportedAndNothingOpens)
{
    signIn();
    testsupport::writeFile(fake.file("box/vanishing.avi"), "v");
    testsupport::writeFile(fake.file("box/broken.avi"), std::string(200000, 'b'));
    auto browser = browseRoot();
    struct Case {
        int row;
        const char* control;
    };
    const Case cases[] = {
        { 1, "" }, // removed on the service after the listing: no download address
        { 0, "cut=/dl/" }, // the reply stops half-way
        { 0, "fail=/dl/" }, // the download address answers 500
    };
    std::filesystem::remove(fake.file("box/vanishing.avi"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(fake.control(std::string(c.control) + (*c.control ? "" : "cut=")));
        tapRow(*browser->tableView(), c.row);
        ASSERT_TRUE(waitFor([&] { return browser->errorAlert() && browser->errorAlert()->isVisible(); }));
        EXPECT_TRUE(openers->opened.empty());
        EXPECT_EQ(downloadsFolder(), std::vector<std::string> {});
        browser->errorAlert()->dismissWithClickedButtonIndex(0, false);
        ASSERT_TRUE(fake.control("cut=&fail="));
    }
}

TEST_F(BoxTest, ARenewalMadeInASubFolderServesEveryBoxScreen)
{
    std::filesystem::create_directories(fake.file("box/Sub"));
    testsupport::writeFile(fake.file("box/Sub/inner.txt"), "inner");
    testsupport::writeFile(fake.file("box/top.txt"), "top");
    // As the service does: a refresh token works once, each renewal hands out the next.
    ASSERT_TRUE(fake.control("rotateRefresh=1"));
    struct Case {
        const char* name;
        // The parent asks for a renewal while the sub-folder's is still under way.
        bool together;
    };
    const Case cases[] = { { "after the sub-folder renewed", false }, { "while it renews", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn();
        std::filesystem::remove(downloads("top.txt"));
        openers->opened.clear();
        auto browser = browseRoot();
        ASSERT_EQ(rowTexts(*browser->tableView()), (std::vector<std::string> { "Sub", "top.txt" }));
        const std::size_t renewals = fake.requestsTo("/oauth2/token").size();
        const std::size_t addressRequests = fake.requestsTo("/2.0/files/").size();

        ASSERT_TRUE(fake.control("expire=1"));
        if (c.together)
            ASSERT_TRUE(fake.control("hold=/oauth2/token"));
        tapRow(*browser->tableView(), 0);
        auto* sub = top();
        ASSERT_TRUE(sub && sub != browser.get());
        if (c.together) {
            ASSERT_TRUE(waitFor([&] { return fake.requestsTo("/oauth2/token").size() == renewals + 1; }));
        } else {
            ASSERT_TRUE(waitFor([&] { return !sub->working(); }));
            EXPECT_EQ(rowTexts(*sub->tableView()), std::vector<std::string> { "inner.txt" });
        }
        navigation->popViewControllerAnimated(false);
        ui.settle();

        // Back in the parent, a file asks for its download address with the parent's token.
        tapRow(*browser->tableView(), 1);
        if (c.together) {
            ASSERT_TRUE(waitFor([&] { return fake.requestsTo("/2.0/files/").size() > addressRequests; }));
            ASSERT_TRUE(fake.control("hold="));
        }
        ASSERT_TRUE(waitFor([&] { return !openers->opened.empty(); }));
        EXPECT_EQ(openers->opened, std::vector<std::string> { downloads("top.txt") });
        EXPECT_EQ(testsupport::readFile(downloads("top.txt")), "top");
        // One renewal served both screens, and the account is still saved, with the tokens it renewed.
        EXPECT_EQ(fake.requestsTo("/oauth2/token").size(), renewals + 1);
        auto saved = BoxAccount::saved();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->refreshToken, BoxAccount::shared().tokens()->refreshToken);
        EXPECT_EQ(alertTitled(BoxFolderChooserTableViewController::kListingErrorTitle), nullptr);
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}
