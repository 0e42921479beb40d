#pragma once
// The keychain items of saved SMB servers: one internet password per server record, identified
// by the record's user name (account) and host name (server), so settings.plist never holds a
// password.

#include "platform/foundation/Value.h"
#include "platform/security/Keychain.h"

#include <memory>
#include <optional>
#include <string>

// A saved server as the list, the editor and the share browser share it: the very same
// dictionary, so a change made by one is seen by all.
using ConnectionSettings = std::shared_ptr<foundation::Dictionary>;

// The item that a record describes.
struct ConnectionKeychainItem {
    security::InternetPasswordQuery query;
    std::string label; // the record's "title"; empty when it has none
    std::optional<std::string> secret; // the record's "password", when it has one
};

class KeychainServices {
public:
    static constexpr const char* kProtocol = "smb";

    static ConnectionKeychainItem secDictionaryForConnectionSettings(const foundation::Dictionary& settings);
    // Adds the record's item, replacing an item of the same identity.
    static security::KeychainStatus addGenericPasswordForConnectionSettings(const foundation::Dictionary& settings);
    // Moves the item from the old description to the new one, in one write of the keychain:
    // when that fails, the old item stays.
    static security::KeychainStatus updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(
        const foundation::Dictionary& oldSettings, const foundation::Dictionary& newSettings);
    // The stored password, or "" when there is none.
    static std::string retrieveGenericPasswordForConnectionSettings(const foundation::Dictionary& settings);
    // The stored password, or nothing when the keychain has none for the record.
    static std::optional<std::string> findPasswordForConnectionSettings(const foundation::Dictionary& settings);
    static security::KeychainStatus removeGenericPasswordForConnectionSettings(const foundation::Dictionary& settings);
};
