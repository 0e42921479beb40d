// The Google Docs client and file list against the local fake of the documents feed: the
// whole list page by page, credentials only for the service, ranged downloads into a file,
// and what the list does with a tap, a cancel and a failure.

#include "network/archive/zipViewController.h"
#include "network/cloud/google_docs/DocsViewController.h"
#include "network/cloud/google_docs/GoogleDocs.h"
#include "tests/network/archive/ArchiveFixtures.h"
#include "tests/network/cloudclients/CloudClients.h"

#include <filesystem>

namespace {

using cloudtest::CloudClientTest;
using foundation::URLError;

constexpr const char* kUser = "docs@example.com";
constexpr const char* kPassword = "docs-secret";

// Records the callbacks so tests can wait for the vectors to grow and then read the outcome. An
// empty error means success.
struct Owner : GoogleDocsController {
    // The flag and the error are kept side by side because one does not follow from the other: a
    // 401 arrives with the flag true and an error set, a refused second verification with the flag
    // false and an error set.
    std::vector<std::pair<bool, std::optional<URLError>>> verifications;
    std::vector<std::optional<URLError>> downloads;
    // Adds up over all downloads of a test and is never reset, so later checks must count in what
    // earlier downloads delivered.
    int64_t received = 0;
    void googleDocsAccountVerifyCompleteValidError(
        GoogleDocs&, bool valid, const std::optional<URLError>& error) override
    {
        verifications.emplace_back(valid, error);
    }
    void googleDocsDownloadProgressReceivedData(GoogleDocs&, int64_t bytes) override
    {
        received += bytes;
    }
    // The data argument is ignored, since these downloads go to a target path and the tests read
    // the file there.
    void googleDocsDownloadCompleteDataError(
        GoogleDocs&, const foundation::Data*, const std::optional<URLError>& error) override
    {
        downloads.push_back(error);
    }
};

class GoogleDocsTest : public CloudClientTest {
protected:
    void verify(GoogleDocs& docs, const std::string& user, const std::string& password)
    {
        // Waiting for growth over the earlier count, and not for a fixed number, lets one test
        // verify several times with the same owner.
        size_t before = owner.verifications.size();
        docs.verifyAccountUsernamePassword(user, password);
        // A failed assertion here leaves only this helper, not the calling test. A caller that
        // must not go on has to wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([&] { return owner.verifications.size() > before; }));
    }
    // Being a member of the fixture, it outlives the clients that test bodies create with a
    // pointer to it.
    Owner owner;
};

} // namespace

TEST_F(GoogleDocsTest, VerificationFetchesTheWholeListPageByPage)
{
    // With 1000 results a page, 2345 documents take three pages: 1000, 1000 and 345.
    ASSERT_TRUE(fake.control("docsCount=2345"));
    GoogleDocs docs(kUser, kPassword, &owner);
    verify(docs, kUser, kPassword);
    ASSERT_EQ(owner.verifications.size(), 1u);
    EXPECT_TRUE(owner.verifications[0].first);
    EXPECT_FALSE(owner.verifications[0].second);
    // Titles and addresses are two global lists matched by index, so they must have the same
    // length.
    ASSERT_EQ(docs_titles.size(), 2345u);
    ASSERT_EQ(docs_uris.size(), 2345u);
    EXPECT_EQ(docs_titles.front(), "Document 00000.txt");
    // Titles count from 0 and addresses from 1, so the last of 2345 documents is titled 02344 and
    // lives at /docs/2345.
    EXPECT_EQ(docs_titles.back(), "Document 02344.txt");
    EXPECT_EQ(docs_uris.back(), fake.url("/docs/2345"));
    EXPECT_EQ(docs.gop(), 0);

    auto pages = fake.requestsTo("/feeds/default/private/full");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]["path"], "/feeds/default/private/full?max-results=1000&showfolders=false");
    // The credentials must go with the following pages too, not just with the first request.
    for (const auto& page : pages)
        EXPECT_EQ(page["auth"].get<std::string>().rfind("Basic ", 0), 0u);
}

