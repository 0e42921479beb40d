#include "platform/security/Keychain.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Undeletable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace security;
using testsupport::TempDir;

namespace {

unsigned modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffffffu;
}

// Each store is checked for the same behaviour.
struct StoreCase {
    const char* name;
    std::function<std::unique_ptr<Keychain>(const std::string& folder)> make;
};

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
        auto keychain = store.make(dir.path());
        const GenericPasswordQuery passcode { "private_folder_passcode", "owner" };

        EXPECT_FALSE(keychain->findGenericPassword(passcode));
        EXPECT_EQ(keychain->updateGenericPassword(passcode, "x"), KeychainStatus::ItemNotFound);
        EXPECT_EQ(keychain->deleteGenericPassword(passcode), KeychainStatus::ItemNotFound);

        ASSERT_EQ(keychain->addGenericPassword(passcode, "1234", "Passcode"), KeychainStatus::Success);
        EXPECT_EQ(keychain->addGenericPassword(passcode, "9999"), KeychainStatus::DuplicateItem);
        EXPECT_EQ(static_cast<int>(KeychainStatus::DuplicateItem), -25299);
        ASSERT_EQ(
            keychain->addGenericPassword({ "private_folder_passcode", "other" }, "5678"), KeychainStatus::Success);
        ASSERT_EQ(keychain->addGenericPassword({ "another service", "owner" }, "abc"), KeychainStatus::Success);

        auto found = keychain->findGenericPassword(passcode);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->secret, "1234"); // the duplicate add changed nothing
        EXPECT_EQ(found->label, "Passcode");
        EXPECT_EQ(found->account, "owner");
        // The empty account is an account of its own, not "any account".
        EXPECT_FALSE(keychain->findGenericPassword({ "private_folder_passcode", "" }));
        EXPECT_EQ(keychain->deleteGenericPassword({ "private_folder_passcode", "" }), KeychainStatus::ItemNotFound);
        ASSERT_EQ(keychain->addGenericPassword({ "private_folder_passcode", "" }, "0000"), KeychainStatus::Success);
        EXPECT_EQ(keychain->findGenericPassword({ "private_folder_passcode", "" })->secret, "0000");
        EXPECT_EQ(keychain->deleteGenericPassword({ "private_folder_passcode", "" }), KeychainStatus::Success);

        EXPECT_EQ(keychain->updateGenericPassword(passcode, "4321"), KeychainStatus::Success);
        EXPECT_EQ(keychain->findGenericPassword(passcode)->secret, "4321");
        EXPECT_EQ(keychain->findGenericPassword({ "private_folder_passcode", "other" })->secret, "5678");

        EXPECT_EQ(keychain->deleteGenericPassword(passcode), KeychainStatus::Success);
        EXPECT_FALSE(keychain->findGenericPassword(passcode));
        EXPECT_EQ(keychain->findGenericPassword({ "another service", "owner" })->secret, "abc");
        EXPECT_EQ(static_cast<int>(keychain->deleteGenericPassword(passcode)), -25300);
    }
}

TEST(Keychain, InternetPasswordsMatchEveryGivenField)
{
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        TempDir dir;
        auto keychain = store.make(dir.path());
        const InternetPasswordQuery nas { "nas.local", "alice", 445, "smb", "/media" };
        ASSERT_EQ(keychain->addInternetPassword(nas, "s3cret", "NAS"), KeychainStatus::Success);
        EXPECT_EQ(keychain->addInternetPassword(nas, "other"), KeychainStatus::DuplicateItem);
        // Same server and account on another port is another item.
        ASSERT_EQ(keychain->addInternetPassword({ "nas.local", "alice", 2100, "ftp", "" }, "ftp-pass"),
            KeychainStatus::Success);

        struct Case {
            const char* name;
            InternetPasswordQuery query;
            std::optional<std::string> secret;
        } cases[] = {
            { "exact", nas, "s3cret" },
            { "wildcards", { "nas.local", "alice", 0, "", "" }, "s3cret" },
            { "by port", { "nas.local", "alice", 2100, "", "" }, "ftp-pass" },
            { "by protocol", { "nas.local", "alice", 0, "ftp", "" }, "ftp-pass" },
            { "by path", { "nas.local", "alice", 0, "", "/media" }, "s3cret" },
            { "no account", { "nas.local", "", 0, "", "" }, std::nullopt },
            { "other server", { "nas", "alice", 445, "smb", "/media" }, std::nullopt },
            { "other account", { "nas.local", "bob", 0, "", "" }, std::nullopt },
            { "other port", { "nas.local", "alice", 139, "", "" }, std::nullopt },
            { "other protocol", { "nas.local", "alice", 0, "afp", "" }, std::nullopt },
            { "other path", { "nas.local", "alice", 0, "", "/" }, std::nullopt },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto found = keychain->findInternetPassword(c.query);
            EXPECT_EQ(found ? std::optional(found->secret) : std::nullopt, c.secret);
        }
        EXPECT_EQ(keychain->findInternetPassword(nas)->label, "NAS");

        EXPECT_EQ(
            keychain->updateInternetPassword({ "nas.local", "alice", 445, "", "" }, "new"), KeychainStatus::Success);
        EXPECT_EQ(keychain->findInternetPassword(nas)->secret, "new");
        EXPECT_EQ(keychain->findInternetPassword({ "nas.local", "alice", 2100, "", "" })->secret, "ftp-pass");
        EXPECT_EQ(keychain->updateInternetPassword({ "nowhere", "", 0, "", "" }, "x"), KeychainStatus::ItemNotFound);

        EXPECT_EQ(keychain->deleteInternetPassword(nas), KeychainStatus::Success);
        EXPECT_FALSE(keychain->findInternetPassword(nas));
        EXPECT_TRUE(keychain->findInternetPassword({ "nas.local", "alice", 0, "", "" }));
        // The two kinds are separate.
        EXPECT_FALSE(keychain->findGenericPassword({ "nas.local", "" }));
    }
}

