// The Dropbox session and browser against the local fake of API v2: the sign-in through the
// service's page and the application's URL entry, listings with their cursor, the renewal of
// an expired token, and what a tapped file does to the Downloads folder.

#include "network/archive/zipViewController.h"
#include "network/cloud/CloudTokens.h"
#include "network/cloud/dropbox/DropboxConfiguration.h"
#include "network/cloud/dropbox/DropboxLinkViewController.h"
#include "network/cloud/dropbox/DropboxSession.h"
#include "network/cloud/dropbox/RootViewController2.h"
#include "platform/foundation/SystemLog.h"
#include "tests/network/cloudclients/CloudClients.h"

#include <filesystem>

namespace {

using cloudtest::CloudClientTest;

// The count separates a renewal that worked unnoticed from one the service refused.
struct SessionEvents : DropboxSessionDelegate {
    int failures = 0;
    void sessionDidReceiveAuthorizationFailure(DropboxSession&, const std::string&) override { ++failures; }
};

// Gives each test a session of its own and installs it as the shared one, because browse() passes
// no session to the browser it creates.
class DropboxTest : public CloudClientTest {
protected:
    void SetUp() override
    {
        CloudClientTest::SetUp();
        // A skip in the base SetUp ends that call alone, so without this check the set-up would
        // carry on without a fake.
        if (IsSkipped())
            return;
        session = std::make_shared<DropboxSession>(CloudSettings::dropboxAppKey(), "", CloudSettings::dropboxRoot());
        session->setDelegate(&events);
        DropboxSession::setSharedSession(session);
    }
    void TearDown() override
    {
        CloudClientTest::TearDown();
        // The session is null after a skip. Otherwise its delegate is cleared, because events dies
        // with the fixture while another owner could still hold the session.
        if (session)
            session->setDelegate(nullptr);
        DropboxSession::setSharedSession(nullptr);
    }

    // Signs in through the page: follows its "Allow" (or "Deny") link as a tap would.
    void signIn(const std::string& answer = "Allow")
    {
        session->linkFromController(*navigation->topViewController());
        ui.settle();
        // The link screen exists while a sign-in is under way and is null once it has ended, which
        // is what the last wait relies on.
        auto* screen = session->linkScreen();
        ASSERT_TRUE(screen);
        auto* page = dynamic_cast<DropboxLinkViewController*>(
            static_cast<ui::NavigationController*>(screen)->topViewController());
        ASSERT_TRUE(page);
        // The page has links to follow only after it has been fetched and laid out.
        ASSERT_TRUE(waitFor([&] { return !page->webView()->links().empty(); }));
        for (const auto& link : page->webView()->links())
            if (link.text == answer) {
                // A link broken over several lines has several rectangles; the middle of the first
                // is enough to hit it. If no link carries the wanted text, nothing is followed and
                // the wait below runs out.
                ui::Rect r = link.rects.front();
                ASSERT_TRUE(page->webView()->followLinkAtPoint({ r.midX(), r.midY() }));
            }
        // The screen closes after "Deny" as well as after "Allow", so this shows that the sign-in
        // ended, not that it succeeded. Callers check isLinked() for that.
        ASSERT_TRUE(waitFor([&] { return !session->linkScreen(); }));
    }

    std::shared_ptr<RootViewController2> browse(const std::string& path = "/")
    {
        auto browser = RootViewController2::initWithPath(path);
        push(browser);
        // A listing that failed also stops working, so tests of failures use this helper too and
        // look for the alert themselves. EXPECT is needed here because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(waitFor([&] { return !browser->working(); }));
        return browser;
    }

    // Declared before the session, and so destroyed after it, because the session is given its
    // address.
    SessionEvents events;
    std::shared_ptr<DropboxSession> session;
};

} // namespace