TEST_F(GoogleDocsTest, AFeedWhoseNextLinkComesBackStopsWithWhatCameAndSaysSo)
{
    ASSERT_TRUE(fake.control("docsCount=3"));
    struct Case {
        const char* name;
        int loop; // pages before a next link leads back to the first
    };
    // A loop of 1 makes the first page name itself as next, so one request is expected. With 2,
    // the second page leads back to the first, so two are expected before the client stops.
    for (const Case& c : { Case { "a next link to itself", 1 }, Case { "two pages linking to each other", 2 } }) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake.control("nextLoop=" + std::to_string(c.loop)));
        // The fake keeps its requests across both cases, so each case counts only the difference.
        size_t before = fake.requestsTo("/feeds").size();
        // Shared ownership is needed because the list screen is given the same client.
        auto docs = std::make_shared<GoogleDocs>(kUser, kPassword, &owner);
        ASSERT_NO_FATAL_FAILURE(verify(*docs, kUser, kPassword));
        // Each page once; the account holds, with the documents that came.
        EXPECT_EQ(fake.requestsTo("/feeds").size() - before, static_cast<size_t>(c.loop));
        EXPECT_TRUE(owner.verifications.back().first);
        // Stopping early is no error here: the account counts as valid, and incompleteList()
        // carries the notice instead. It names the number of documents kept, 3.
        EXPECT_FALSE(owner.verifications.back().second);
        EXPECT_EQ(docs_titles,
            (std::vector<std::string> { "Document 00000.txt", "Document 00001.txt", "Document 00002.txt" }));
        EXPECT_NE(docs->incompleteList().find("(3)"), std::string::npos) << docs->incompleteList();

        // The list shows them and says the list was stopped.
        auto list = DocsViewController::initWithFile2WithDoc("", docs);
        push(list);
        EXPECT_EQ(rowTexts(*list->tableView()).size(), 3u);
        ASSERT_TRUE(list->errorAlert() && list->errorAlert()->isVisible());
        EXPECT_EQ(list->errorAlert()->message(), docs->incompleteList());
        // The alert is closed and the screen popped without animation, then the interface settles,
        // so the second case starts from the same stack as the first.
        list->errorAlert()->dismissWithClickedButtonIndex(0, false);
        navigation->popViewControllerAnimated(false);
        ui.settle();
    }

    // A feed that ends leaves nothing to say.
    ASSERT_TRUE(fake.control("nextLoop="));
    auto docs = std::make_shared<GoogleDocs>(kUser, kPassword, &owner);
    verify(*docs, kUser, kPassword);
    EXPECT_EQ(docs_titles.size(), 3u);
    EXPECT_EQ(docs->incompleteList(), "");
    auto list = DocsViewController::initWithFile2WithDoc("", docs);
    // The counterpart to the loop cases: with an empty notice, pushing the same kind of list
    // raises no alert.
    push(list);
    EXPECT_EQ(list->errorAlert(), nullptr);
}

TEST_F(GoogleDocsTest, FailuresAndASecondVerificationWhileOneRuns)
{
    GoogleDocs docs(kUser, "wrong", &owner);
    docs.verifyAccountUsernamePassword(kUser, "wrong");
    // Still running: a second one is refused with error 50 and fetches nothing.
    docs.verifyAccountUsernamePassword(kUser, "wrong");
    // There is no wait before this check, so the refusal must be delivered from within the second
    // call itself. It therefore comes first, ahead of the result of the run that was already under
    // way.
    ASSERT_EQ(owner.verifications.size(), 1u);
    EXPECT_FALSE(owner.verifications[0].first);
    ASSERT_TRUE(owner.verifications[0].second);
    EXPECT_EQ(owner.verifications[0].second->code, GoogleDocs::kRecursionError);
    EXPECT_EQ(owner.verifications[0].second->description, "Internal Error: recursion not allowed");

    // The refused call must not disturb the running one, which still ends with its own result as
    // the second entry.
    ASSERT_TRUE(waitFor([&] { return owner.verifications.size() == 2; }));
    // The flag is true although the service answered 401, so the flag alone does not show that the
    // account was accepted; the error has to be read as well.
    EXPECT_TRUE(owner.verifications[1].first);
    ASSERT_TRUE(owner.verifications[1].second);
    EXPECT_EQ(owner.verifications[1].second->code, 401);
    EXPECT_TRUE(docs_titles.empty());
    EXPECT_EQ(fake.requestsTo("/feeds").size(), 1u);

    // Without a password nothing is sent along, and the service refuses.
    verify(docs, kUser, "");
    // The same client could verify again after a failure, so the earlier run no longer blocks it.
    // An empty password leaves out the authorization altogether instead of sending a user name
    // with nothing behind it.
    EXPECT_EQ(fake.requestsTo("/feeds").back()["auth"], "");
    EXPECT_EQ(owner.verifications.back().second->code, 401);
}

