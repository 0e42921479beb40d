/*
 * Maps a server record to a keychain item and sends every read, write and removal through that one
 * mapping. A record therefore finds its item only while its host name and user name are the ones
 * it was stored under. Adding is an update from a record to itself, and both lookups share one
 * search, differing in how they report a miss.
 */
#include "network/smb/KeychainServices.h"

using security::Keychain;
using security::KeychainStatus;

namespace {

std::string field(const foundation::Dictionary& settings, const char* key)
{
    auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second.stringValue();
}

} // namespace

ConnectionKeychainItem KeychainServices::secDictionaryForConnectionSettings(const foundation::Dictionary& settings)
{
    ConnectionKeychainItem item;
    item.query.server = field(settings, "hostname");
    item.query.account = field(settings, "username");
    item.query.protocol = kProtocol;
    item.label = field(settings, "title");
    // A missing key leaves the secret unset, while an empty password is still a secret; the update
    // writes "" for both.
    if (settings.count("password"))
        item.secret = field(settings, "password");
    return item;
}

KeychainStatus KeychainServices::addGenericPasswordForConnectionSettings(const foundation::Dictionary& settings)
{
    return updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(settings, settings);
}

KeychainStatus KeychainServices::updateGenericPasswordForConnectionSettingsWithNewConnectionSettings(
    const foundation::Dictionary& oldSettings, const foundation::Dictionary& newSettings)
{
    // One write: a store that cannot take the new item keeps the old one.
    auto item = secDictionaryForConnectionSettings(newSettings);
    // The old record supplies only the identity to replace. When the host name goes from "a" to
    // "b", the item is looked up under "a" and stored under "b", so callers must copy the record
    // before they change it.
    return Keychain::shared().replaceInternetPassword(
        secDictionaryForConnectionSettings(oldSettings).query, item.query, item.secret.value_or(""), item.label);
}

std::optional<std::string> KeychainServices::findPasswordForConnectionSettings(const foundation::Dictionary& settings)
{
    auto item = secDictionaryForConnectionSettings(settings);
    auto found = Keychain::shared().findInternetPassword(item.query);
    if (!found)
        return std::nullopt;
    return found->secret;
}

std::string KeychainServices::retrieveGenericPasswordForConnectionSettings(const foundation::Dictionary& settings)
{
    return findPasswordForConnectionSettings(settings).value_or("");
}

KeychainStatus KeychainServices::removeGenericPasswordForConnectionSettings(const foundation::Dictionary& settings)
{
    return Keychain::shared().deleteInternetPassword(secDictionaryForConnectionSettings(settings).query);
}
