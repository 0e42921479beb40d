/*
 * Drives the SMB browser through its screens and checks what it lists, which folder it stands in,
 * what it hands to the file openers and which credentials it uses. The fixture writes saved
 * servers to the settings file, builds the list inside a navigation controller and taps a row to
 * get a browser. Listings end while the main loop runs, so the helpers turn the loop until a
 * listing is over before a test looks at the table. Tests against the loopback daemon share one
 * file tree and only read it; keychain, openers, log and screens are new for each test. A second
 * fixture reuses the helpers without the daemon, for servers that refuse or stay silent.
 */
#include "network/smb/FileManagerViewController.h"
#include "network/smb/SmbListing.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "player/engine/SmbClientCalls.h"
#include "player/engine/SmbClientContext.h"
#include "shell/FileOpeners.h"
#include "shell/FileTypes.h"
#include "shell/LifecycleHooks.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "tests/peers/smb/SmbDaemon.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using foundation::Array;
using foundation::Dictionary;
using security::Keychain;
using Names = std::vector<std::string>;

// Must be the password smbd knows for smbtest, or the admitted cases fail. It is also the text
// searched for in the log and the settings file.
constexpr const char* kPasswordOfSmbtest = "Secret123";

// smbd on loopback with a guest share, a share for smbtest and shares whose names no path may
// take as they stand. Started once per test process.
struct SmbPeer {
    smbpeer::SmbDaemon daemon;
    // A non-empty text here skips each test in SetUp, while one in failure makes it fail: a
    // machine that cannot run smbd is not an error.
    std::string skipReason;
    std::string failure;

    void start()
    {
        // All four sections serve the same folder. Three names contain a separator or mean a
        // parent folder; %41x is a valid single name that would turn into Ax if it were unescaped
        // once too often.
        std::string odd;
        for (const char* name : { "a/b", "..", "a\\b", "%41x" })
            odd += std::string("[") + name + "]\n path = @DIR@/odd\n guest ok = yes\n";
        switch (daemon.start(odd)) {
        case smbpeer::SmbDaemon::State::cannotRunHere:
            skipReason = daemon.reason();
            return;
        case smbpeer::SmbDaemon::State::failed:
            failure = "smbd could not start: " + daemon.reason();
            return;
        case smbpeer::SmbDaemon::State::running:
            break;
        }
        const std::string& s = daemon.folder();
        namespace fs = std::filesystem;
        // The folders come before the files because clip.mp4 is written into Films/2012. Season.1
        // is a folder whose name looks as if it had an extension.
        for (const char* folder : { "Films", "Season.1", "Films/2012" })
            fs::create_directories(s + "/public/" + folder);
        // 50A.mkv and 50%41.mkv are a pair: %41 unescapes to A, so a wrongly escaped address would
        // find the other file instead of failing. Their contents differ in length (24 and 7
        // bytes), so a stat tells them apart.
        const std::pair<const char*, const char*> files[] = {
            { "README", "read me" },
            { "movie.MKV", "movie" },
            { "notes.txt", "notes" },
            { ".hidden.mkv", "hidden" },
            { "50A.mkv", "the file named with an A" },
            { "50%41.mkv", "percent" },
            { "Films/2012/clip.mp4", "clip" },
        };
        for (const auto& [name, bytes] : files)
            testsupport::writeFile(s + "/public/" + name, bytes);
        testsupport::writeFile(s + "/private/secret.mkv", "secret");
        // Giving a file to another user normally needs root. A failure is only noted here and
        // start() goes on; SetUp then reports it for each test.
        if (chown((s + "/private/secret.mkv").c_str(), 4242, 4242) != 0)
            failure = "cannot hand the private file to the share's user";
        fs::create_directories(s + "/odd");
        testsupport::writeFile(s + "/odd/inside.mkv", "odd");
    }

    // Runs at the end of the suite even when start() skipped or failed, so the daemon may not be
    // running at this point.
    void stop() { daemon.stop(); }

    std::string host() const { return daemon.host(); }
};

