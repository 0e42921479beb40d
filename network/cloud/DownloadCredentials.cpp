/*
 * Keeps one server login split between two stores and gives it out when a challenge matches. The
 * server and user name in the user defaults form the key to the keychain item, so both must be
 * known before the password can be found or deleted. That link sets the order of steps in
 * setCredentials() and clear().
 */
#include "network/cloud/DownloadCredentials.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"

#include <algorithm>

namespace {

// Host names do not depend on letter case, so a challenge may spell the server differently.
bool sameHost(const std::string& a, const std::string& b)
{
    return foundation::equalsIgnoringASCIICase(a, b);
}

// Builds the lookup key from the exact text given. The item has to be sought with the same
// spelling it was stored under.
security::InternetPasswordQuery itemFor(const std::string& server, const std::string& user)
{
    security::InternetPasswordQuery query;
    query.server = server;
    query.account = user;
    query.protocol = DownloadCredentials::kProtocol;
    return query;
}

} // namespace

std::string DownloadCredentials::server()
{
    return foundation::UserDefaults::standardUserDefaults().stringForKey(kServerKey);
}

std::string DownloadCredentials::userName()
{
    return foundation::UserDefaults::standardUserDefaults().stringForKey(kUserNameKey);
}

std::optional<std::string> DownloadCredentials::password()
{
    std::string host = server();
    std::string user = userName();
    // Half a key could not name one item, so the keychain is not asked.
    if (host.empty() || user.empty())
        return std::nullopt;
    auto item = security::Keychain::shared().findInternetPassword(itemFor(host, user));
    if (!item)
        return std::nullopt;
    return item->secret;
}

bool DownloadCredentials::setCredentials(
    const std::string& newServer, const std::string& newUser, const std::string& newPassword)
{
    auto& keychain = security::Keychain::shared();
    auto query = itemFor(newServer, newUser);
    // The password is stored before anything else changes; if that fails, the old server, user and
    // password still belong together.
    security::KeychainStatus status = keychain.addInternetPassword(query, newPassword, "Downloads");
    if (status == security::KeychainStatus::DuplicateItem)
        status = keychain.updateInternetPassword(query, newPassword);
    if (status != security::KeychainStatus::Success)
        return false;
    // Read before the defaults are overwritten, since these values are the only way to the old
    // item.
    std::string oldServer = server();
    std::string oldUser = userName();
    // When server and user are unchanged, the old key names the item just written, and deleting it
    // would lose the new password. Changing user "a" to "b" removes the item of "a".
    if (!oldServer.empty() && !oldUser.empty() && (oldServer != newServer || oldUser != newUser))
        keychain.deleteInternetPassword(itemFor(oldServer, oldUser));
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setString(kServerKey, newServer);
    defaults.setString(kUserNameKey, newUser);
    return true;
}

void DownloadCredentials::clear()
{
    // Both names are taken before the defaults are removed, as the keychain item is found through
    // them.
    std::string host = server();
    std::string user = userName();
    if (!host.empty() && !user.empty())
        security::Keychain::shared().deleteInternetPassword(itemFor(host, user));
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kServerKey);
    defaults.removeObjectForKey(kUserNameKey);
}

std::optional<foundation::URLCredential> DownloadCredentials::credentialForProtectionSpace(
    const foundation::URLProtectionSpace& space)
{
    std::string host = server();
    // The cheap checks come first, so the keychain is read only for a challenge that may be
    // answered.
    if (host.empty() || !space.receivesCredentialSecurely() || !sameHost(space.host, host))
        return std::nullopt;
    // Also gives nothing when no user name is set, so the credential below has a name.
    auto secret = password();
    if (!secret)
        return std::nullopt;
    return foundation::URLCredential { userName(), *secret };
}
