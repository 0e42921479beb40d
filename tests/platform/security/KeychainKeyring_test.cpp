// The keychain in a real desktop keyring (a keyring daemon on a private session bus), the move
// of a plain file's items into it, and the file when no keyring is offered.

#include "platform/foundation/Container.h"
#include "platform/security/Keychain.h"
#include "tests/platform/security/KeychainChecks.h"
#include "tests/platform/security/PrivateKeyring.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace security;
using namespace testsupport;

namespace {

// GoogleTest builds a new fixture for each test, so every test gets its own folder, bus and empty
// keyring, and nothing carries over from one to the next.
class KeychainKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        // A machine without the needed tools, or where the bus or daemon did not start, skips the
        // test instead of failing it; a skip in SetUp keeps the body from running.
        if (!keyring_.failure().empty())
            GTEST_SKIP() << keyring_.failure();
    }

    // Finds the private daemon through the session bus address that keyring_ has put into the
    // environment. ASSERT cannot be used in a function that returns a value, so a failure is
    // recorded here and the null pointer goes back to the caller to check.
    std::unique_ptr<Keychain> open()
    {
        auto keychain = Keychain::makeSecretServiceKeychain();
        EXPECT_TRUE(keychain) << "the private keyring is not taken";
        return keychain;
    }

    TempDir dir_;
    // Must stay below dir_: members are built in order of declaration and destroyed in reverse, so
    // the folder exists before the daemon starts in it and the daemon ends first.
    PrivateKeyring keyring_ { dir_ / "keyring" };
    // The plain file's place under the test's home. The keyring tests expect it to be absent, or
    // emptied of its items.
    const std::string filePath_ = dir_ / "Library/Keychains/keychain.plist";
};

TEST_F(KeychainKeyring, GenericPasswordsAddFindUpdateDelete)
{
    auto keychain = open();
    ASSERT_TRUE(keychain);
    checkGenericPasswords(*keychain);
}

TEST_F(KeychainKeyring, InternetPasswordsMatchEveryGivenField)
{
    auto keychain = open();
    ASSERT_TRUE(keychain);
    checkInternetPasswords(*keychain);
}

// Every call opens another keychain on the same running daemon, so the reopened one sees what the
// daemon holds and not what the first one remembers.
TEST_F(KeychainKeyring, ReplacingAnInternetPasswordLeavesOneItem)
{
    checkReplacingInternetPasswords([this] { return open(); });
}

TEST_F(KeychainKeyring, ItemsOutliveTheProcessesAndKeepEveryByte)
{
    // The explicit length carries the string past its embedded NUL. The literal has 21 characters,
    // and 22 takes in its own terminator too, so the secret has one NUL in the middle and another
    // at the end; a store that cut at either would fail.
    const std::string awkward("bytes \x01\x02\xff\0 and <xml>&", 22);
    {
        // The scope closes this keychain before the daemon is stopped, so neither side keeps the
        // item in memory.
        auto keychain = open();
        ASSERT_TRUE(keychain);
        ASSERT_EQ(keychain->addInternetPassword({ "srv", "bob", 445, "smb", "" }, awkward), KeychainStatus::Success);
    }
    keyring_.stopService();
    // Returns once the new daemon owns its name on the bus, so the open below does not race its
    // start.
    ASSERT_TRUE(keyring_.startService());
    auto item = open()->findInternetPassword({ "srv", "bob", 445, "smb", "" });
    ASSERT_TRUE(item);
    EXPECT_EQ(item->secret, awkward);
    // Saved without a label, it still shows the keyring's user what it is for.
    EXPECT_EQ(item->label, "smb://srv");
    EXPECT_FALSE(std::filesystem::exists(filePath_));
}