// Global because the static suite functions start and stop it while the fixture objects come and
// go with each test.
SmbPeer peer;

// Plays nothing and notes each call in order. The first word tells which opener was chosen, so a
// test can check both the choice and the exact path.
struct RecordingOpeners : FileOpeners {
    std::vector<std::string> opened;
    void playDocFrom(const std::string& path, const void*) override { opened.push_back("doc " + path); }
    void playVideoFromFrom2(const std::string& path, int, int) override { opened.push_back("video " + path); }
    void playPicFrom(const std::string& path, const void*) override { opened.push_back("pic " + path); }
};

// A test calls openList first, then openServer, and works on the browser that returns. The ASSERT
// macros in the helpers leave only the helper, so the test body runs on after such a failure.
class ShareBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer.start(); }
    static void TearDownTestSuite() { peer.stop(); }

    void SetUp() override
    {
        // Skipping here keeps the test body from running, but TearDown still runs and must cope
        // with a SetUp that stopped early.
        if (!peer.skipReason.empty())
            GTEST_SKIP() << peer.skipReason;
        ASSERT_EQ(peer.failure, "");
        ASSERT_TRUE(fill_path_table());
        load_ui_strings(0);
        setup_file_type_icons();
        // A new keychain in memory keeps the passwords of one test from reaching the next one or
        // the user's own keychain.
        Keychain::setShared(Keychain::makeMemoryKeychain());
        register_file_openers(openers_);
        // The sink captures this fixture, so TearDown has to remove it before log_ is destroyed.
        foundation::setSystemLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override
    {
        // The visible alerts are not tied to this fixture; one left open by a failed check would
        // still be there in the next test.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        foundation::setSystemLogSink({});
        Keychain::setShared(nullptr);
    }

    // The list with the given saved servers (no password in the file; the keychain holds them).
    void openList(const Array& servers)
    {
        // Has to be written before init(), which gets no servers passed in: the file is the only
        // way they reach the list.
        ASSERT_TRUE(foundation::PropertyList::writeFile(std::string(documents_dir) + "/settings.plist",
            Dictionary { { "Servers", servers }, { "Recents", Array {} } }));
        list_ = FileManagerViewController::init();
        navigation_ = std::make_shared<ui::NavigationController>(list_);
        // A further openList in the same test replaces list and navigation, which lets the loops
        // below start each case from a fresh screen.
        harness_.setRootViewController(navigation_);
    }
    static Dictionary server(const std::string& host, const std::string& user = "")
    {
        return { { "hostname", host }, { "username", user } };
    }
    // Host and user must be the ones given to server(), since the saved server carries no password
    // of its own.
    static void storePassword(const std::string& host, const std::string& user, const std::string& password)
    {
        KeychainServices::addGenericPasswordForConnectionSettings(
            { { "hostname", host }, { "username", user }, { "password", password } });
    }

    // Sends a touch in window coordinates, so the row must be on screen. A cell of 300 by 60 at
    // (0, 100) is tapped at (100, 130).
    void tapCell(ui::TableView* table, int row)
    {
        auto* cell = table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell) << "row " << row << " is not shown";
        auto frame = cell->frameInWindow();
        harness_.tap({ frame.origin.x + frame.size.width / 3, frame.origin.y + frame.size.height / 2 });
        harness_.settle();
    }

    // Taps a saved server's row; the browser lists its root when it has appeared.
    FileManagerViewController& openServer(int row)
    {
        tapCell(list_->tableView(), row);
        auto* browser = dynamic_cast<FileManagerViewController*>(navigation_->topViewController());
        EXPECT_TRUE(browser && browser->isBrowsing());
        waitListed(*browser);
        return *browser;
    }
    void waitListed(FileManagerViewController& browser)
    {
        // Blocking instead of running the loop would keep the listing from ever being reported as
        // finished.
        EXPECT_TRUE(harness_.runUntil([&] { return !browser.isListing(); }, 120)) << "the listing never ended";
        harness_.settle();
    }

    // The index in the name array is also the table row, as there is one section with a row per
    // name. It holds only until the next listing; -1 means not listed.
    int rowOf(FileManagerViewController& browser, const std::string& name)
    {
        const auto& names = browser.fileMutableArray();
        auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    void tapEntry(FileManagerViewController& browser, const std::string& name)
    {
        int row = rowOf(browser, name);
        ASSERT_GE(row, 0) << name << " is not listed";
        // Calls the selection handler directly, so rows scrolled out of view work too. If the tap
        // starts no listing, as for a file, the wait finds nothing to wait for.
        browser.didSelectRowAtIndexPath(*browser.tableView(), ui::IndexPath::forRow(row, 0));
        waitListed(browser);
    }
    ui::TableViewCell* cellOf(FileManagerViewController& browser, const std::string& name)
    {
        int row = rowOf(browser, name);
        if (row < 0)
            return nullptr;
        // A row that is not on screen may have no cell, so it is scrolled into view and laid out
        // first.
        browser.tableView()->scrollToRowAtIndexPath(
            ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::none, false);
        harness_.settle();
        return browser.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    }

    // The browser's paths start with the host, then the share: for host h the public share is
    // /h/public.
    std::string root() const { return "/" + peer.host(); }

    // Declared first and so destroyed last, after the fixture has let go of the controllers shown
    // in it.
    testsupport::UiHarness harness_;
    std::shared_ptr<ui::NavigationController> navigation_;
    // Kept apart from navigation_ so that tests can compare the top controller with it after a
    // browser has been pushed or popped.
    std::shared_ptr<FileManagerViewController> list_;
    std::shared_ptr<RecordingOpeners> openers_ = std::make_shared<RecordingOpeners>();
    std::vector<std::string> log_;
};