TEST_F(DropboxTest, SignsInThroughThePageAndTheURLEntry)
{
    ASSERT_FALSE(session->isLinked());
    signIn();
    EXPECT_TRUE(session->isLinked());
    EXPECT_EQ(session->userId(), "4242");
    EXPECT_EQ(dropbox_linked_notifications, 1);
    // The tokens are in the keychain, and nowhere in the user defaults.
    auto tokens = CloudTokens::load(DropboxSession::kServiceName);
    ASSERT_TRUE(tokens);
    EXPECT_FALSE(tokens->refreshToken.empty());
    // The preferences file is searched as text, so a token would be found under whatever key it
    // had been stored.
    std::string defaults = testsupport::readFile(ui.home() + "/Library/Preferences/zvplayer.plist");
    EXPECT_EQ(defaults.find(tokens->accessToken), std::string::npos);
    // The code went back with the verifier of this sign-in's challenge (the fake checks it).
    auto exchanges = fake.requestsTo("/oauth2/token");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_NE(exchanges[0]["body"].get<std::string>().find("code_verifier="), std::string::npos);

    // A redirect that repeats the code, or one of another sign-in, is not the session's.
    EXPECT_FALSE(session->handleOpenURL(
        "db-" + std::string(CloudSettings::dropboxAppKey()) + "://2/token?code=forged&state=forged"));
    // The same refusal by way of the shell: the scheme is the application's own, so it is the
    // unknown state that has to turn the URL away.
    EXPECT_FALSE(handle_open_url("db-" + std::string(CloudSettings::dropboxAppKey()) + "://2/token?code=x&state=y"));

    // Both the live session and the saved copy have to go, or a session created later could find
    // the old tokens.
    session->unlinkAll();
    EXPECT_FALSE(session->isLinked());
    EXPECT_FALSE(CloudTokens::load(DropboxSession::kServiceName));
}

TEST_F(DropboxTest, ADeniedSignInLinksNothing)
{
    signIn("Deny");
    EXPECT_FALSE(session->isLinked());
    EXPECT_EQ(dropbox_linked_notifications, 0);
    // A denial brings back no code, so there is nothing to exchange for a token.
    EXPECT_TRUE(fake.requestsTo("/oauth2/token").empty());
}

TEST_F(DropboxTest, ListsPageByPageAndAnUnchangedFolderKeepsItsRows)
{
    signIn();
    // Created out of order and before the folder, so the expected rows show that the browser puts
    // folders first and sorts by name. At 2048 bytes each, 2048 / 1024 gives the "2.00 Kb" checked
    // below.
    for (const char* name : { "b.mkv", "a.mp3", "c.txt", "z.pdf" })
        testsupport::writeFile(fake.file(std::string("dropbox/") + name), std::string(2048, 'x'));
    std::filesystem::create_directories(fake.file("dropbox/Photos"));
    ASSERT_TRUE(fake.control("pageSize=2"));

    auto browser = browse();
    EXPECT_EQ(browser->title(), "DropBox");
    auto* table = browser->tableView();
    EXPECT_EQ(rowTexts(*table), (std::vector<std::string> { "Photos", "a.mp3", "b.mkv", "c.txt", "z.pdf" }));
    auto folder = table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(folder->accessoryType(), ui::TableViewCellAccessoryType::disclosureIndicator);
    auto file = table->dataSource()->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0));
    EXPECT_EQ(file->detailTextLabel()->text(), "2.00 Kb");
    EXPECT_EQ(file->accessoryType(), ui::TableViewCellAccessoryType::none);
    // Five entries at two a page arrive as 2 + 2 + 1: one first request and two continuations,
    // counted together because the continuation's path begins with the same text.
    EXPECT_EQ(fake.requestsTo("/2/files/list_folder").size(), 3u);
    // The token went to the API with every call, and only in the Authorization header.
    for (const auto& request : fake.requestsTo("/2/files"))
        EXPECT_EQ(request["auth"].get<std::string>().rfind("Bearer access-", 0), 0u);

    // Listed again with the cursor: unchanged, one continuation, the same rows.
    size_t before = fake.requests().size();
    browser->reloadListing();
    ASSERT_TRUE(waitFor([&] { return !browser->working(); }));
    auto again = fake.requests();
    // Requests of every kind are counted, so a hidden second listing would show up here.
    ASSERT_EQ(again.size(), before + 1);
    EXPECT_EQ(again.back()["path"], "/2/files/list_folder/continue");
    EXPECT_EQ(rowTexts(*table).size(), 5u);

    // A change since: the whole listing comes again.
    testsupport::writeFile(fake.file("dropbox/new.avi"), "n");
    browser->reloadListing();
    ASSERT_TRUE(waitFor([&] { return !browser->working(); }));
    // The new listing has to replace the old rows: added to the five already there, its six
    // entries would make eleven.
    EXPECT_EQ(rowTexts(*table).size(), 6u);

    // A folder opens a browser of its own, titled with its name.
    tapRow(*table, 0);
    auto* top = dynamic_cast<RootViewController2*>(navigation->topViewController());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->path(), "/Photos");
    EXPECT_EQ(top->title(), "Photos");
}

