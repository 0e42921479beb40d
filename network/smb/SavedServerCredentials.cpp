/*
 * Chooses which user name and password the SMB client gives to a server, filed under the host name
 * without its port. A URL from outside is matched against the saved servers first; the match's
 * credentials are then set, or those left for that server are dropped, and only after that is the
 * client started. A refusal at either step goes back to the URL opener in place of permission to
 * play.
 */
#include "network/smb/SavedServerCredentials.h"

#include "network/smb/FileManagerViewController.h"
#include "network/smb/SmbListing.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"
#include "player/engine/SmbClientContext.h"
#include "shell/ProgressAlert.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kServers = "Servers";
constexpr const char* kHostname = "hostname";
constexpr const char* kUsername = "username";
constexpr const char* kPassword = "password";
constexpr std::string_view kScheme = "smb://";
constexpr const char* kClientCannotStart = "The SMB client cannot start.";

std::string stringOf(const foundation::Dictionary& settings, const char* key)
{
    auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second.stringValue();
}

bool sameText(const std::string& a, const std::string& b)
{
    // The sizes are compared first because strncasecmp looks at a.size() characters only: "nas"
    // against "nas2" would otherwise count as equal.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The URL's host as typed, with its port and without the user name and password before it.
std::string hostOfURL(const std::string& url)
{
    if (url.size() < kScheme.size() || strncasecmp(url.c_str(), kScheme.data(), kScheme.size()) != 0)
        return {};
    std::string authority = url.substr(kScheme.size(), url.find_first_of("/?#", kScheme.size()) - kScheme.size());
    const size_t at = authority.rfind('@');
    return at == std::string::npos ? authority : authority.substr(at + 1);
}

} // namespace

bool smb_use_saved_credentials(const foundation::Dictionary& server)
{
    const std::string host = stringOf(server, kHostname);
    const std::string user = stringOf(server, kUsername);
    // An older file's password, not yet in the keychain, stands until it moves there.
    const std::string password
        = KeychainServices::findPasswordForConnectionSettings(server).value_or(stringOf(server, kPassword));
    // The buffer size includes the terminating zero, so a text of exactly SMB_CREDENTIAL_SIZE
    // bytes is already too long.
    if (user.size() >= SMB_CREDENTIAL_SIZE || password.size() >= SMB_CREDENTIAL_SIZE) {
        foundation::NSLog(
            "The user name or password of %s is longer than %zu bytes", host.c_str(), SMB_CREDENTIAL_SIZE - 1);
        return false;
    }
    smb_set_server_credentials(smb_server_of_host(host), user, password);
    return true;
}

std::optional<foundation::Dictionary> smb_saved_server_for_url(const std::string& url)
{
    const std::string host = hostOfURL(url);
    if (host.empty())
        return std::nullopt;
    auto root = FileManagerViewController::applicationPlistFromFile(FileManagerViewController::kSettingsFile);
    const foundation::Array* servers = root ? (*root)[kServers].array() : nullptr;
    if (!servers)
        return std::nullopt;
    // Points into root, which lives only for this call, so the result is returned as a copy.
    const foundation::Dictionary* sameServer = nullptr;
    for (const foundation::Value& value : *servers) {
        const foundation::Dictionary* saved = value.dictionary();
        if (!saved)
            continue;
        const std::string savedHost = stringOf(*saved, kHostname);
        // An exact match ends the search even after a looser one was remembered. With "nas" and
        // then "nas:445" saved, a URL for "nas:445" gets the second record, while one for
        // "nas:139" gets the first.
        if (sameText(savedHost, host))
            return *saved;
        if (!sameServer && sameText(smb_server_of_host(savedHost), smb_server_of_host(host)))
            sameServer = saved;
    }
    if (sameServer)
        return *sameServer;
    return std::nullopt;
}

std::optional<OpenRefusal> prepare_outside_smb_url(const std::string& url)
{
    if (std::optional<foundation::Dictionary> saved = smb_saved_server_for_url(url)) {
        if (!smb_use_saved_credentials(*saved))
            return OpenRefusal { "credentials too long for the SMB client",
                ui_string_or(FileManagerViewController::kAccessDeniedString, "Access denied.") };
    } else {
        // Credentials another screen left for this server belong to no saved one any more.
        smb_forget_server_credentials(smb_server_of_host(hostOfURL(url)));
    }
    // The error is a negative errno value, hence the changed sign for strerror.
    if (int error = smb_context_init()) {
        foundation::NSLog(
            "The SMB client could not start for %s: %s", foundation::loggableURL(url).c_str(), strerror(-error));
        return OpenRefusal { "the SMB client did not start",
            foundation::Bundle::mainBundle().localizedString(kClientCannotStart) };
    }
    return std::nullopt;
}

void register_smb_url_preparer()
{
    register_stream_preparer("smb", prepare_outside_smb_url);
}
