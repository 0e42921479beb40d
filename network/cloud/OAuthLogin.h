#pragma once
// One OAuth 2 authorization-code sign-in: the address of the service's page where the user
// allows access, and the redirect that comes back from it. Each sign-in has its own random
// state, so only the redirect of the sign-in this application started is taken, and (where
// the service supports it) its own PKCE verifier, so an intercepted code is useless to
// anybody else. The token requests carry secrets in their body: they go only to the
// service's https token address and follow no redirect.

#include "platform/foundation/URLRequest.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class OAuthLogin {
public:
    struct Config {
        std::string authorizeURL;
        std::string tokenURL;
        std::string clientId;
        std::string clientSecret; // empty: not sent
        std::string redirectURI;
        bool pkce = true;
        // More query parameters of the authorization page.
        std::vector<std::pair<std::string, std::string>> extra;
    };

    explicit OAuthLogin(Config config);

    const std::string& state() const { return state_; }
    std::string authorizationURL() const;
    // Whether `url` is an address under the redirect URI (the page must not load it).
    bool isRedirect(const std::string& url) const;
    enum class Outcome { code, refused, foreign };
    struct Redirect {
        Outcome outcome;
        std::string value; // the code, or the service's error
    };
    // What a redirect says: the code of this sign-in, a refusal ("access_denied"), or foreign
    // (another sign-in's state, or not a redirect at all).
    Redirect readRedirect(const std::string& url) const;

    // The request that trades the code for tokens; nothing when the token address is not https.
    std::optional<foundation::URLRequest> tokenRequest(const std::string& code) const;
    static std::optional<foundation::URLRequest> refreshRequest(const Config& config, const std::string& refreshToken);

    // Random bytes as base64url without padding; SHA-256 of a text as the same.
    static std::string randomToken(std::size_t bytes);
    static std::string codeChallenge(const std::string& verifier);

    static constexpr std::size_t kStateBytes = 24;
    static constexpr std::size_t kVerifierBytes = 48;
    static constexpr std::size_t kMaxTokenReplyBytes = 64 * 1024;

private:
    static std::optional<foundation::URLRequest> formPost(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields, const Config& config);

    Config config_;
    std::string state_;
    std::string verifier_;
};
