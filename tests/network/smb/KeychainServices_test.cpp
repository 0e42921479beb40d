/*
 * Checks how connection records, dictionaries with a host, a user and a password, are turned into
 * keychain items and found, replaced, moved and removed again. The code under test works on the
 * process-wide keychain set with Keychain::setShared, so each test installs its own and takes it
 * away at the end. The fixture uses one in memory; the file tests use one in a temporary folder
 * and open it again to compare the disk with the store in use. The last test lowers the process's
 * file size limit to make a save fail partway through the normal path.
 */
#include "network/smb/KeychainServices.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/resource.h>

namespace {

using security::Keychain;
using security::KeychainStatus;

// The password key is there even when the password is empty, which is not the same as a record
// without the key: the first gives an item with an empty secret, the second an item with none.
foundation::Dictionary record(const std::string& host, const std::string& user, const std::string& password)
{
    return { { "hostname", host }, { "username", user }, { "password", password } };
}

class KeychainServicesTest : public ::testing::Test {
protected:
    // Every test starts with an empty keychain, so items saved by one cannot satisfy a lookup in
    // another.
    void SetUp() override { Keychain::setShared(Keychain::makeMemoryKeychain()); }
    void TearDown() override { Keychain::setShared(nullptr); }

    // The lookup record carries a password of its own, so an implementation that merely echoed the
    // record would return "ignored" and fail the comparison. A missing item gives an empty string;
    // use has() where that must be told from an item with an empty password.
    static std::string stored(const std::string& host, const std::string& user)
    {
        return KeychainServices::retrieveGenericPasswordForConnectionSettings(record(host, user, "ignored"));
    }
    static bool has(const std::string& host, const std::string& user)
    {
        return KeychainServices::findPasswordForConnectionSettings(record(host, user, "")).has_value();
    }
};

TEST_F(KeychainServicesTest, ItemIsTheRecordsAccountAndServer)
{
    auto item = KeychainServices::secDictionaryForConnectionSettings(
        { { "hostname", "nas" }, { "username", "bob" }, { "title", "Home" }, { "password", "pw" } });
    EXPECT_EQ(item.query.server, "nas");
    EXPECT_EQ(item.query.account, "bob");
    EXPECT_EQ(item.label, "Home");
    EXPECT_EQ(item.secret, "pw");
    // Without a password the item carries no value data.
    EXPECT_FALSE(KeychainServices::secDictionaryForConnectionSettings(record("nas", "bob", "")).secret->size());
    // A record without the password key leaves the secret unset, whereas the empty password above
    // gives a secret that is set and has size 0.
    EXPECT_FALSE(KeychainServices::secDictionaryForConnectionSettings({ { "hostname", "nas" } }).secret.has_value());
}

TEST_F(KeychainServicesTest, AddReplacesRetrieveGivesEmptyWhenMissing)
{
    EXPECT_EQ(stored("nas", "bob"), "");
    ASSERT_EQ(KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "bob", "one")),
        KeychainStatus::Success);
    ASSERT_EQ(KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "alice", "alice-pw")),
        KeychainStatus::Success);
    // A second add of the same identity replaces the password.
    EXPECT_EQ(KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "bob", "two")),
        KeychainStatus::Success);
    EXPECT_EQ(stored("nas", "bob"), "two");
    EXPECT_EQ(stored("nas", "alice"), "alice-pw");
    EXPECT_EQ(stored("NAS2", "bob"), "");
}

TEST_F(KeychainServicesTest, UpdateMovesTheItemAndLeavesOthersAlone)
{
    KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "bob", "pw"));
    // The second item has the same user name on another host, so an update that matched by user
    // alone would damage it.
    KeychainServices::addGenericPasswordForConnectionSettings(record("other", "bob", "other-pw"));
    struct Case {
        const char* what;
        foundation::Dictionary from, to;
        const char* goneHost;
        const char* goneUser;
    };
    // The cases form a chain and must keep their order: each starts from the item the one before
    // left, nas/bob, then nas2/bob, then nas2/carol. The last keeps host and user, so no old
    // identity disappears and its gone fields are null.
    const Case cases[] = {
        { "host renamed", record("nas", "bob", "pw"), record("nas2", "bob", "pw"), "nas", "bob" },
        { "user renamed", record("nas2", "bob", "pw"), record("nas2", "carol", "pw"), "nas2", "bob" },
        { "password changed", record("nas2", "carol", "pw"), record("nas2", "carol", "new"), nullptr, nullptr },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeychainServices::updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(c.from, c.to),
            KeychainStatus::Success)
            << c.what;
        if (c.goneHost) {
            EXPECT_FALSE(has(c.goneHost, c.goneUser)) << c.what;
        }
        // The password must be found under the new description after a rename too, not only after
        // a password change.
        EXPECT_EQ(
            KeychainServices::retrieveGenericPasswordForConnectionSettings(c.to), c.to.at("password").stringValue())
            << c.what;
        EXPECT_EQ(stored("other", "bob"), "other-pw") << c.what;
    }
}

TEST_F(KeychainServicesTest, UpdateOntoAnExistingItemEndsWithOneHoldingTheNewPassword)
{
    // As after a failed delete: the target description already has an item.
    KeychainServices::addGenericPasswordForConnectionSettings(record("new", "bob", "stale"));
    // Both descriptions now have an item, so the move below runs into a duplicate. The result has
    // to be "fresh", neither the "stale" of the target nor the "pw" of the source.
    KeychainServices::addGenericPasswordForConnectionSettings(record("old", "bob", "pw"));
    EXPECT_EQ(KeychainServices::updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(
                  record("old", "bob", "pw"), record("new", "bob", "fresh")),
        KeychainStatus::Success);
    EXPECT_EQ(stored("new", "bob"), "fresh");
    EXPECT_FALSE(has("old", "bob"));
    // Exactly one item: removing it leaves none.
    EXPECT_EQ(KeychainServices::removeGenericPasswordForConnectionSettings(record("new", "bob", "")),
        KeychainStatus::Success);
    EXPECT_FALSE(has("new", "bob"));
}

