/*
 * Drives the saved-server list as a user would, through buttons, typed text and taps in a UI
 * harness, and compares the rows on screen, settings.plist and the shared keychain. A test
 * normally writes the settings file first and then calls open(), which builds a list that loads
 * it; the helpers for the editor rely on the list and navigation controller that open() sets.
 * Passwords belong in the keychain and the other fields in the file, so many checks look at both.
 * The last test leaves the list by its back button and checks that nothing keeps it alive.
 */
#include "network/smb/FileManagerViewController.h"

#include "library/TreeScreenHooks.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;
using security::Keychain;

class ServerListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fill_path_table());
        load_ui_strings(0);
        Keychain::setShared(Keychain::makeMemoryKeychain());
        // Log lines are collected so that tests can look for an expected error, and for a password
        // that should not be there.
        foundation::setSystemLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it has to go before the fixture does; a later log
        // line would otherwise be added to a destroyed vector.
        foundation::setSystemLogSink({});
        Keychain::setShared(nullptr);
    }

    static std::string settingsPath() { return std::string(documents_dir) + "/settings.plist"; }
    static void writeSettings(const Value& root)
    {
        ASSERT_TRUE(foundation::PropertyList::writeFile(settingsPath(), root));
    }
    // A file that is missing, does not parse or has no dictionary at its root gives an empty
    // dictionary.
    static Dictionary savedRoot()
    {
        auto root = foundation::PropertyList::readFile(settingsPath());
        return root && root->dictionary() ? *root->dictionary() : Dictionary {};
    }
    // Gives an empty dictionary when the record is not there, too. A check that a key is absent
    // therefore passes for a missing record as well, and is worth pairing with one on a key that
    // must be present. The record is returned by value because the root it is read from ends with
    // this function.
    static Dictionary savedServer(std::size_t index)
    {
        const Dictionary root = savedRoot();
        const auto* servers = root.count("Servers") ? root.at("Servers").array() : nullptr;
        return servers && index < servers->size() && (*servers)[index].dictionary() ? *(*servers)[index].dictionary()
                                                                                    : Dictionary {};
    }
    static std::string stored(const std::string& host, const std::string& user)
    {
        return KeychainServices::retrieveGenericPasswordForConnectionSettings(
            { { "hostname", host }, { "username", user } });
    }

    // Each call makes a new list screen that loads the file again, so calling it a second time in
    // a test stands for a restart of the application.
    FileManagerViewController& open()
    {
        list_ = FileManagerViewController::init();
        navigation_ = std::make_shared<ui::NavigationController>(list_);
        harness_.setRootViewController(navigation_);
        return *list_;
    }

    // The cells are requested from the list directly, row by row, so the result does not depend on
    // what is scrolled into view.
    std::vector<std::string> rows()
    {
        std::vector<std::string> texts;
        auto* table = list_->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            texts.push_back(list_->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0))->textLabel()->text());
        return texts;
    }

    // Types into a field of the form as a user does: focus, clear, type, return.
    void fill(ui::TextField* field, const std::string& text)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on and may
        // report further failures that follow from the first.
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        // The length is taken once, before the first key press; reading it anew each time round
        // while the text shrinks would stop halfway.
        for (std::size_t i = field->text().size(); i > 0; --i)
            harness_.pressKey(SDLK_BACKSPACE);
        harness_.typeText(text);
        harness_.pressKey(SDLK_RETURN);
        // Return must end the editing. Tests look at the keychain straight after fill(), so the
        // new value has to have been taken over by then.
        EXPECT_FALSE(field->isFirstResponder());
    }

    // The add button, the three fields, and Save.
    void addServer(const std::string& host, const std::string& user, const std::string& password)
    {
        list_->navigationItem().rightBarButtonItem()->performAction();
        // The screen change has to finish before the top controller is compared, here and after
        // Save.
        harness_.settle();
        auto* editor = list_->newServerTableViewController();
        ASSERT_TRUE(editor);
        ASSERT_EQ(navigation_->topViewController(), editor);
        EXPECT_EQ(editor->navigationItem().title(), uiStrings[FileManagerViewController::kNewEntryTitleString]);
        fill(editor->txtHostname(), host);
        fill(editor->txtUserName(), user);
        fill(editor->txtPassword(), password);
        // Save is enabled for an empty host name as well, since EmptyHostNameAddsNothing also
        // comes through here; such an entry is turned away after the tap, not by the button.
        EXPECT_TRUE(editor->navigationItem().rightBarButtonItem()->isEnabled());
        editor->navigationItem().rightBarButtonItem()->performAction();
        harness_.settle();
        EXPECT_EQ(navigation_->topViewController(), list_.get());
    }

    // Opens the editor by the row's detail button rather than by selecting the row. The reference
    // is to the editor held by the list, so use it only until closeEditor().
    NewServerTableViewController& editRow(int row)
    {
        list_->accessoryButtonTappedForRowWithIndexPath(*list_->tableView(), ui::IndexPath::forRow(row, 0));
        harness_.settle();
        auto* editor = list_->newServerTableViewController();
        EXPECT_EQ(navigation_->topViewController(), editor);
        return *editor;
    }
    void closeEditor(NewServerTableViewController& editor)
    {
        EXPECT_EQ(editor.navigationItem().leftBarButtonItem()->title(), "Close");
        editor.navigationItem().leftBarButtonItem()->performAction();
        harness_.settle();
    }

    bool logged(const std::string& text) const
    {
        for (const auto& line : log_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the list and the navigation controller are
    // released while the harness still exists.
    testsupport::UiHarness harness_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<FileManagerViewController> list_;
    std::vector<std::string> log_;
};

TEST_F(ServerListTest, AddingServersWritesTheFileAndKeepsPasswordsInTheKeychain)
{
    open();
    EXPECT_TRUE(rows().empty());
    // Opening the list with no settings file must not create one.
    EXPECT_EQ(access(settingsPath().c_str(), F_OK), -1) << "nothing is written before the first save";

    addServer("nas", "bob", "s3cret-one");
    addServer("backup", "", "s3cret-two");
    EXPECT_EQ(rows(), (std::vector<std::string> { "nas", "backup" })) << "new servers go at the end";
    auto row = list_->cellForRowAtIndexPath(*list_->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(row->accessoryType(), ui::TableViewCellAccessoryType::detailDisclosureButton);
    EXPECT_EQ(row->imageView()->image(), ui::Image::imageNamed("samba.png"));
    EXPECT_TRUE(row->imageView()->image());

    Dictionary root = savedRoot();
    // The root holds the servers and an empty "Recents", even though there was no file to start
    // from.
    EXPECT_EQ(root.size(), 2u);
    EXPECT_EQ(root["Recents"], Value(Array {}));
    Dictionary nas = savedServer(0);
    EXPECT_EQ(nas["hostname"], Value("nas"));
    EXPECT_EQ(nas["username"], Value("bob"));
    EXPECT_EQ(savedServer(1)["hostname"], Value("backup"));
    // Saved through the editor: no title, no port; the other defaults of a new record.
    for (const char* gone : { "password", "title", "port" })
        EXPECT_EQ(nas.count(gone), 0u) << gone;
    // A new record has console set to true, while a loaded record that lacks the key gets false,
    // as LoadsFilesAndSavesThemBack shows.
    EXPECT_EQ(nas["console"], Value(true));
    EXPECT_EQ(nas["colordepth"], Value(16));
    EXPECT_EQ(nas["alpha"], Value(0.5));

    std::string text = testsupport::readFile(settingsPath());
    // Both passwords start with the same six characters, so one search covers the two of them,
    // here and in the log below.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << "a password reached settings.plist";
    EXPECT_EQ(stored("nas", "bob"), "s3cret-one");
    // The server without a user name is looked up in the keychain itself, not through
    // KeychainServices, which pins down the query its item answers to.
    EXPECT_EQ(Keychain::shared().findInternetPassword({ "backup", "", 0, "smb", "" })->secret, "s3cret-two");
    for (const auto& line : log_)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(ServerListTest, EmptyHostNameAddsNothing)
{
    writeSettings(
        Dictionary { { "Servers", Array { Dictionary { { "hostname", "nas" } } } }, { "Recents", Array {} } });
    // The whole text is compared afterwards, so even a rewrite with equivalent content would be
    // noticed.
    const std::string before = testsupport::readFile(settingsPath());
    open();
    addServer("", "bob", "pw");
    EXPECT_EQ(rows(), (std::vector<std::string> { "nas" }));
    EXPECT_EQ(testsupport::readFile(settingsPath()), before);
    // The list lets go of the editor although nothing was added.
    EXPECT_EQ(list_->newServerTableViewController(), nullptr);
}

TEST_F(ServerListTest, LoadsFilesAndSavesThemBack)
{
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> shown;
        // Takes the root by non-const reference because the checks use operator[], which may
        // insert a missing key.
        std::function<void(Dictionary&)> check; // the root after adding "new"
    };
    const Dictionary bare { { "hostname", "old" }, { "username", "u" } };
    const Case cases[] = {
        { "a record without port and console gets 3389 and NO",
            foundation::PropertyList::xmlString(Dictionary { { "Servers", Array { bare } }, { "Recents", Array {} } }),
            { "old" },
            [](Dictionary& root) {
                const Dictionary& old = *(*root["Servers"].array())[0].dictionary();
                // The default port is a number here; the editor's toggle stores it as a string,
                // see HostRowTogglesTheRemoteDesktopPortAndSavingDropsIt.
                EXPECT_EQ(old.at("port"), Value(3389));
                EXPECT_EQ(old.at("console"), Value(false));
            } },
        { "keys of the root that the list does not know are kept",
            foundation::PropertyList::xmlString(Dictionary {
                { "Servers", Array { bare } }, { "Recents", Array { "r" } }, { "Other", Dictionary { { "k", 7 } } } }),
            { "old" },
            [](Dictionary& root) {
                EXPECT_EQ(root["Recents"], Value(Array { "r" }));
                EXPECT_EQ(root["Other"], Value(Dictionary { { "k", 7 } }));
            } },
        { "a file that does not parse gives an empty list and a root of Servers alone", "not a plist <<<", {},
            [](Dictionary& root) { EXPECT_EQ(root.size(), 1u); } },
    };
    for (const auto& c : cases) {
        // The text is written as it stands, not through writeSettings(), because one of the cases
        // is deliberately no property list.
        testsupport::writeFile(settingsPath(), c.file);
        open();
        EXPECT_EQ(rows(), c.shown) << c.what;
        // Adding a server forces a save, which brings the loaded records, with their filled-in
        // defaults, back into the file where the check can see them.
        addServer("new", "", "");
        Dictionary root = savedRoot();
        ASSERT_TRUE(root["Servers"].array()) << c.what;
        EXPECT_EQ(root["Servers"].array()->back()["hostname"], Value("new")) << c.what;
        c.check(root);
    }
    // The log is not cleared between the cases, so one look after the loop is enough.
    EXPECT_TRUE(logged("Plist not returned, error:"));
}

TEST_F(ServerListTest, PasswordsOfOlderFilesMoveToTheKeychain)
{
    writeSettings(Dictionary {
        { "Servers",
            Array { Dictionary { { "hostname", "nas" }, { "username", "bob" }, { "password", "legacy-pw" } },
                Dictionary { { "hostname", "plain" } } } },
        { "Recents", Array {} } });
    // Loading alone moves the password and rewrites the file; no editing or saving is needed.
    open();
    EXPECT_EQ(stored("nas", "bob"), "legacy-pw");
    EXPECT_EQ(testsupport::readFile(settingsPath()).find("legacy-pw"), std::string::npos);
    EXPECT_EQ(savedServer(0).count("password"), 0u);
    // The record without a password has to come through that rewrite unchanged in its place.
    EXPECT_EQ(savedServer(1)["hostname"], Value("plain"));
}

TEST_F(ServerListTest, APasswordTheKeychainDidNotTakeStaysInTheFile)
{
    Keychain::setShared(Keychain::makeMemoryKeychain(/*failWrites=*/true));
    writeSettings(Dictionary {
        { "Servers",
            Array { Dictionary { { "hostname", "nas" }, { "username", "bob" }, { "password", "legacy-pw" } } } },
        { "Recents", Array {} } });
    open();
    // This save writes the whole list while the first password still has nowhere else to go.
    // Dropping the password from the file, as a normal save does, would lose it for good.
    addServer("other", "", "");
    EXPECT_EQ(savedServer(0)["password"], Value("legacy-pw")) << "the only copy of the password was lost";
    EXPECT_EQ(savedServer(1)["hostname"], Value("other"));

    // Once the keychain works, the next load moves it.
    Keychain::setShared(Keychain::makeMemoryKeychain());
    open();
    EXPECT_EQ(stored("nas", "bob"), "legacy-pw");
    EXPECT_EQ(savedServer(0).count("password"), 0u);
}

TEST_F(ServerListTest, EditingMovesTheKeychainItemAndSavesOnClose)
{
    writeSettings(Dictionary { { "Servers", Array { Dictionary { { "hostname", "nas" }, { "username", "bob" } } } },
        { "Recents", Array {} } });
    // The file record has no password, so the "pw" that the editor shows below can only have come
    // from this item.
    KeychainServices::addGenericPasswordForConnectionSettings(
        { { "hostname", "nas" }, { "username", "bob" }, { "password", "pw" } });
    open();
    auto& editor = editRow(0);
    EXPECT_EQ(editor.navigationItem().title(), "nas");
    ASSERT_TRUE(editor.txtPassword());
    EXPECT_EQ(editor.txtPassword()->text(), "pw");
    EXPECT_TRUE(editor.txtPassword()->isSecureTextEntry());

    fill(editor.txtHostname(), "nas2");
    // The item follows the field at once, before the editor closes.
    EXPECT_EQ(stored("nas2", "bob"), "pw");
    EXPECT_FALSE(KeychainServices::findPasswordForConnectionSettings({ { "hostname", "nas" }, { "username", "bob" } }));
    // The second edit must start from the renamed identity. If the editor still used nas/bob for
    // the old item, the password under nas2 would not become "pw2".
    fill(editor.txtPassword(), "pw2");
    EXPECT_EQ(stored("nas2", "bob"), "pw2");
    closeEditor(editor);
    EXPECT_EQ(navigation_->topViewController(), list_.get());
    EXPECT_EQ(rows(), (std::vector<std::string> { "nas2" }));
    EXPECT_EQ(savedServer(0)["hostname"], Value("nas2"));
    EXPECT_EQ(savedServer(0).count("password"), 0u);
}

TEST_F(ServerListTest, ClearingTheHostNameWritesNothingUntilTheNextSave)
{
    writeSettings(Dictionary { { "Servers", Array { Dictionary { { "hostname", "nas" }, { "username", "bob" } } } },
        { "Recents", Array {} } });
    const std::string before = testsupport::readFile(settingsPath());
    open();
    auto& editor = editRow(0);
    fill(editor.txtHostname(), "");
    closeEditor(editor);
    // Closing with an empty host name skips the save, yet the change stays in memory: the row
    // below is blank while the file still says "nas".
    EXPECT_EQ(testsupport::readFile(settingsPath()), before);
    EXPECT_EQ(rows(), (std::vector<std::string> { "" }));
    addServer("next", "", "");
    // A save writes every record of the list, so the blank name left in memory reaches the file
    // together with the new server.
    EXPECT_EQ(savedServer(0)["hostname"], Value(""));
    EXPECT_EQ(savedServer(1)["hostname"], Value("next"));
}

TEST_F(ServerListTest, HostRowTogglesTheRemoteDesktopPortAndSavingDropsIt)
{
    writeSettings(Dictionary { { "Servers", Array { Dictionary { { "hostname", "nas" }, { "username", "bob" } } } },
        { "Recents", Array {} } });
    open();
    auto& editor = editRow(0);
    // The editor's own record, held by pointer, so each tap shows in it at once, without closing
    // the editor.
    auto record = editor.currentSettings();
    // A record loaded without a port starts at the number 3389. The first tap makes it the string
    // "3389" with the remote desktop flag on, the second "5900" with the flag off, and the third
    // goes back to "3389".
    const std::pair<const char*, bool> expected[] = { { "3389", true }, { "5900", false }, { "3389", true } };
    for (const auto& [port, rdp] : expected) {
        editor.didSelectRowAtIndexPath(*editor.tableView(), ui::IndexPath::forRow(0, 0));
        EXPECT_EQ((*record)["port"], Value(port));
        EXPECT_EQ((*record)["servertypeRDP"], Value(rdp));
    }
    // Other rows do nothing.
    editor.didSelectRowAtIndexPath(*editor.tableView(), ui::IndexPath::forRow(1, 0));
    EXPECT_EQ((*record)["port"], Value("3389"));
    closeEditor(editor);
    // Saving drops the port but keeps the flag, so the flag is what remains in the file of the
    // choice made by tapping.
    EXPECT_EQ(savedServer(0).count("port"), 0u);
    EXPECT_EQ(savedServer(0)["servertypeRDP"], Value(true));
}

TEST_F(ServerListTest, TheFileIsReplacedWholeNeverRewrittenInPlace)
{
    writeSettings(Dictionary { { "Servers", Array {} }, { "Recents", Array {} } });
    const std::string before = testsupport::readFile(settingsPath());
    // A second name for the old file: a write in place would change what it shows.
    const std::string other = std::string(documents_dir) + "/old-settings";
    // A hard link needs both names on one file system, hence the second name in the same folder.
    // If the save puts a new file under the first name, the second still leads to the old content.
    ASSERT_EQ(link(settingsPath().c_str(), other.c_str()), 0);
    open();
    addServer("nas", "", "");
    EXPECT_EQ(testsupport::readFile(other), before);
    EXPECT_EQ(savedServer(0)["hostname"], Value("nas"));
    unlink(other.c_str());
}

TEST_F(ServerListTest, LeavingAtTheTopTakesTheListAwayFromTheScreenItCovers)
{
    // The folder tree's source menu gets the list screen from its hook.
    auto fromTree = std::dynamic_pointer_cast<FileManagerViewController>(make_smb_server_list());
    ASSERT_TRUE(fromTree);
    EXPECT_FALSE(fromTree->isBrowsing());

    // Laid over another screen as the folder tree lays it; the covered screen alone owns the
    // navigation controller, and lets it go when the list leaves.
    auto covered = std::make_shared<ui::ViewController>();
    harness_.setRootViewController(covered);
    auto screen = FileManagerViewController::init();
    // The test keeps only weak pointers to the list and to its navigation controller; a strong one
    // would make the expiry checks at the end fail. The move in the next line gives away its only
    // strong reference to the list.
    std::weak_ptr<FileManagerViewController> list = screen;
    auto owner = std::make_shared<ui::NavigationController>(std::move(screen));
    std::weak_ptr<ui::NavigationController> navigation = owner;
    owner->view()->setFrame(covered->view()->bounds());
    covered->view()->addSubview(owner->view());
    int left = 0;
    // The handler refers to local variables, which is sound because the tap that triggers it
    // happens within this test.
    list.lock()->setLeaveHandler([&] {
        ++left;
        EXPECT_EQ(owner->view()->superview(), nullptr) << "the handler runs once the list is off screen";
        // Drops the test's strong reference to the navigation controller, and with it the list,
        // while the list's own leave action is still calling the handler. The list must get
        // through this without being kept alive from outside.
        owner.reset();
    });
    harness_.settle();
    {
        // The strong pointer lives only in this block; if it lasted until the tap, the list could
        // not expire.
        auto shown = list.lock();
        EXPECT_FALSE(shown->isBrowsing());
        EXPECT_EQ(shown->navigationItem().title(), "Samba");
        EXPECT_EQ(smb_browse_mode, 0);
        EXPECT_EQ(smb_current_screen.lock(), shown);
    }

    // The list's own back button, tapped in the window.
    auto* back = dynamic_cast<ui::Button*>(list.lock()->navigationItem().leftBarButtonItem()->customView().get());
    // The bar item wraps a real button as its custom view, and the tap below needs that button's
    // place in the window.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame().size,
        (ui::Size { FileManagerViewController::kBackButtonSize, FileManagerViewController::kBackButtonSize }));
    auto frame = back->frameInWindow();
    // The tap goes to the middle of the button, in window coordinates, and so passes through the
    // normal hit testing instead of calling the action directly.
    harness_.tap({ frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 });
    harness_.settle();
    // The handler must run once for one tap, and afterwards neither the controller, the list nor a
    // view of theirs in the covered screen may remain.
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(navigation.expired());
    EXPECT_TRUE(list.expired());
    EXPECT_TRUE(covered->view()->subviews().empty());
}

} // namespace