TEST_F(ShareBrowserTest, BrowsesSharesAndFoldersAndComesBack)
{
    openList({ server(peer.host()) });
    auto& browser = openServer(0);
    EXPECT_EQ(smb_browse_mode, 1);
    EXPECT_EQ(browser.navigationItem().title(), peer.host());
    EXPECT_EQ(browser.currentDir_smb(), root());
    // Shares in the server's order; IPC$ and the names that are not one component stay out.
    EXPECT_EQ(browser.fileMutableArray(), (Names { "public", "private", "%41x" }));
    EXPECT_FALSE(browser.activityIndicatorView()->isAnimating());

    tapEntry(browser, "public");
    EXPECT_EQ(browser.currentDir_smb(), root() + "/public");
    const Names& shown = browser.fileMutableArray();
    // Two folders plus README, movie.MKV, notes.txt, 50A.mkv and 50%41.mkv make seven; the hidden
    // file is left out and clip.mp4 lies deeper. It is an ASSERT because the next check reads the
    // first two elements.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(Names(shown.begin(), shown.begin() + 2), (Names { "Films", "Season.1" })) << "folders come first";
    EXPECT_EQ(rowOf(browser, ".hidden.mkv"), -1);
    EXPECT_EQ(browser.tableView()->numberOfRowsInSection(0), 7);

    // A name without an extension looks like a folder; the status request shows what a
    // dotted name really is.
    const std::pair<const char*, bool> icons[] = { { "README", true }, { "Season.1", true }, { "notes.txt", false } };
    for (const auto& [name, folderIcon] : icons) {
        auto* cell = cellOf(browser, name);
        ASSERT_TRUE(cell) << name;
        EXPECT_EQ(cell->imageView()->image() == file_type_icons[FOLDER_ICON_SLOT], folderIcon) << name;
    }
    EXPECT_EQ(cellOf(browser, "README")->accessoryType(), ui::TableViewCellAccessoryType::disclosureIndicator);

    // README is a file without a playable extension: the tap does nothing.
    tapEntry(browser, "README");
    EXPECT_EQ(browser.currentDir_smb(), root() + "/public");
    // The full path has moved to README although the folder has not, which proves that the tap was
    // handled and not lost.
    EXPECT_EQ(browser.fullPath2(), root() + "/public/README");
    EXPECT_TRUE(openers_->opened.empty());

    tapEntry(browser, "Season.1");
    EXPECT_EQ(browser.currentDir_smb(), root() + "/public/Season.1");
    // An empty folder gives no rows at all, so the entries for the folder itself and its parent
    // are not listed either.
    EXPECT_TRUE(browser.fileMutableArray().empty());

    browser.onBack();
    waitListed(browser);
    EXPECT_EQ(browser.currentDir_smb(), root() + "/public");
    EXPECT_EQ(browser.fileMutableArray().size(), 7u);
    browser.onBack();
    waitListed(browser);
    EXPECT_EQ(browser.fileMutableArray(), (Names { "public", "private", "%41x" }));
    // At the server's root, going back pops the browser instead of listing a parent. There is no
    // listing to wait for, and the browser is not touched again.
    browser.onBack();
    harness_.settle();
    EXPECT_EQ(navigation_->topViewController(), list_.get());
    EXPECT_EQ(smb_browse_mode, 0);
}