TEST_F(KeychainServicesTest, ARecordWithoutUserNameNeverReachesAnotherAccount)
{
    // Only bob's item exists at this point. If an empty user name were treated as "any account",
    // the lookup, the removal and the add below would all hit it.
    KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "bob", "bob-pw"));
    // The guest record sees no password of bob's, and removing or replacing its item keeps bob's.
    EXPECT_EQ(stored("nas", ""), "");
    // The status is not checked, since there is no guest item to remove yet; what counts is that
    // bob's password is still there at the end.
    KeychainServices::removeGenericPasswordForConnectionSettings(record("nas", "", ""));
    KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "", "guest-pw"));
    EXPECT_EQ(stored("nas", "bob"), "bob-pw");
}

TEST(KeychainServicesFileTest, AServerWithoutUserNameKeepsItsOwnItemInTheFileKeychain)
{
    testsupport::TempDir dir;
    const std::string path = dir / "Keychains/keychain.plist";
    Keychain::setShared(Keychain::makeFileKeychain(path));
    // Returns the optional itself, so that a removed item (no value) can be compared directly with
    // the step's expected guest password.
    auto stored = [](const std::string& user) {
        return KeychainServices::findPasswordForConnectionSettings(record("nas", user, ""));
    };
    // A named item of the same host saved first: the guest item must be found beside it.
    ASSERT_EQ(KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "bob", "bob-pw")),
        KeychainStatus::Success);
    // The operation is kept as a function so that it runs when its turn comes in the loop, not
    // while the table is being built.
    struct Step {
        const char* what;
        std::function<KeychainStatus()> run;
        std::optional<std::string> guest;
    };
    // The steps build on each other: the guest password goes from "one" to "two" to "three" and is
    // then gone. Moving a step changes what the following ones start from.
    const Step steps[] = {
        { "first save",
            [] { return KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "", "one")); }, "one" },
        { "saved again: the duplicate is replaced",
            [] { return KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "", "two")); }, "two" },
        { "password edited",
            [] {
                return KeychainServices::updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(
                    record("nas", "", "two"), record("nas", "", "three"));
            },
            "three" },
        { "removed", [] { return KeychainServices::removeGenericPasswordForConnectionSettings(record("nas", "", "")); },
            std::nullopt },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(), KeychainStatus::Success);
        EXPECT_EQ(stored(""), step.guest);
        EXPECT_EQ(stored("bob"), "bob-pw");
        // What the file holds is what the store answered.
        Keychain::setShared(Keychain::makeFileKeychain(path));
        // The reopened keychain also stays installed for the next step, so from the second step on
        // each operation starts from what was read back from the file.
        EXPECT_EQ(stored(""), step.guest);
    }
    Keychain::setShared(nullptr);
}

// While it lives, no file this process writes may grow past `bytes`, as on a full disk: a write
// that would fails (EFBIG instead of the signal).
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, because the default action of SIGXFSZ
    // ends the process. Only the soft limit changes; the hard limit keeps its value, so the
    // destructor can raise the soft one again without privileges.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back first and the handler second, so there is no moment when the low limit
    // applies while the signal can still end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, possibly while the original is
    // still meant to hold them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // False when the limit could not be set. A test must check it, or its save would succeed for
    // lack of a limit.
    bool ok() const { return ok_; }

private:
    rlimit saved_ {};
    void (*previousHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST(KeychainServicesFileTest, ASaveTheStoreCannotTakeKeepsTheOldPassword)
{
    struct Case {
        const char* what;
        std::function<KeychainStatus()> save;
    };
    // The new password is longer, so the store that holds it no longer fits: the save fails as a
    // whole, where a removal of the old item (a smaller file) would have gone through alone.
    const std::string longer(200, 'n');
    const Case cases[] = {
        { "saved again",
            [&] { return KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "bob", longer)); } },
        { "edited",
            [&] {
                return KeychainServices::updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(
                    record("nas", "bob", "pw"), record("nas2", "bob", longer));
            } },
    };
    // Each case gets its own folder and keychain, so both begin with the single item nas/bob.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string path = dir / "Keychains/keychain.plist";
        Keychain::setShared(Keychain::makeFileKeychain(path));
        ASSERT_EQ(KeychainServices::addGenericPasswordForConnectionSettings(record("nas", "bob", "pw")),
            KeychainStatus::Success);
        {
            // The limit is the present size of the file: a store of that size or smaller can still
            // be written, one with the 200-character password cannot. The braces lift the limit
            // before the checks and before the next case saves its first item.
            FileSizeLimit full(std::filesystem::file_size(path));
            ASSERT_TRUE(full.ok());
            EXPECT_EQ(c.save(), KeychainStatus::IOError);
        }
        // The first pass asks the keychain object that saw the failure, which must not keep the
        // refused change in memory. The second reads the file afresh.
        for (bool reopened : { false, true }) {
            SCOPED_TRACE(reopened ? "file" : "store in use");
            if (reopened)
                Keychain::setShared(Keychain::makeFileKeychain(path));
            EXPECT_EQ(KeychainServices::findPasswordForConnectionSettings(record("nas", "bob", "")), "pw");
            // This is the target of the edit case: a failed move must not leave an item under the
            // new host either.
            EXPECT_FALSE(KeychainServices::findPasswordForConnectionSettings(record("nas2", "bob", "")));
        }
    }
    Keychain::setShared(nullptr);
}

} // namespace
