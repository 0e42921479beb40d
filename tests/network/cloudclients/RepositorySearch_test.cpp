// The repository search against the local fake: the search address and its escaping, the
// Atom feed read as events, failures and logins, and the screen that shows a tapped result in
// the document viewer.

#include "network/DocView/DocumentViewController.h"
#include "network/cloud/DownloadCredentials.h"
#include "network/cloud/search/RepositoryItemTableViewCell.h"
#include "network/cloud/search/SearchViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/network/cloudclients/CloudClients.h"

#include <filesystem>

namespace {

using cloudtest::CloudClientTest;

// Used as it stands by the parsing test and, with FILES replaced by the fake's address, as the
// reply to real searches. The first title is split into plain text, CDATA and an entity, so it has
// to be put together from several events. The feed's own title and link must not become a result.
const std::string kFeed = R"(<?xml version="1.0" encoding="UTF-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xmlns:relevance="http://a9.com/-/opensearch/extensions/relevance/1.0/">
  <title>Search results</title>
  <link rel="self" href="https://repo.example/feed"/>
  <entry><title>Annual <![CDATA[Report]]> &amp; Plan.pdf</title>
    <link href="FILES/report.pdf"/><relevance:score>0.93</relevance:score></entry>
  <entry><title>.hidden.txt</title><link href="FILES/hidden.txt"/><relevance:score>0.5</relevance:score></entry>
  <entry><title>minutes.DOCX</title><link href="FILES/minutes.docx"/><relevance:score>0.25</relevance:score></entry>
</feed>)";

// Ends a wait on either outcome. Waiting for completion alone would run into the time limit
// whenever a load fails.
struct Waiter : AsynchronousDownloadDelegate {
    int completed = 0;
    std::optional<foundation::URLError> error;
    void asyncDownloadDidComplete(AsynchonousDownload&) override { ++completed; }
    void asyncDownloadDidFailWithError(AsynchonousDownload&, const foundation::URLError& e) override { error = e; }
    bool done() const { return completed > 0 || error.has_value(); }
};

class SearchTest : public CloudClientTest {
protected:
    void SetUp() override
    {
        CloudClientTest::SetUp();
        // A skip in the base class leaves only the base SetUp, so it has to be checked here before
        // the fake is used.
        if (IsSkipped())
            return;
        auto& defaults = foundation::UserDefaults::standardUserDefaults();
        defaults.setString("protocol", "https");
        defaults.setString("host", "127.0.0.1");
        defaults.setString("port", std::to_string(fake.port()));
        defaults.setString("webapp", "/repo");
        std::string feed = kFeed;
        // Each round searches from the start and replaces the five letters of FILES. The match is
        // case-sensitive and the inserted path is in lower case, so the loop ends after the three
        // links.
        for (auto at = feed.find("FILES"); at != std::string::npos; at = feed.find("FILES"))
            feed.replace(at, 5, fake.url("/files"));
        testsupport::writeFile(fake.file("search.atom"), feed);
        testsupport::writeFile(fake.file("files/report.pdf"), "%PDF-1.4 not really");
    }

    // Hands back the download so the caller can read its results or its alert. The download keeps
    // reporting to the waiter, so callers declare the waiter first and it is destroyed last.
    std::unique_ptr<SearchResultsDownload> search(Waiter& waiter, const std::string& term = "plan")
    {
        auto download = std::make_unique<SearchResultsDownload>(term, &waiter);
        download->start();
        // A fatal assertion cannot be used in a function that returns a value, so a timeout is
        // only noted and the caller still gets the download.
        EXPECT_TRUE(waitFor([&] { return waiter.done(); }));
        return download;
    }
};

} // namespace

TEST_F(SearchTest, TheAddressEscapesTheTermAsOneQueryValue)
{
    // The &, #, +, / and ? of the term are escaped so that they cannot end the value or start
    // another parameter. A space becomes %20 and not +, and the é is escaped as its two UTF-8
    // bytes, %C3%A9.
    EXPECT_EQ(SearchResultsDownload::searchURL("R&D #1 +\xc3\xa9/x?"),
        "https://127.0.0.1:" + std::to_string(fake.port())
            + "/repo/service/search/keyword.atom?q=R%26D%20%231%20%2B%C3%A9%2Fx%3F&p=1&c=30");
}

TEST_F(SearchTest, TheFeedIsReadAsEventsAndHiddenResultsStayHidden)
{
    // Without hidden results, the entry whose title starts with a dot is left out: two of three
    // remain. Passing true below brings it back.
    auto results = SearchResultsDownload::parseResults(kFeed, false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].title, "Annual Report & Plan.pdf");
    EXPECT_EQ(results[0].relevance, "0.93");
    // The parser leaves the link as it was written, placeholder included.
    EXPECT_EQ(results[0].contentLocation, "FILES/report.pdf");
    EXPECT_EQ(results[1].title, "minutes.DOCX");
    EXPECT_EQ(SearchResultsDownload::parseResults(kFeed, true).size(), 3u);
    // There is an entry, and hidden ones are asked for, so the empty list comes from the document
    // type declaration.
    EXPECT_TRUE(
        SearchResultsDownload::parseResults("<!DOCTYPE f [<!ENTITY e \"x\">]><feed><entry/></feed>", true).empty());

    struct Icon {
        const char* name;
        const char* image;
    };
    // The last extension decides, in any case: a.PDF counts as pdf and a.tar.gz goes by gz. A name
    // without an extension and the unlisted odt both fall back to the document image.
    for (const Icon& icon : { Icon { "a.PDF", "pdf.png" }, Icon { "a.tar.gz", "archive.png" },
             Icon { "noextension", "document.png" }, Icon { "b.pptx", "powerpoint.png" }, Icon { "c.JPG", "image.png" },
             Icon { "d.wav", "audio.png" }, Icon { "e.odt", "document.png" } })
        EXPECT_STREQ(RepositoryItemTableViewCell::iconNameFor(icon.name), icon.image) << icon.name;
}

