/*
 * Runs the same expectations against whatever keychain the caller passes in, so that stores of
 * different kinds are held to one behaviour. Each check adds its own items, reads them back
 * through secretOf, changes and deletes them, and looks at neighbouring items to see that they
 * were left alone. The first two checks work on one open keychain, while the third takes a
 * function and opens the store twice per case, so that what it reads was really stored. Some items
 * stay behind, so a store should be fresh for each check. A failed ASSERT ends just the check it
 * stands in, and the calling test goes on.
 */
#include "tests/platform/security/KeychainChecks.h"

#include <gtest/gtest.h>

#include <optional>

using namespace security;

namespace testsupport {

// Keeping the result optional lets it be compared directly with a plain string: a missing item is
// nullopt, which equals no string, not even an empty one.
std::optional<std::string> secretOf(const std::optional<KeychainItem>& item)
{
    return item ? std::optional(item->secret) : std::nullopt;
}

// Needs a store without these keys. It leaves the "other" and "another service" items behind, so a
// second run on the same store would stop with DuplicateItem when it adds them again.
void checkGenericPasswords(Keychain& keychain)
{
    const GenericPasswordQuery passcode { "private_folder_passcode", "owner" };

    // On an empty store an update must not quietly create the item; it reports ItemNotFound just
    // as a delete does.
    EXPECT_FALSE(keychain.findGenericPassword(passcode));
    EXPECT_EQ(keychain.updateGenericPassword(passcode, "x"), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.deleteGenericPassword(passcode), KeychainStatus::ItemNotFound);

    ASSERT_EQ(keychain.addGenericPassword(passcode, "1234", "Passcode"), KeychainStatus::Success);
    EXPECT_EQ(keychain.addGenericPassword(passcode, "9999"), KeychainStatus::DuplicateItem);
    // The number is pinned as well as the name, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(KeychainStatus::DuplicateItem), -25299);
    // Two neighbours, each differing from the passcode in one field: the first shares its service,
    // the second its account. A store that compared just one of the fields would refuse one of
    // these as a duplicate.
    ASSERT_EQ(keychain.addGenericPassword({ "private_folder_passcode", "other" }, "5678"), KeychainStatus::Success);
    ASSERT_EQ(keychain.addGenericPassword({ "another service", "owner" }, "abc"), KeychainStatus::Success);

    // Asserted before it is dereferenced, since reading through an empty optional is undefined.
    auto found = keychain.findGenericPassword(passcode);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->secret, "1234"); // the duplicate add changed nothing
    EXPECT_EQ(found->label, "Passcode");
    EXPECT_EQ(found->account, "owner");
    // The empty account is an account of its own, not "any account".
    EXPECT_FALSE(keychain.findGenericPassword({ "private_folder_passcode", "" }));
    EXPECT_EQ(keychain.deleteGenericPassword({ "private_folder_passcode", "" }), KeychainStatus::ItemNotFound);
    // With the empty account now filled, "0000" must come back and not "1234" from the owner's
    // item. The item is deleted again, and the checks below show that the delete took neither
    // "owner" nor "other" with it.
    ASSERT_EQ(keychain.addGenericPassword({ "private_folder_passcode", "" }, "0000"), KeychainStatus::Success);
    EXPECT_EQ(secretOf(keychain.findGenericPassword({ "private_folder_passcode", "" })), "0000");
    EXPECT_EQ(keychain.deleteGenericPassword({ "private_folder_passcode", "" }), KeychainStatus::Success);

    // An update is keyed by service and account together, so "other" under the same service keeps
    // "5678".
    EXPECT_EQ(keychain.updateGenericPassword(passcode, "4321"), KeychainStatus::Success);
    EXPECT_EQ(secretOf(keychain.findGenericPassword(passcode)), "4321");
    EXPECT_EQ(secretOf(keychain.findGenericPassword({ "private_folder_passcode", "other" })), "5678");

    EXPECT_EQ(keychain.deleteGenericPassword(passcode), KeychainStatus::Success);
    EXPECT_FALSE(keychain.findGenericPassword(passcode));
    EXPECT_EQ(secretOf(keychain.findGenericPassword({ "another service", "owner" })), "abc");
    // The second delete finds nothing. Together with the first delete above, this fixes
    // ItemNotFound at -25300.
    EXPECT_EQ(static_cast<int>(keychain.deleteGenericPassword(passcode)), -25300);
}