TEST_F(DropboxTest, ExpiredTokensAreRenewedOnceAndARefusedSessionAsksToRelink)
{
    signIn();
    testsupport::writeFile(fake.file("dropbox/a.txt"), "a");
    // The token is spoiled after the sign-in, so the listing is refused at first. The row below
    // can appear only if the session renews the token and the request is then repeated.
    ASSERT_TRUE(fake.control("expire=1"));
    auto browser = browse();
    EXPECT_EQ(rowTexts(*browser->tableView()), std::vector<std::string> { "a.txt" });
    EXPECT_EQ(fake.requestsTo("/oauth2/token").size(), 2u); // the sign-in, then the renewal
    EXPECT_EQ(events.failures, 0);
    EXPECT_EQ(alertTitled(RootViewController2::kErrorTitle), nullptr);

    // Now the renewal is refused as well, which leaves the session no way back: the delegate is
    // told once and the browser shows its error.
    ASSERT_TRUE(fake.control("expire=1&refuseRefresh=1"));
    browser->reloadListing();
    ASSERT_TRUE(waitFor([&] { return !browser->working(); }));
    EXPECT_EQ(events.failures, 1);
    EXPECT_TRUE(alertTitled(RootViewController2::kErrorTitle));
}

TEST_F(DropboxTest, AFailedListingSaysSo)
{
    signIn();
    ASSERT_TRUE(fake.control("fail=/2/files/list_folder"));
    auto browser = browse();
    EXPECT_TRUE(alertTitled(RootViewController2::kErrorTitle));
    // A failure has to leave an empty table and a stopped indicator, not a screen that seems to be
    // loading still.
    EXPECT_EQ(browser->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(browser->activityIndicator()->isAnimating());
}

TEST_F(DropboxTest, AListingWhoseCursorComesBackStopsWithWhatCameAndSaysSo)
{
    signIn();
    for (const char* name : { "a.mp3", "b.mkv", "c.txt" })
        testsupport::writeFile(fake.file(std::string("dropbox/") + name), "x");
    ASSERT_TRUE(fake.control("pageSize=2"));
    struct Case {
        const char* name;
        int spin; // continuations before the cursor repeats
    };
    // With 1, cursor A is answered with A again: two requests. With 2, A leads to B and B back to
    // A: three requests. The second case catches a client that compares a cursor just with the one
    // before it.
    for (const Case& c : { Case { "the cursor it was sent", 1 }, Case { "two cursors in turn", 2 } }) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake.control("spin=" + std::to_string(c.spin)));
        size_t before = fake.requestsTo("/2/files/list_folder").size();
        auto browser = browse();
        // browse() records a wait that ran out but carries on, so a listing that is still going
        // round has to stop the test here.
        ASSERT_FALSE(browser->working());
        EXPECT_FALSE(browser->activityIndicator()->isAnimating());
        // The first request, then each continuation once.
        EXPECT_EQ(fake.requestsTo("/2/files/list_folder").size() - before, 1u + c.spin);
        // The first page holds two of the three files. Its rows stay, once each, although the
        // listing broke off before c.txt.
        EXPECT_EQ(rowTexts(*browser->tableView()), (std::vector<std::string> { "a.mp3", "b.mkv" }));
        auto* alert = alertTitled(RootViewController2::kErrorTitle);
        ASSERT_TRUE(alert);
        EXPECT_NE(alert->message().find("(2)"), std::string::npos) << alert->message();
        // No cursor of a listing that did not end is taken as the folder's state.
        EXPECT_EQ(browser->photosHash(), "");
        // The alert and the browser are removed so that the next case finds an alert of its own
        // and not this one.
        alert->dismissWithClickedButtonIndex(0, false);
        navigation->popViewControllerAnimated(false);
        ui.settle();
    }

    // Once the service ends its listings, the same folder lists whole and quietly.
    ASSERT_TRUE(fake.control("spin="));
    // Three files at two a page need a continuation, so this also shows that an ordinary one still
    // works after the broken listings.
    auto browser = browse();
    EXPECT_EQ(rowTexts(*browser->tableView()), (std::vector<std::string> { "a.mp3", "b.mkv", "c.txt" }));
    EXPECT_EQ(alertTitled(RootViewController2::kErrorTitle), nullptr);
}