TEST_F(GoogleDocsTest, AFeedPageLeavesFoldersOutAndKeepsItsNextLink)
{
    // The first entry is marked as a folder by its kind category; the second has no category and
    // counts as a document.
    const std::string feed = R"(<?xml version="1.0"?><feed xmlns="http://www.w3.org/2005/Atom">
        <link rel="next" href="https://elsewhere.test/feeds?start-index=3"/>
        <entry><title>Folder</title><category scheme="http://schemas.google.com/g/2005#kind"
            term="http://schemas.google.com/docs/2007#folder"/><content src="https://h/f"/></entry>
        <entry><title>R&amp;D plan.doc</title><content type="application/msword" src="https://h/d1"/></entry>
        </feed>)";
    auto page = GoogleDocs::parseFeedPage(feed);
    ASSERT_TRUE(page);
    // Title and address of the folder are dropped together, which keeps both lists matched by
    // index. The escaped ampersand arrives decoded.
    EXPECT_EQ(page->titles, std::vector<std::string> { "R&D plan.doc" });
    EXPECT_EQ(page->uris, std::vector<std::string> { "https://h/d1" });
    // The parser hands the link on unchanged, even though it names another host.
    EXPECT_EQ(page->next, "https://elsewhere.test/feeds?start-index=3");
    EXPECT_FALSE(GoogleDocs::parseFeedPage("<html/>"));
    // The root is a feed here, so it is the document type declaration that makes the parser give
    // up.
    EXPECT_FALSE(GoogleDocs::parseFeedPage("<!DOCTYPE feed [<!ENTITY x \"y\">]><feed/>"));
}

TEST_F(GoogleDocsTest, DownloadsAskForTheRestAndAStopKeepsThePart)
{
    testsupport::writeFile(fake.file("docs/notes.txt"), std::string(200000, 'n'));
    GoogleDocs docs(kUser, kPassword, &owner);
    verify(docs, kUser, kPassword);
    ASSERT_EQ(docs_uris.size(), 1u);

    std::string target = downloads("notes.txt");
    // The second argument is the offset to start from; 0 still sends a range, "bytes=0-".
    docs.downloadEntry2AtDstPath(docs_uris[0], 0, target);
    ASSERT_TRUE(waitFor([&] { return owner.downloads.size() == 1; }));
    EXPECT_FALSE(owner.downloads[0]);
    EXPECT_EQ(testsupport::readFile(target), std::string(200000, 'n'));
    EXPECT_EQ(fake.requestsTo("/docs/").back()["range"], "bytes=0-");
    EXPECT_EQ(docs_expected_length, 200000);
    EXPECT_EQ(owner.received, 200000);

    // A stop keeps what came; the rest is asked for from its size and appended.
    std::filesystem::remove(target);
    ASSERT_TRUE(fake.control("stall=5000"));
    docs.downloadEntry2AtDstPath(docs_uris[0], 0, target);
    // The total already stands at 200000 from the first download, so 205000 means that the 5000
    // bytes before the stall have arrived.
    ASSERT_TRUE(waitFor([&] { return owner.received >= 205000; }));
    docs.stopFetcher();
    // The file is waited for because the part may reach the disk only after the stop has returned.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(target); }, 2));
    EXPECT_EQ(std::filesystem::file_size(target), 5000u);
    ASSERT_TRUE(fake.control("stall="));
    // The offset equals the size of the part, so the remaining 195000 bytes complete the 200000.
    // As each byte is the same letter, a gap or an overlap would show in the length.
    docs.downloadEntry2AtDstPath(docs_uris[0], 5000, target);
    // The stopped download reported no completion: the resumed one is only the second entry.
    ASSERT_TRUE(waitFor([&] { return owner.downloads.size() == 2; }));
    EXPECT_EQ(fake.requestsTo("/docs/").back()["range"], "bytes=5000-");
    EXPECT_EQ(testsupport::readFile(target), std::string(200000, 'n'));

    // A reply with an error status adds nothing; an address that is no URL starts nothing.
    docs.downloadEntry2AtDstPath(fake.url("/docs/99"), 0, downloads("missing.txt"));
    ASSERT_TRUE(waitFor([&] { return owner.downloads.size() == 3; }));
    ASSERT_TRUE(owner.downloads[2]);
    EXPECT_EQ(owner.downloads[2]->code, 404);
    EXPECT_FALSE(std::filesystem::exists(downloads("missing.txt")));
    docs.downloadEntry2AtDstPath("javascript:alert(1)", 0, downloads("x.txt"));
    // An address that cannot be started is reported within the call, so no wait is needed.
    ASSERT_EQ(owner.downloads.size(), 4u);
    EXPECT_EQ(owner.downloads[3]->code, GoogleDocs::kDownloadStartError);
}