TEST_F(SearchTest, FailuresAndLoginsAreReportedAsSuch)
{
    auto& application = *ui::Application::sharedApplication();
    {
        Waiter waiter;
        auto download = search(waiter);
        EXPECT_EQ(waiter.completed, 1);
        EXPECT_EQ(download->results().size(), 2u);
        // The count is static and the indicator belongs to the whole application, so a load that
        // did not sign off would still show in later ones.
        EXPECT_EQ(AsynchonousDownload::runningLoads(), 0);
        EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
    }
    ASSERT_TRUE(fake.control("fail=/repo"));
    {
        Waiter waiter;
        auto download = search(waiter);
        ASSERT_TRUE(waiter.error);
        EXPECT_EQ(waiter.error->domain, "httpResponseErrorDomain");
        // An HTTP error status counts as a failed load, with the status itself as the code,
        // although a reply did arrive.
        EXPECT_EQ(waiter.error->code, 500);
        EXPECT_EQ(waiter.error->description, "500 Internal Server Error");
        ASSERT_TRUE(download->failureAlert());
        EXPECT_EQ(download->failureAlert()->title(), "Connection error");
    }
    // One command lifts the forced failure and makes the search ask for a login.
    ASSERT_TRUE(fake.control("fail=&searchAuth=1"));
    struct Case {
        const char* password; // nothing stored when null
        bool found;
    };
    // The order matters because stored credentials last from one round to the next: the round with
    // nothing stored must come first, and the right password must replace the wrong one last.
    for (const Case& c : { Case { nullptr, false }, Case { "wrong", false }, Case { "repo-secret", true } }) {
        SCOPED_TRACE(c.password ? c.password : "no password");
        if (c.password)
            ASSERT_TRUE(DownloadCredentials::setCredentials("127.0.0.1", "repo", c.password));
        Waiter waiter;
        auto download = search(waiter);
        EXPECT_EQ(waiter.completed, c.found ? 1 : 0);
        if (!c.found) {
            ASSERT_TRUE(waiter.error);
            // Missing and wrong credentials end in the same code and get an alert title of their
            // own, unlike the 500 above.
            EXPECT_EQ(waiter.error->code, foundation::URLErrorUserCancelledAuthentication);
            EXPECT_EQ(download->failureAlert()->title(), "Authentication Failure");
        }
    }
}

TEST_F(SearchTest, ATappedResultOpensInTheDocumentViewer)
{
    auto screen = std::make_shared<SearchViewController>();
    push(screen);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    screen->search()->setText("plan");
    screen->searchBarSearchButtonClicked(*screen->search());
    ASSERT_TRUE(waitFor([&] { return screen->results().size() == 2; }));
    auto* table = screen->table();
    // The cell is requested straight from the data source, as the table would do it, so its
    // content can be checked without drawing.
    auto cell = std::dynamic_pointer_cast<RepositoryItemTableViewCell>(
        table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->filename()->text(), "Annual Report & Plan.pdf");
    EXPECT_EQ(cell->details()->text(), "relevance: 0.93");
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::disclosureIndicator);

    tapRow(*table, 0);
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<DocumentViewController*>(navigation->topViewController()); }));
    // The wait has already established the type of the top screen, so a static cast is enough
    // here.
    auto* viewer = static_cast<DocumentViewController*>(navigation->topViewController());
    EXPECT_EQ(viewer->fileName(), "Annual Report & Plan.pdf");
    // The bytes equal what SetUp wrote to the fake, so the whole body reached the viewer and not
    // just its title.
    EXPECT_EQ(std::string(viewer->fileData().begin(), viewer->fileData().end()), "%PDF-1.4 not really");
    EXPECT_TRUE(viewer->hidesBottomBarWhenPushed());
    // The search screen hides the bar, so it has to be visible again once the viewer is on top, or
    // there would be no way back on it.
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(SearchTest, AResultTooLargeToHoldIsRefusedWithAMessage)
{
    // A huge document on the server (sparse: it takes no room here).
    std::filesystem::resize_file(fake.file("files/report.pdf"), 64 * DownloadProgressBar::kMaxDataBytes);
    auto screen = std::make_shared<SearchViewController>();
    push(screen);
    screen->search()->setText("plan");
    screen->searchBarSearchButtonClicked(*screen->search());
    // The feed itself is small and still loads; only the document behind the first result, now 64
    // times the limit, is refused.
    ASSERT_TRUE(waitFor([&] { return screen->results().size() == 2; }));

    tapRow(*screen->table(), 0);
    // The progress bar goes away however the load ends, so the checks below have to tell refusal
    // from success.
    ASSERT_TRUE(waitFor([&] { return !screen->progressBar(); }));
    auto* alert = alertTitled("Connection error");
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().find("Annual Report & Plan.pdf"), std::string::npos) << alert->message();
    EXPECT_NE(alert->message().find("larger than 16 MB"), std::string::npos) << alert->message();
    // No viewer was pushed: the search screen stays on top with its results.
    EXPECT_EQ(navigation->topViewController(), screen.get());
}