TEST_F(DropboxTest, ATappedFileOpensFromDownloadsOrIsDownloadedWhole)
{
    signIn();
    const std::string remote(300000, 'r');
    testsupport::writeFile(fake.file("dropbox/movie.mkv"), remote);
    struct Case {
        const char* name;
        // No value means that Downloads holds no copy when the row is tapped.
        std::optional<std::string> local;
        bool fetched;
    };
    // The remote file is 300000 bytes of 'r' and the local copies are made of 'o', so the contents
    // reveal which one survived. Size alone decides: 1000 is below 300000 and is fetched again,
    // while 300000 and 300001 are opened without a request.
    const Case cases[] = {
        { "no local copy: downloaded", std::nullopt, true },
        { "a smaller copy is replaced", std::string(1000, 'o'), true },
        { "a copy as large opens as it is", std::string(300000, 'o'), false },
        { "a larger copy opens as it is", std::string(300001, 'o'), false },
    };
    // One browser serves all the cases. Downloads changes underneath it, so the local size has to
    // be looked up at the tap and not remembered from the listing.
    auto browser = browse();
    std::vector<std::string> log;
    foundation::setSystemLogSink([&](const std::string& line) { log.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind; removing a file that is not there is no error.
        std::filesystem::remove(downloads("movie.mkv"));
        if (c.local)
            testsupport::writeFile(downloads("movie.mkv"), *c.local);
        openers->opened.clear();
        log.clear();
        // The fake's record grows from case to case, so the requests of one tap are the difference
        // between two counts.
        size_t before = fake.requestsTo("/2/files/download").size();
        tapRow(*browser->tableView(), 0);
        ASSERT_TRUE(waitFor([&] { return !openers->opened.empty(); }));
        EXPECT_EQ(openers->opened, std::vector<std::string> { downloads("movie.mkv") });
        EXPECT_EQ(fake.requestsTo("/2/files/download").size() - before, c.fetched ? 1u : 0u);
        // The log is a second witness: the line has to appear after a download and be absent when
        // a local copy was opened.
        bool loaded = std::any_of(
            log.begin(), log.end(), [](auto& l) { return l.find("loadedFile to movie.mkv") != std::string::npos; });
        EXPECT_EQ(loaded, c.fetched);
        EXPECT_EQ(testsupport::readFile(downloads("movie.mkv")), c.fetched ? remote : *c.local);
        // Comparing the whole folder also catches a partial or temporary file left beside the
        // finished one.
        EXPECT_EQ(downloadsFolder(), std::vector<std::string> { "movie.mkv" });
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    }
    // The sink holds a reference to log, a local of this test, so it is taken out again here.
    foundation::setSystemLogSink({});

    // The bar of a download that replaces a smaller copy starts at that copy's share.
    testsupport::writeFile(downloads("movie.mkv"), std::string(1000, 'o'));
    // With the reply held before its first byte, the bar keeps its starting value long enough to
    // be read.
    ASSERT_TRUE(fake.control("stall=0"));
    tapRow(*browser->tableView(), 0);
    ASSERT_TRUE(browser->progressAlert());
    // The expected share is about 0.0033, so the tolerance of 0.0001 still tells it from a bar
    // that starts at zero.
    EXPECT_NEAR(browser->progressView()->progress(), 1000.0f / 300000.0f, 1e-4);
    // 300000 / 1048576 is 0.286, shown as 0.29. The old copy's 1000 bytes would round to 0.00 as
    // well, so the label cannot show whether they are counted.
    EXPECT_EQ(browser->progressLabel()->text(), "0.00 MB of 0.29 MB");
    EXPECT_EQ(browser->progressAlert()->title(), ui_string_or(72, "") + " 'movie.mkv' ...");
    // Cancels the held download, so that none is waiting when the test ends.
    tapButton(*browser->progressAlert(), 0);
    auto download = fake.requestsTo("/2/files/download").back();
    EXPECT_EQ(download["arg"], R"({"path":"/movie.mkv"})");
}

TEST_F(DropboxTest, CancelAndFailureLeaveDownloadsAsTheyWere)
{
    signIn();
    testsupport::writeFile(fake.file("dropbox/big.avi"), std::string(400000, 'b'));
    testsupport::writeFile(fake.file("dropbox/cut.avi"), std::string(400000, 'c'));
    // The 17 bytes are fewer than the service's 400000, so a tap starts a download instead of
    // opening this copy.
    testsupport::writeFile(downloads("big.avi"), "older and smaller");
    auto browser = browse();

    // The reply stops after 1000 bytes, so the cancel falls in the middle of a transfer.
    ASSERT_TRUE(fake.control("stall=1000"));
    tapRow(*browser->tableView(), 0);
    ASSERT_TRUE(waitFor([&] { return browser->progressAlert() != nullptr; }));
    tapButton(*browser->progressAlert(), 0);
    // A write after the cancel would come from the connection's thread, on real time: the
    // shortest wait that lets one through.
    ui.runFor(0.2);
    // The old copy has to survive whole, so a download may not write over it before the last byte
    // is in.
    EXPECT_EQ(testsupport::readFile(downloads("big.avi")), "older and smaller");
    EXPECT_TRUE(openers->opened.empty());

    // One call lifts the stall and makes the next download break off. Row 1 is cut.avi, which has
    // no local copy.
    ASSERT_TRUE(fake.control("stall=&cut=/2/files/download"));
    tapRow(*browser->tableView(), 1);
    ASSERT_TRUE(waitFor([&] { return alertTitled(RootViewController2::kErrorTitle) != nullptr; }));
    EXPECT_TRUE(openers->opened.empty());
    // Neither a part of cut.avi nor a temporary file may remain.
    EXPECT_EQ(downloadsFolder(), std::vector<std::string> { "big.avi" });
}

TEST_F(DropboxTest, ArchivesOpenOnTheStackAndUnusableNamesAreRefused)
{
    signIn();
    // The smallest valid ZIP, an archive without entries: 4 + 18 = 22 bytes. The capitals in the
    // name check that the ending is recognised in either case.
    testsupport::writeFile(fake.file("dropbox/Pack.ZIP"), "PK\x05\x06" + std::string(18, '\0'));
    testsupport::writeFile(fake.file("dropbox/bell\x07.txt"), "b");
    auto browser = browse();
    ASSERT_EQ(rowTexts(*browser->tableView()), (std::vector<std::string> { "Pack.ZIP", "bell\x07.txt" }));

    tapRow(*browser->tableView(), 0);
    // An archive goes to a screen on the navigation stack and not to the openers, so the wait is
    // for the top controller. It also makes the cast below valid.
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<zipViewController*>(navigation->topViewController()); }));
    EXPECT_EQ(static_cast<zipViewController*>(navigation->topViewController())->path(), downloads("Pack.ZIP"));
    navigation->popViewControllerAnimated(false);
    ui.settle();

    size_t before = fake.requests().size();
    tapRow(*browser->tableView(), 1);
    // Checked without waiting: the name is listed as it is, but the tap has to be refused at once,
    // before any request is made.
    EXPECT_TRUE(browser->errorAlert() && browser->errorAlert()->isVisible());
    EXPECT_EQ(fake.requests().size(), before);
    EXPECT_EQ(downloadsFolder(), std::vector<std::string> { "Pack.ZIP" });
}

