/*
 * Tests the memory and file keychains, first with the shared checks and then in what concerns the
 * file alone: its permissions, failing writes, and contents that cannot be read. A file keychain
 * is usually opened a second time on the same path, so that results are read from disk and not
 * from the first one's memory. Trouble with a file reaches the tests as a notification posted
 * while the keychain is being made, so a listener has to exist before that. The last test covers
 * the process-wide shared store, which takes its place from the container's home.
 */
#include "platform/security/Keychain.h"
#include "tests/platform/security/KeychainChecks.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Undeletable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace security;
using namespace testsupport;

namespace {

// Gives all permission bits, with set-id and sticky ones, so 0600 has to match exactly. When stat
// fails the result is a value the 07777 mask can never yield, and a missing file fails the
// comparison.
unsigned modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffffffu;
}

// Each store is checked for the same behaviour.
struct StoreCase {
    const char* name;
    // Gets a folder that exists; the memory store ignores it.
    std::function<std::unique_ptr<Keychain>(const std::string& folder)> make;
};

// The file store is given a subfolder that does not exist yet, so its first write has to create
// it.
const StoreCase stores[] = {
    { "memory", [](const std::string&) { return Keychain::makeMemoryKeychain(); } },
    { "file",
        [](const std::string& folder) { return Keychain::makeFileKeychain(folder + "/Keychains/keychain.plist"); } },
};

TEST(Keychain, GenericPasswordsAddFindUpdateDelete)
{
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        TempDir dir;
        // The temporary pointer lives until the full expression ends, so the keychain outlasts the
        // check that uses it.
        checkGenericPasswords(*store.make(dir.path()));
    }
}

TEST(Keychain, InternetPasswordsMatchEveryGivenField)
{
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        TempDir dir;
        checkInternetPasswords(*store.make(dir.path()));
    }
}

// Runs on the file store alone: the check opens the store again and expects its items back, and a
// second memory keychain would be a separate store.
TEST(Keychain, ReplacingAnInternetPasswordLeavesOneItem)
{
    TempDir dir;
    checkReplacingInternetPasswords([&] { return Keychain::makeFileKeychain(dir / "Keychains/keychain.plist"); });
}

TEST(Keychain, FileStoreIsPrivateAndSurvivesReopening)
{
    TempDir dir;
    const std::string folder = dir / "Library/Keychains";
    const std::string path = folder + "/keychain.plist";
    // Control bytes and NUL cannot stand as text in XML, and "<" and "&" would need escaping, so a
    // property list has to encode the secret for it to come back whole.
    const std::string awkward("bytes \x01\x02\xff\0 and <xml>&", 22);
    {
        // Closed before the file is looked at, so both items must already be on disk.
        auto keychain = Keychain::makeFileKeychain(path);
        ASSERT_EQ(keychain->addGenericPassword({ "private_folder_passcode", "" }, "2468"), KeychainStatus::Success);
        ASSERT_EQ(
            keychain->addInternetPassword({ "srv", "bob", 445, "smb", "" }, awkward, "label"), KeychainStatus::Success);
    }
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);

    auto reopened = Keychain::makeFileKeychain(path);
    ASSERT_TRUE(reopened->findGenericPassword({ "private_folder_passcode", "" }));
    EXPECT_EQ(reopened->findGenericPassword({ "private_folder_passcode", "" })->secret, "2468");
    auto item = reopened->findInternetPassword({ "srv", "bob", 445, "smb", "" });
    ASSERT_TRUE(item);
    EXPECT_EQ(item->secret, awkward);
    EXPECT_EQ(item->label, "label");
    // Items loaded from the file count for the duplicate check just like those added in this
    // process.
    EXPECT_EQ(reopened->addGenericPassword({ "private_folder_passcode", "" }, "x"), KeychainStatus::DuplicateItem);

    // A file left readable by others is made private again by the next write.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    // Serves as the next write. The modes must be back at 0600 and 0700 afterwards, and the delete
    // itself must show in a newly opened store.
    ASSERT_EQ(reopened->deleteInternetPassword({ "srv", "bob", 0, "", "" }), KeychainStatus::Success);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_FALSE(Keychain::makeFileKeychain(path)->findInternetPassword({ "srv", "bob", 0, "", "" }));
}

