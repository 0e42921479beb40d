#pragma once
// The keychain: generic-password items (service, account) and internet-password items
// (server, account, port, protocol, path), each with a secret and a label. The store is the
// desktop's keyring when the session bus offers the Secret Service; otherwise a file of its own
// under the container's Library/Keychains (mode 0600, folder 0700), never under Documents;
// tests may use an in-memory store. A file that cannot be read is never written over: it is set
// aside, and KeychainSetAsideNotification tells whoever shows it to the user.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace security {

enum class KeychainStatus {
    Success = 0,
    DuplicateItem = -25299,
    ItemNotFound = -25300,
    IOError = -36,
};

// Posted on the thread that opened the store, with "path" (where the unreadable file now is)
// and "kept" (YES when it could not be moved, so the store stays read-only) in the user info.
inline constexpr const char* KeychainSetAsideNotification = "KeychainSetAsideNotification";

// The account always takes part in the match: the empty account is the account of an item
// saved without one, so a guest item and a named item of one server stay apart.
struct GenericPasswordQuery {
    std::string service;
    std::string account;
};

struct InternetPasswordQuery {
    std::string server;
    std::string account;
    int port = 0; // 0 matches any port
    std::string protocol; // "smb", "ftp", ...; empty matches any
    std::string path; // empty matches any
};

struct KeychainItem {
    std::string label;
    std::string account;
    std::string secret;
};

class Keychain {
public:
    virtual ~Keychain() = default;

    // The store in use: makeDesktopKeychain for the container's file, unless a test installed
    // another.
    static Keychain& shared();
    static void setShared(std::unique_ptr<Keychain> keychain);
    static std::unique_ptr<Keychain> makeFileKeychain(const std::string& path);
    // The desktop's keyring, or null when no session bus offers one with a default keyring.
    static std::unique_ptr<Keychain> makeSecretServiceKeychain();
    // The keyring when there is one, with the items of the file at `path` moved into it (each
    // leaves the file only once the keyring holds it); otherwise the file itself.
    static std::unique_ptr<Keychain> makeDesktopKeychain(const std::string& path);
    // `failWrites` makes every write fail with IOError, for tests of what a failed write does.
    static std::unique_ptr<Keychain> makeMemoryKeychain(bool failWrites = false);

    virtual KeychainStatus addGenericPassword(
        const GenericPasswordQuery& item, const std::string& secret, const std::string& label = "")
        = 0;
    virtual std::optional<KeychainItem> findGenericPassword(const GenericPasswordQuery& query) const = 0;
    virtual KeychainStatus updateGenericPassword(const GenericPasswordQuery& query, const std::string& secret) = 0;
    virtual KeychainStatus deleteGenericPassword(const GenericPasswordQuery& query) = 0;

    virtual KeychainStatus addInternetPassword(
        const InternetPasswordQuery& item, const std::string& secret, const std::string& label = "")
        = 0;
    virtual std::optional<KeychainItem> findInternetPassword(const InternetPasswordQuery& query) const = 0;
    virtual KeychainStatus updateInternetPassword(const InternetPasswordQuery& query, const std::string& secret) = 0;
    virtual KeychainStatus deleteInternetPassword(const InternetPasswordQuery& query) = 0;
    // Stores `item` in place of the items that answer `replacing` and of an item already under
    // the item's own key, in one write: when it fails, everything stays as it was. With nothing
    // to replace, the item is simply added.
    virtual KeychainStatus replaceInternetPassword(const InternetPasswordQuery& replacing,
        const InternetPasswordQuery& item, const std::string& secret, const std::string& label = "")
        = 0;
};

} // namespace security