// The keychain stays open while its daemon goes away. Each kind of change must then report IOError
// and not success, and after a restart the stored items must be exactly those from before.
TEST_F(KeychainKeyring, AChangeTheKeyringCannotTakeLeavesTheOldPassword)
{
    const InternetPasswordQuery alice { "nas", "alice", 445, "smb", "" };
    auto keychain = open();
    ASSERT_TRUE(keychain);
    ASSERT_EQ(keychain->addInternetPassword(alice, "old"), KeychainStatus::Success);
    ASSERT_EQ(keychain->addGenericPassword({ "private_folder_passcode", "" }, "2468"), KeychainStatus::Success);

    // The bus itself keeps running, so the calls below fail for want of anyone to answer them, not
    // for a lost connection.
    keyring_.stopService();
    EXPECT_EQ(
        keychain->replaceInternetPassword(alice, { "nas", "bob", 445, "smb", "" }, "new"), KeychainStatus::IOError);
    EXPECT_EQ(keychain->updateInternetPassword(alice, "new"), KeychainStatus::IOError);
    EXPECT_EQ(keychain->deleteGenericPassword({ "private_folder_passcode", "" }), KeychainStatus::IOError);
    EXPECT_EQ(keychain->addGenericPassword({ "other", "" }, "x"), KeychainStatus::IOError);

    ASSERT_TRUE(keyring_.startService());
    // Read through a new keychain on the restarted daemon, so the answers show what was stored and
    // not what the old keychain may remember.
    auto reopened = open();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(secretOf(reopened->findInternetPassword(alice)), "old");
    // Port, protocol and path are left open, so a half-made item for bob would be noticed in
    // whatever form it was written.
    EXPECT_FALSE(reopened->findInternetPassword({ "nas", "bob", 0, "", "" }));
    EXPECT_EQ(secretOf(reopened->findGenericPassword({ "private_folder_passcode", "" })), "2468");
    EXPECT_FALSE(reopened->findGenericPassword({ "other", "" }));
}

// Unlike the test before, the daemon goes on answering, and alice's item could still be deleted. A
// replacement that removed the old item before the new one was stored would lose the password
// here.
TEST_F(KeychainKeyring, AReplacementWithNowhereToGoLeavesTheOldPassword)
{
    const InternetPasswordQuery alice { "nas", "alice", 445, "smb", "" };
    auto keychain = open();
    ASSERT_TRUE(keychain);
    ASSERT_EQ(keychain->addInternetPassword(alice, "old"), KeychainStatus::Success);
    // Done after the add above, which itself needs the default keyring to put alice's item in.
    ASSERT_TRUE(keyring_.dropDefaultKeyring());

    // The account changes from alice to bob, so this needs an item under a new key, and there is
    // no keyring to make it in.
    EXPECT_EQ(
        keychain->replaceInternetPassword(alice, { "nas", "bob", 445, "smb", "" }, "new"), KeychainStatus::IOError);
    EXPECT_EQ(secretOf(keychain->findInternetPassword(alice)), "old");
    EXPECT_FALSE(keychain->findInternetPassword({ "nas", "bob", 0, "", "" }));
}

// Sets up a file with three items and a keyring that already has one of them, then opens the
// desktop keychain on both. Secrets and labels must arrive in the keyring, and the file must give
// them up.
TEST_F(KeychainKeyring, TheFilesItemsMoveIntoTheKeyringOnce)
{
    {
        auto file = Keychain::makeFileKeychain(filePath_);
        ASSERT_EQ(
            file->addGenericPassword({ "private_folder_passcode", "" }, "1357", "Passcode"), KeychainStatus::Success);
        ASSERT_EQ(file->addInternetPassword({ "nas", "alice", 445, "smb", "" }, "smb-secret", "NAS"),
            KeychainStatus::Success);
        // Same key as the item added to the keyring below, but with another secret, so that the
        // move meets a clash.
        ASSERT_EQ(file->addGenericPassword({ "cloud", "me" }, "stale token"), KeychainStatus::Success);
    }
    {
        // The keyring already holds a newer token than the file's.
        auto keychain = open();
        ASSERT_TRUE(keychain);
        ASSERT_EQ(keychain->addGenericPassword({ "cloud", "me" }, "fresh token"), KeychainStatus::Success);
    }

    auto keychain = Keychain::makeDesktopKeychain(filePath_);
    auto passcode = keychain->findGenericPassword({ "private_folder_passcode", "" });
    ASSERT_TRUE(passcode);
    EXPECT_EQ(passcode->secret, "1357");
    EXPECT_EQ(passcode->label, "Passcode");
    EXPECT_EQ(secretOf(keychain->findInternetPassword({ "nas", "alice", 445, "smb", "" })), "smb-secret");
    // On a clash the keyring's secret wins. The file's copy is still removed, as the checks below
    // show, so the stale one cannot come back at a later start.
    EXPECT_EQ(secretOf(keychain->findGenericPassword({ "cloud", "me" })), "fresh token");

    // What the file still holds: none of them, not even in its bytes.
    auto file = Keychain::makeFileKeychain(filePath_);
    EXPECT_FALSE(file->findGenericPassword({ "private_folder_passcode", "" }));
    EXPECT_FALSE(file->findInternetPassword({ "nas", "alice", 0, "", "" }));
    EXPECT_FALSE(file->findGenericPassword({ "cloud", "me" }));
    const std::string bytes = readFile(filePath_);
    for (const char* secret : { "1357", "smb-secret", "stale token" })
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    // The next start finds nothing to move, and a change made in the keyring stays.
    ASSERT_EQ(keychain->updateGenericPassword({ "private_folder_passcode", "" }, "9999"), KeychainStatus::Success);
    // A second move that still found "1357" in the file could clash with the changed passcode;
    // "9999" shows that the change outlasts another start.
    auto again = Keychain::makeDesktopKeychain(filePath_);
    EXPECT_EQ(secretOf(again->findGenericPassword({ "private_folder_passcode", "" })), "9999");
    EXPECT_EQ(again->deleteGenericPassword({ "private_folder_passcode", "" }), KeychainStatus::Success);
    EXPECT_FALSE(again->findGenericPassword({ "private_folder_passcode", "" }));
}