// A failed add must leave no trace: the item may not be found afterwards in the same keychain,
// though adding it was tried.
TEST(Keychain, FailedWritesChangeNothing)
{
    TempDir dir;
    // A regular file where the store needs a folder: nothing can be created beneath it, even by
    // root, whom permission bits would not stop.
    testsupport::writeFile(dir / "file", "x");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Keychain>()> make;
    } cases[] = {
        { "memory with failing writes", [] { return Keychain::makeMemoryKeychain(true); } },
        { "file under a file", [&] { return Keychain::makeFileKeychain(dir / "file/Keychains/keychain.plist"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto keychain = c.make();
        EXPECT_EQ(keychain->addGenericPassword({ "svc", "acct" }, "pw"), KeychainStatus::IOError);
        EXPECT_FALSE(keychain->findGenericPassword({ "svc", "acct" }));
        EXPECT_EQ(keychain->addInternetPassword({ "srv", "acct", 21, "ftp", "" }, "pw"), KeychainStatus::IOError);
        EXPECT_FALSE(keychain->findInternetPassword({ "srv", "acct", 0, "", "" }));
        // ItemNotFound and not IOError: the missing item is noticed before any write is tried,
        // which also proves that the failed add was not kept.
        EXPECT_EQ(keychain->updateGenericPassword({ "svc", "acct" }, "pw"), KeychainStatus::ItemNotFound);
    }
    EXPECT_EQ(testsupport::readFile(dir / "file"), "x");
}

TEST(Keychain, FailedUpdateAndDeleteKeepTheStoredItem)
{
    TempDir dir;
    const std::string folder = dir / "Keychains";
    const std::string path = folder + "/keychain.plist";
    auto keychain = Keychain::makeFileKeychain(path);
    ASSERT_EQ(keychain->addGenericPassword({ "svc", "acct" }, "old"), KeychainStatus::Success);
    // Replace the folder by a file: every later write fails.
    ASSERT_EQ(system(("rm -rf '" + folder + "' && touch '" + folder + "'").c_str()), 0);
    // The new secret must not stay in memory when it could not be written. The file is gone by
    // now, so "old" has to come from what the keychain holds itself.
    EXPECT_EQ(keychain->updateGenericPassword({ "svc", "acct" }, "new"), KeychainStatus::IOError);
    EXPECT_EQ(keychain->findGenericPassword({ "svc", "acct" })->secret, "old");
    EXPECT_EQ(keychain->deleteGenericPassword({ "svc", "acct" }), KeychainStatus::IOError);
    EXPECT_TRUE(keychain->findGenericPassword({ "svc", "acct" }));
}

// What the store announced about an unreadable file, as the shell hears it.
struct SetAsideListener {
    // Hears notices from construction on, so it has to be made before the keychain whose file it
    // watches.
    SetAsideListener()
    {
        foundation::NotificationCenter::defaultCenter().addObserver(this, KeychainSetAsideNotification,
            [this](const foundation::Notification& n) { notices.push_back(n.userInfo); });
    }
    // The callback holds this pointer, so it must be withdrawn before the listener goes, or a
    // later notice would write into a dead object.
    ~SetAsideListener() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<foundation::Dictionary> notices;
};

// Each row is a different way of being unreadable: bytes that do not parse, an empty file, which
// is not taken for an empty store, and a valid property list with an array at its root. The bytes
// must survive under another name in the same folder.
TEST(Keychain, AnUnreadableFileIsSetAsideAndNeverWrittenOver)
{
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "not a property list", "\x01\x02 torn write" },
        { "empty", "" },
        { "a list instead of the store", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "Keychains/keychain.plist";
        testsupport::writeFile(path, c.bytes);
        SetAsideListener listener;
        auto keychain = Keychain::makeFileKeychain(path);

        // Already there when makeFileKeychain returns, without waiting for an event loop.
        ASSERT_EQ(listener.notices.size(), 1u);
        const std::string aside = listener.notices[0]["path"].stringValue();
        // False says the file no longer stands at its old path; "path" then names where it went.
        EXPECT_EQ(listener.notices[0]["kept"], foundation::Value(false));
        EXPECT_EQ(std::filesystem::path(aside).parent_path(), std::filesystem::path(path).parent_path());
        EXPECT_NE(aside, path);
        EXPECT_EQ(testsupport::readFile(aside), c.bytes);
        // The store starts afresh beside it.
        EXPECT_FALSE(keychain->findGenericPassword({ "private_folder_passcode", "" }));
        ASSERT_EQ(keychain->addGenericPassword({ "private_folder_passcode", "" }, "2468"), KeychainStatus::Success);
        EXPECT_EQ(testsupport::readFile(aside), c.bytes);
        EXPECT_EQ(
            Keychain::makeFileKeychain(path)->findGenericPassword({ "private_folder_passcode", "" })->secret, "2468");
        // Still one notice after the new file was written and opened again: a store that reads
        // well announces nothing.
        EXPECT_EQ(listener.notices.size(), 1u);
    }
}

TEST(Keychain, AnUnreadableFileThatCannotBeMovedStaysAsItIs)
{
    TempDir dir;
    const std::string path = dir / "Keychains/keychain.plist";
    testsupport::writeFile(path, "garbage");
    // Declared after dir, so the pin is released before the folder is.
    testsupport::Undeletable pinned(path);
    if (!pinned.ok())
        GTEST_SKIP() << "this file system lets nothing here be pinned";
    SetAsideListener listener;
    auto keychain = Keychain::makeFileKeychain(path);
    ASSERT_EQ(listener.notices.size(), 1u);
    // The counterpart of a successful move: the path is the original one and "kept" is true, which
    // tells a listener that nothing was moved.
    EXPECT_EQ(listener.notices[0]["path"], foundation::Value(path));
    EXPECT_EQ(listener.notices[0]["kept"], foundation::Value(true));
    // Read-only from here: a write would replace what someone may still recover.
    EXPECT_EQ(keychain->addInternetPassword({ "nas", "", 0, "smb", "" }, "pw"), KeychainStatus::IOError);
    // The refused item must not be served from memory either, or it would vanish at the next
    // start.
    EXPECT_FALSE(keychain->findInternetPassword({ "nas", "", 0, "smb", "" }));
    EXPECT_EQ(testsupport::readFile(path), "garbage");
}

TEST(Keychain, SharedStoreLivesUnderLibraryNotDocuments)
{
    TempDir dir;
    // Has to come before the first use of shared(), which works out its path from this home.
    foundation::Container::initializeWithHome(dir.path());
    ASSERT_EQ(
        Keychain::shared().addGenericPassword({ "private_folder_passcode", "" }, "1357"), KeychainStatus::Success);
    const std::string path = dir / "Library/Keychains/keychain.plist";
    // Expects the plain file, so it holds where the session bus offers no keyring; with one, the
    // shared store would keep its items there.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(Keychain::makeFileKeychain(path)->findGenericPassword({ "private_folder_passcode", "" })->secret, "1357");
    std::string documentsFiles;
    // The depth limit leaves out the Documents folder itself, so any output is something found
    // inside it.
    testsupport::run("find '" + dir.path() + "/Documents' -mindepth 1", &documentsFiles);
    EXPECT_EQ(documentsFiles, "");

    // From here shared() is the memory store: the passcode from the file is not seen through it,
    // and what is added does not reach the file.
    Keychain::setShared(Keychain::makeMemoryKeychain());
    EXPECT_FALSE(Keychain::shared().findGenericPassword({ "private_folder_passcode", "" }));
    ASSERT_EQ(Keychain::shared().addGenericPassword({ "x", "" }, "y"), KeychainStatus::Success);
    EXPECT_FALSE(Keychain::makeFileKeychain(path)->findGenericPassword({ "x", "" }));
}

} // namespace