TEST_F(DropboxTest, TheBuildsSettingsAreCheckedFirstFailureFirst)
{
    const std::string key = CloudSettings::dropboxAppKey();
    // This build's own settings agree with its Info.plist.
    EXPECT_EQ(bundle_first_url_scheme(), "db-" + key);
    EXPECT_EQ(dropbox_configuration_problem(
                  key, CloudSettings::dropboxAppSecret(), CloudSettings::dropboxRoot(), bundle_first_url_scheme()),
        std::nullopt);
    struct Case {
        const char* key;
        const char* secret;
        const char* root;
        const char* scheme;
        const char* names; // a word the message must hold; "" for no problem
    };
    // Some rows have more than one fault, and the expected word belongs to the first one checked:
    // key, then secret, root and scheme. The fourth row has a bad secret, no root and a scheme
    // that does not match, yet has to report the secret. In the second and third rows the scheme
    // matches the key, so the key alone is at fault.
    const Case cases[] = {
        { "abc123", "s3cr3t", "dropbox", "db-abc123", "" },
        { "", "s3cr3t", "dropbox", "db-", "key" },
        { "abc-123", "s3cr3t", "dropbox", "db-abc-123", "key" },
        { "abc123", "s3cr3t!", "", "db-APP_KEY", "secret" },
        { "abc123", "s3cr3t", "", "db-abc123", "App Folder" },
        { "abc123", "s3cr3t", "dropbox", "db-APP_KEY", "URL scheme" },
        { "abc123", "s3cr3t", "dropbox", "", "URL scheme" },
    };
    for (const auto& c : cases) {
        auto problem = dropbox_configuration_problem(c.key, c.secret, c.root, c.scheme);
        if (!*c.names) {
            EXPECT_EQ(problem, std::nullopt) << c.key;
            continue;
        }
        ASSERT_TRUE(problem) << c.key << " " << c.secret << " " << c.root << " " << c.scheme;
        // One word is enough here, so the messages can be reworded without breaking the table.
        EXPECT_NE(problem->find(c.names), std::string::npos) << *problem;
    }
    // This message, by contrast, is compared whole. An empty root is the one fault, since the
    // scheme matches the key.
    EXPECT_EQ(dropbox_configuration_problem("abc123", "s", "", "db-abc123"),
        "Set your root to use either App Folder of full Dropbox");
}
