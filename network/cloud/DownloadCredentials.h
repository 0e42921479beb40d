#pragma once
// The one server that downloads may log in to, with its user name in the user defaults and
// the password in the keychain (an internet-password item for that server and user). The
// credential goes only to that server and only over https.

#include "platform/foundation/URLAuthenticationChallenge.h"

#include <optional>
#include <string>

class DownloadCredentials {
public:
    static constexpr const char* kServerKey = "DownloadServer";
    static constexpr const char* kUserNameKey = "username";
    static constexpr const char* kProtocol = "https";

    // The configured server's host name; empty when none is set.
    static std::string server();
    static std::string userName();
    // The password stored for the configured server and user; nothing when there is none.
    static std::optional<std::string> password();
    // Stores all three; false when the keychain refused the password (nothing else changes then).
    [[nodiscard]] static bool setCredentials(
        const std::string& server, const std::string& userName, const std::string& password);
    static void clear();

    // The credential to answer a challenge from `space` with: only for the configured server
    // (any port), only when the challenge came over https, only when a password is stored.
    static std::optional<foundation::URLCredential> credentialForProtectionSpace(
        const foundation::URLProtectionSpace& space);
};