TEST_F(KeychainKeyring, TheApplicationsStoreIsTheKeyring)
{
    // Sets the home first, because the shared store takes its file from there: under dir_ that is
    // the same path as filePath_.
    foundation::Container::initializeWithHome(dir_.path());
    const GenericPasswordQuery passcode { "private_folder_passcode", "" };
    // Put into the file before the first use of shared(), so that finding it there proves the move
    // happened on the way.
    ASSERT_EQ(Keychain::makeFileKeychain(filePath_)->addGenericPassword(passcode, "1357"), KeychainStatus::Success);

    ASSERT_EQ(secretOf(Keychain::shared().findGenericPassword(passcode)), "1357");
    ASSERT_EQ(Keychain::shared().addGenericPassword({ "cloud", "me" }, "token"), KeychainStatus::Success);
    // Lets go of the shared keychain while the private bus still runs, so it is not left to later
    // tests with a daemon that has ended.
    Keychain::setShared(nullptr);

    // A separate keychain straight on the daemon must see the token, and the file must not have
    // it: new items go to the keyring alone.
    EXPECT_EQ(secretOf(open()->findGenericPassword({ "cloud", "me" })), "token");
    auto file = Keychain::makeFileKeychain(filePath_);
    EXPECT_FALSE(file->findGenericPassword(passcode));
    EXPECT_FALSE(file->findGenericPassword({ "cloud", "me" }));
}

// Where no keyring is offered, the passwords stay in the private file.
TEST(KeychainFallback, WithoutAKeyringTheFileKeepsThePasswords)
{
    struct Case {
        const char* name;
        bool bus;
    } cases[] = {
        { "no session bus", false },
        { "a session bus without a keyring", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Library/Keychains/keychain.plist";
        // Filled in for the second row alone. It lives to the end of the round and, being declared
        // after dir, is gone before the folder.
        std::optional<PrivateKeyring> bus;
        if (c.bus) {
            // With false the bus answers but no daemon is started on it, so a working bus must not
            // be taken for a keyring.
            bus.emplace(dir / "bus", false);
            if (!bus->failure().empty())
                GTEST_SKIP() << bus->failure();
        }
        EXPECT_FALSE(Keychain::makeSecretServiceKeychain());
        auto keychain = Keychain::makeDesktopKeychain(path);
        ASSERT_EQ(keychain->addGenericPassword({ "private_folder_passcode", "" }, "2468"), KeychainStatus::Success);
        // Read by a separate file keychain, which shows that the password reached the file and is
        // not just held in memory.
        EXPECT_EQ(
            secretOf(Keychain::makeFileKeychain(path)->findGenericPassword({ "private_folder_passcode", "" })), "2468");
        // The mask drops the bits beyond read, write and execute; what remains must be exactly
        // 0600.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

} // namespace