TEST(Keychain, FileStoreIsPrivateAndSurvivesReopening)
{
    TempDir dir;
    const std::string folder = dir / "Library/Keychains";
    const std::string path = folder + "/keychain.plist";
    const std::string awkward("bytes \x01\x02\xff\0 and <xml>&", 22);
    {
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
    EXPECT_EQ(reopened->addGenericPassword({ "private_folder_passcode", "" }, "x"), KeychainStatus::DuplicateItem);

    // A file left readable by others is made private again by the next write.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(reopened->deleteInternetPassword({ "srv", "bob", 0, "", "" }), KeychainStatus::Success);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_FALSE(Keychain::makeFileKeychain(path)->findInternetPassword({ "srv", "bob", 0, "", "" }));
}

TEST(Keychain, FailedWritesChangeNothing)
{
    TempDir dir;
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
    EXPECT_EQ(keychain->updateGenericPassword({ "svc", "acct" }, "new"), KeychainStatus::IOError);
    EXPECT_EQ(keychain->findGenericPassword({ "svc", "acct" })->secret, "old");
    EXPECT_EQ(keychain->deleteGenericPassword({ "svc", "acct" }), KeychainStatus::IOError);
    EXPECT_TRUE(keychain->findGenericPassword({ "svc", "acct" }));
}

// What the store announced about an unreadable file, as the shell hears it.
struct SetAsideListener {
    SetAsideListener()
    {
        foundation::NotificationCenter::defaultCenter().addObserver(this, KeychainSetAsideNotification,
            [this](const foundation::Notification& n) { notices.push_back(n.userInfo); });
    }
    ~SetAsideListener() { foundation::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<foundation::Dictionary> notices;
};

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

        ASSERT_EQ(listener.notices.size(), 1u);
        const std::string aside = listener.notices[0]["path"].stringValue();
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
        EXPECT_EQ(listener.notices.size(), 1u);
    }
}

TEST(Keychain, AnUnreadableFileThatCannotBeMovedStaysAsItIs)
{
    TempDir dir;
    const std::string path = dir / "Keychains/keychain.plist";
    testsupport::writeFile(path, "garbage");
    testsupport::Undeletable pinned(path);
    if (!pinned.ok())
        GTEST_SKIP() << "this file system lets nothing here be pinned";
    SetAsideListener listener;
    auto keychain = Keychain::makeFileKeychain(path);
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.notices[0]["path"], foundation::Value(path));
    EXPECT_EQ(listener.notices[0]["kept"], foundation::Value(true));
    // Read-only from here: a write would replace what someone may still recover.
    EXPECT_EQ(keychain->addInternetPassword({ "nas", "", 0, "smb", "" }, "pw"), KeychainStatus::IOError);
    EXPECT_FALSE(keychain->findInternetPassword({ "nas", "", 0, "smb", "" }));
    EXPECT_EQ(testsupport::readFile(path), "garbage");
}

TEST(Keychain, SharedStoreLivesUnderLibraryNotDocuments)
{
    TempDir dir;
    foundation::Container::initializeWithHome(dir.path());
    ASSERT_EQ(
        Keychain::shared().addGenericPassword({ "private_folder_passcode", "" }, "1357"), KeychainStatus::Success);
    const std::string path = dir / "Library/Keychains/keychain.plist";
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(Keychain::makeFileKeychain(path)->findGenericPassword({ "private_folder_passcode", "" })->secret, "1357");
    std::string documentsFiles;
    testsupport::run("find '" + dir.path() + "/Documents' -mindepth 1", &documentsFiles);
    EXPECT_EQ(documentsFiles, "");

    Keychain::setShared(Keychain::makeMemoryKeychain());
    EXPECT_FALSE(Keychain::shared().findGenericPassword({ "private_folder_passcode", "" }));
    ASSERT_EQ(Keychain::shared().addGenericPassword({ "x", "" }, "y"), KeychainStatus::Success);
    EXPECT_FALSE(Keychain::makeFileKeychain(path)->findGenericPassword({ "x", "" }));
}

} // namespace
