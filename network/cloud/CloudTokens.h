#pragma once
// The OAuth tokens of one cloud account, kept in the keychain (one generic-password item per
// service, the tokens as its secret) and nowhere else: not in the user defaults, not in
// settings.plist, not in a log line.

#include <cstdint>
#include <optional>
#include <string>

struct CloudTokens {
    std::string accessToken;
    std::string refreshToken;
    // The service's name for the account ("uid" of Dropbox, the Box user's login).
    std::string account;

    // The tokens saved for `service` ("DropBox", "Box.net"); nothing when none are.
    static std::optional<CloudTokens> load(const std::string& service);
    // False when the keychain refused them (nothing is kept then).
    [[nodiscard]] bool save(const std::string& service) const;
    static void remove(const std::string& service);

    // The tokens of an OAuth 2 token reply ({"access_token", "refresh_token", ...}); nothing
    // when it carries no access token. A refresh reply without a new refresh token keeps
    // `previousRefresh`.
    static std::optional<CloudTokens> fromTokenReply(
        const std::string& body, const std::string& previousRefresh = "", const char* accountKey = "uid");
};