TEST_F(GoogleDocsTest, TheListOpensCopiesDownloadsAndReportsFailures)
{
    // The names are in alphabetical order and give rows 0 to 3, while the fake's addresses count
    // from 1: row 3, d.txt, is /docs/4.
    testsupport::writeFile(fake.file("docs/a.pdf"), std::string(300000, 'a'));
    testsupport::writeFile(fake.file("docs/b.txt"), "b");
    testsupport::writeFile(fake.file("docs/c.rar"), archivetest::makeRar4({ { "inside.txt", "i" } }));
    testsupport::writeFile(fake.file("docs/d.txt"), "d");
    auto docs = std::make_shared<GoogleDocs>(kUser, kPassword, &owner);
    verify(*docs, kUser, kPassword);
    auto list = DocsViewController::initWithFile2WithDoc("", docs);
    push(list);
    EXPECT_EQ(list->title(), "Google Docs");
    // Creating the list makes it the client's owner in place of the test's recorder, so from here
    // on the test watches the screen, its alerts and the globals.
    EXPECT_EQ(docs->owner(), list.get());
    auto* table = list->tableView();
    ASSERT_EQ(rowTexts(*table), (std::vector<std::string> { "a.pdf", "b.txt", "c.rar", "d.txt" }));

    // Downloaded, then opened.
    tapRow(*table, 0);
    ASSERT_TRUE(waitFor([&] { return !openers->opened.empty(); }));
    EXPECT_EQ(openers->opened, std::vector<std::string> { downloads("a.pdf") });
    EXPECT_EQ(list->progressAlert(), nullptr);

    // A copy already there opens without any request.
    size_t before = fake.requests().size();
    tapRow(*table, 0);
    // Checked without a wait: the existing copy is opened during the tap itself.
    EXPECT_EQ(openers->opened.size(), 2u);
    EXPECT_EQ(fake.requests().size(), before);

    // Cancel leaves nothing; the next tap starts from the first byte.
    ASSERT_TRUE(fake.control("stall=100"));
    // The file grows from 1 byte to 100000 after the list was read. With 100 bytes received, the
    // label rounds to 0.00 of 0.10 MB.
    testsupport::writeFile(fake.file("docs/b.txt"), std::string(100000, 'b'));
    tapRow(*table, 1);
    ASSERT_TRUE(waitFor([&] { return docs_received >= 100; }));
    ASSERT_TRUE(list->progressAlert());
    EXPECT_EQ(list->progressAlert()->title(), CloudBrowser::downloadTitle("b.txt"));
    EXPECT_EQ(list->progressLabel()->text(), "0.00 MB of 0.10 MB");
    tapButton(*list->progressAlert(), 0);
    // A write after the cancel would come from the connection's thread, on real time: the
    // shortest wait that lets one through.
    ui.runFor(0.2);
    // A part left behind would be taken for a finished copy by the next tap and opened without a
    // request.
    EXPECT_FALSE(std::filesystem::exists(downloads("b.txt")));
    ASSERT_TRUE(fake.control("stall="));

    // A failed download is reported, opens nothing and leaves nothing.
    std::filesystem::remove(fake.file("docs/d.txt"));
    testsupport::writeFile(fake.file("docs/e.txt"), "e"); // d's place in the feed is now e's
    openers->opened.clear();
    // The list still holds the rows it read earlier, so row 3 is d.txt and its request to /docs/4
    // is the one made to fail.
    ASSERT_TRUE(fake.control("fail=/docs/4"));
    tapRow(*table, 3);
    ASSERT_TRUE(waitFor([&] { return list->errorAlert() && list->errorAlert()->isVisible(); }));
    EXPECT_TRUE(openers->opened.empty());
    EXPECT_FALSE(std::filesystem::exists(downloads("d.txt")));
    list->errorAlert()->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(fake.control("fail="));

    // An archive opens in the archive screen on the list's stack.
    tapRow(*table, 2);
    // The screen appears only after the archive has been downloaded, so the wait looks for its
    // type on top of the stack.
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<zipViewController*>(navigation->topViewController()); }));
}