TEST_F(ShareBrowserTest, PlayableFilesGoToTheirOpenerAsSmbAddresses)
{
    openList({ server(peer.host()) });
    auto& browser = openServer(0);
    tapEntry(browser, "public");
    tapEntry(browser, "notes.txt"); // a document: not playable, not handed on
    tapEntry(browser, "movie.MKV");
    tapEntry(browser, "50%41.mkv");
    const std::string base = "video smb://" + peer.host() + "/public/";
    // The percent sign is escaped as %25, so 50%41.mkv becomes 50%2541.mkv. Unescaped once, that
    // is the real name again; unescaped twice, it would be 50A.mkv. The upper-case MKV counts as
    // playable as well.
    ASSERT_EQ(openers_->opened, (Names { base + "movie.MKV", base + "50%2541.mkv" }));

    // The address reaches the file of that name, not the one its unescaped text would name.
    auto lock = smb_context_lock();
    struct stat st { };
    // Dropping the six characters of "video " leaves the bare smb address. A size of 7 means the
    // percent file was found; 50A.mkv would give 24.
    ASSERT_EQ(smb_client().stat(openers_->opened[1].substr(6).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(std::string("percent").size()));
}

TEST_F(ShareBrowserTest, OddShareAndFolderNamesOpenWhatTheyName)
{
    openList({ server(peer.host()) });
    auto& browser = openServer(0);
    tapEntry(browser, "%41x");
    // The browser's own path keeps the name as the server gave it; only the address handed to an
    // opener is escaped, as the last check here shows.
    EXPECT_EQ(browser.currentDir_smb(), root() + "/%41x");
    EXPECT_EQ(browser.fileMutableArray(), (Names { "inside.mkv" }));

    tapEntry(browser, "inside.mkv");
    EXPECT_EQ(openers_->opened, (Names { "video smb://" + peer.host() + "/%2541x/inside.mkv" }));
}

TEST_F(ShareBrowserTest, OnlyTheRightPasswordFromTheKeychainOpensThePrivateShare)
{
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        bool admitted;
    };
    // The wrong and the right password go in under the same host and user, so the last case also
    // shows that a new password replaces a refused one.
    const Case cases[] = {
        { "guest", "", "", false },
        { "wrong password", "smbtest", "wrong", false },
        { "right password", "smbtest", kPasswordOfSmbtest, true },
    };
    for (const auto& c : cases) {
        storePassword(peer.host(), c.user, c.password);
        openList({ server(peer.host(), c.user) });
        auto& browser = openServer(0);
        tapEntry(browser, "private");
        // Refused or not, the screen is on the folder it tried to enter.
        EXPECT_EQ(browser.currentDir_smb(), root() + "/private") << c.what;
        auto* alert = browser.loginAlert();
        if (c.admitted) {
            EXPECT_EQ(browser.fileMutableArray(), (Names { "secret.mkv" })) << c.what;
            EXPECT_EQ(alert, nullptr) << c.what;
        } else {
            EXPECT_TRUE(browser.fileMutableArray().empty()) << c.what;
            EXPECT_EQ(browser.tableView()->numberOfRowsInSection(0), 0) << c.what;
            ASSERT_TRUE(alert) << c.what;
            EXPECT_TRUE(alert->isVisible()) << c.what;
            EXPECT_EQ(alert->title(), uiStrings[FileManagerViewController::kLoginTitleString]);
            EXPECT_EQ(alert->message(), uiStrings[FileManagerViewController::kAccessDeniedString]);
            EXPECT_EQ(alert->tag(), FileManagerViewController::kLoginAlertTag);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
            // Closed before going back, so that the next case starts without an alert on screen.
            alert->dismissWithClickedButtonIndex(0, false);
        }
        // Back lists the server's root again.
        browser.onBack();
        waitListed(browser);
        EXPECT_EQ(browser.currentDir_smb(), root()) << c.what;
        EXPECT_EQ(browser.fileMutableArray(), (Names { "public", "private", "%41x" })) << c.what;
    }
    // The log covers the whole test, including the admitted case in which the password was really
    // used.
    for (const auto& line : log_)
        EXPECT_EQ(line.find(kPasswordOfSmbtest), std::string::npos) << line;
}