// The same query type serves as the full key when adding and as a pattern when finding. In a
// pattern, port 0, an empty protocol and an empty path match anything, while server and account
// must be equal. The ftp item is left in the store at the end.
void checkInternetPasswords(Keychain& keychain)
{
    const InternetPasswordQuery nas { "nas.local", "alice", 445, "smb", "/media" };
    ASSERT_EQ(keychain.addInternetPassword(nas, "s3cret", "NAS"), KeychainStatus::Success);
    EXPECT_EQ(keychain.addInternetPassword(nas, "other"), KeychainStatus::DuplicateItem);
    // Same server and account on another port is another item.
    ASSERT_EQ(
        keychain.addInternetPassword({ "nas.local", "alice", 2100, "ftp", "" }, "ftp-pass"), KeychainStatus::Success);

    // In each row nullopt means that nothing may match. The "wildcards" row fits both items, and
    // the smb one, added first, is the expected answer. The "no account" row shows that an empty
    // account is no wildcard, although an empty protocol or path is.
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
        EXPECT_EQ(secretOf(keychain.findInternetPassword(c.query)), c.secret);
    }
    EXPECT_EQ(keychain.findInternetPassword(nas)->label, "NAS");

    // A partial pattern is enough for an update: port 445 picks the smb item though protocol and
    // path are left open, and the ftp item on 2100 keeps its secret.
    EXPECT_EQ(keychain.updateInternetPassword({ "nas.local", "alice", 445, "", "" }, "new"), KeychainStatus::Success);
    EXPECT_EQ(secretOf(keychain.findInternetPassword(nas)), "new");
    EXPECT_EQ(secretOf(keychain.findInternetPassword({ "nas.local", "alice", 2100, "", "" })), "ftp-pass");
    EXPECT_EQ(keychain.updateInternetPassword({ "nowhere", "", 0, "", "" }, "x"), KeychainStatus::ItemNotFound);

    EXPECT_EQ(keychain.deleteInternetPassword(nas), KeychainStatus::Success);
    EXPECT_FALSE(keychain.findInternetPassword(nas));
    // With the smb item deleted, the same open pattern that used to give "s3cret" now falls
    // through to the ftp item.
    EXPECT_TRUE(keychain.findInternetPassword({ "nas.local", "alice", 0, "", "" }));
    // The two kinds are separate.
    EXPECT_FALSE(keychain.findGenericPassword({ "nas.local", "" }));
}

// Each case works on a server name of its own, such as "nas-the same key", so the cases can share
// one store without meeting each other's items.
void checkReplacingInternetPasswords(const std::function<std::unique_ptr<Keychain>()>& open)
{
    struct Case {
        const char* name;
        // Fields of the replaced query and of the new item; the server is the case's own.
        std::string replacingAccount;
        // 0 leaves the port open; the smb protocol in the replaced query still keeps the ftp item
        // out of the match.
        int replacingPort;
        std::string account;
        // Following the rows: alice's item becomes bob's and alice's is gone; alice's is rewritten
        // under its own key; carol has none, so hers is simply added; alice's moves onto the empty
        // account, overwriting the guest's item there.
        std::string gone; // the account whose smb item must be gone afterwards, if any
    } cases[] = {
        { "another account", "alice", 0, "bob", "alice" },
        { "the same key", "alice", 445, "alice", "" },
        { "nothing to replace", "carol", 0, "carol", "" },
        { "onto an existing item", "alice", 445, "", "alice" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto keychain = open();
        const std::string server = std::string("nas-") + c.name;
        const InternetPasswordQuery alice { server, "alice", 445, "smb", "" };
        const InternetPasswordQuery aliceFtp { server, "alice", 2100, "ftp", "" };
        const InternetPasswordQuery guest { server, "", 445, "smb", "" };
        ASSERT_EQ(keychain->addInternetPassword(alice, "old", "NAS"), KeychainStatus::Success);
        ASSERT_EQ(keychain->addInternetPassword(aliceFtp, "ftp"), KeychainStatus::Success);
        ASSERT_EQ(keychain->addInternetPassword(guest, "guest"), KeychainStatus::Success);

        const InternetPasswordQuery item { server, c.account, 445, "smb", "" };
        ASSERT_EQ(keychain->replaceInternetPassword(
                      { server, c.replacingAccount, c.replacingPort, "smb", "" }, item, "new", "New NAS"),
            KeychainStatus::Success);

        // Opened anew, so a replacement that lived in the first keychain's memory alone would not
        // be found.
        auto reopened = open();
        auto found = reopened->findInternetPassword(item);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->secret, "new");
        EXPECT_EQ(found->label, "New NAS");
        if (!c.gone.empty())
            EXPECT_FALSE(reopened->findInternetPassword({ server, c.gone, 0, "smb", "" }));
        // The item on another port is not the one replaced.
        EXPECT_EQ(secretOf(reopened->findInternetPassword(aliceFtp)), "ftp");
        // When the new item takes the empty account it has overwritten the guest's, so "guest" can
        // be expected in the other cases alone.
        if (c.account != "")
            EXPECT_EQ(secretOf(reopened->findInternetPassword(guest)), "guest");
        // One item under the new key, not a second beside the first.
        EXPECT_EQ(reopened->deleteInternetPassword(item), KeychainStatus::Success);
        EXPECT_FALSE(reopened->findInternetPassword(item));
    }
}

} // namespace testsupport