TEST_F(ShareBrowserTest, CredentialsGoOnlyToTheirOwnServer)
{
    storePassword(peer.host(), "smbtest", kPasswordOfSmbtest);
    openList({ server(peer.host(), "smbtest") });
    // Opening the server is what makes its credentials available to the lookup below.
    openServer(0);
    std::string user, password;
    EXPECT_TRUE(smb_credentials_for("127.0.0.1", &user, &password));
    EXPECT_EQ(user, "smbtest");
    // Near misses: a neighbouring address, a name for the same machine and the right address with
    // an empty port. None may count as the server itself.
    for (const char* other : { "127.0.0.2", "localhost", "127.0.0.1:" }) {
        EXPECT_FALSE(smb_credentials_for(other, &user, &password)) << other;
        // The string still held the real password from the successful call, so an empty one proves
        // that a refused lookup clears its output.
        EXPECT_EQ(password, "") << other;
    }
}

TEST_F(ShareBrowserTest, APasswordFromAnOlderFileStillOpensTheShare)
{
    openList(
        { Dictionary { { "hostname", peer.host() }, { "username", "smbtest" }, { "password", kPasswordOfSmbtest } } });
    // Checked before any server is opened: building the list is enough to take the password out of
    // the file. Nothing was put in the keychain by the test, so the login below depends on that
    // password having been kept elsewhere.
    EXPECT_EQ(testsupport::readFile(std::string(documents_dir) + "/settings.plist").find(kPasswordOfSmbtest),
        std::string::npos);
    auto& browser = openServer(0);
    tapEntry(browser, "private");
    EXPECT_EQ(browser.fileMutableArray(), (Names { "secret.mkv" }));
}

// Servers that never answer need no smbd.
class UnreachableServerTest : public ShareBrowserTest {
protected:
    // Hides the base fixture's function of the same name, so this suite does not start smbd.
    static void SetUpTestSuite() { smbpeer::SmbDaemon::isolateClient(clientHome_.path()); }
    // Also hides the base version, which would stop a daemon that this suite does not use.
    static void TearDownTestSuite() { }
    static inline testsupport::TempDir clientHome_;
};

TEST_F(UnreachableServerTest, AServerThatDoesNotAnswerOrIsNotThereLeavesAnEmptyTable)
{
    // Accepts connections (the kernel does) and never answers.
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    // The port was left at zero, so bind picked a free one; this reads back which.
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string silentHost = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const std::string closedHost = "127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort());

    openList({ server(silentHost), server(closedHost) });
    struct Case {
        const char* what;
        int row;
        int result;
        // The library's limit on a request: short for the server that never answers; the
        // refused connection is told at once, and a short limit could beat it on a busy machine.
        int timeoutMs;
    };
    const Case cases[] = { { "no answer", 0, ETIMEDOUT, 500 }, { "nothing listening", 1, ECONNREFUSED, 60'000 } };
    for (const auto& c : cases) {
        // Set before the server is opened, because the first listing starts as soon as the browser
        // appears.
        smb_set_request_timeout(c.timeoutMs);
        auto& browser = openServer(c.row);
        // While the listing waits, the main loop still runs and the indicator turns.
        bool spinningMeanwhile = false;
        // Queued before the second listing starts but run only when waitListed turns the loop, so
        // it sees the browser in the middle of its work. A listing that blocked the main thread
        // would be over by then and leave the flag false.
        foundation::RunLoop::main().post(
            [&] { spinningMeanwhile = browser.activityIndicatorView()->isAnimating() && browser.isListing(); });
        browser.updateArrayWithPath(browser.currentDir_smb());
        waitListed(browser);
        EXPECT_EQ(browser.lastListingResult(), c.result) << c.what;
        EXPECT_TRUE(spinningMeanwhile) << c.what;
        EXPECT_TRUE(browser.fileMutableArray().empty()) << c.what;
        EXPECT_EQ(browser.tableView()->numberOfRowsInSection(0), 0) << c.what;
        // The login alert is for refused access; a server that cannot be reached must not ask for
        // a password.
        EXPECT_EQ(browser.loginAlert(), nullptr) << c.what;
        EXPECT_FALSE(browser.activityIndicatorView()->isAnimating()) << c.what;
        browser.onBack();
        harness_.settle();
    }
    close(silent);
}

TEST_F(UnreachableServerTest, CredentialsTooLongForTheCallbackAreRefusedNotCut)
{
    const std::string host = "127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort());
    struct Case {
        std::string user, password;
        bool refused;
    };
    // Tests the exact limit: a text of SMB_CREDENTIAL_SIZE - 1 characters leaves room for the
    // terminating zero, one more does not. The user name is held to the same limit as the
    // password.
    const Case cases[] = {
        { "bob", std::string(SMB_CREDENTIAL_SIZE - 1, 'p'), false },
        { "bob", std::string(SMB_CREDENTIAL_SIZE, 'p'), true },
        { std::string(SMB_CREDENTIAL_SIZE, 'u'), "pw", true },
    };
    for (const auto& c : cases) {
        // Credentials outlive the browser that set them. Without this, those accepted in the first
        // case could still be found in the second and hide the refusal.
        smb_forget_server_credentials("127.0.0.1");
        storePassword(host, c.user, c.password);
        openList({ server(host, c.user) });
        auto& browser = openServer(0);
        std::string user, password;
        // The server was saved with a port but is looked up by its bare address.
        EXPECT_EQ(smb_credentials_for("127.0.0.1", &user, &password), !c.refused) << c.user.size();
        if (c.refused) {
            // Nothing was asked of the server: the login alert says why.
            ASSERT_TRUE(browser.loginAlert());
            browser.loginAlert()->dismissWithClickedButtonIndex(0, false);
        } else {
            // Compares the whole text, so a password shortened by even one character would show.
            EXPECT_EQ(password, c.password);
            EXPECT_EQ(browser.loginAlert(), nullptr);
        }
        browser.onBack();
        harness_.settle();
    }
}

TEST_F(ShareBrowserTest, ResigningReturnsAnOpenBrowserToTheList)
{
    openList({ server(peer.host()) });
    // With only the list open, resigning changes nothing.
    smb_browser_pop_on_resign();
    harness_.settle();
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);

    auto& browser = openServer(0);
    tapEntry(browser, "public");
    // The browser is one folder deep here, yet a single call goes straight to the list, unlike
    // onBack, which climbs one level at a time.
    smb_browser_pop_on_resign();
    harness_.settle();
    EXPECT_EQ(navigation_->topViewController(), list_.get());
    EXPECT_EQ(smb_browse_mode, 0);
    smb_browser_pop_on_resign();
    harness_.settle();
    EXPECT_EQ(navigation_->topViewController(), list_.get()) << "the list itself was popped";
}

} // namespace
