/*
 * Builds both ends of a sign-in from one Config. The constructor draws the state and, with PKCE,
 * the verifier; authorizationURL sends the state and only a hash of the verifier, readRedirect
 * accepts a reply with that same state, and tokenRequest finally reveals the verifier. All three
 * must therefore run on the same object. Refreshing needs no sign-in, so refreshRequest is static
 * and shares only formPost with the rest.
 */
#include "network/cloud/OAuthLogin.h"

#include "network/cloud/CloudURL.h"
#include "platform/foundation/SystemLog.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

std::string base64url(const unsigned char* bytes, std::size_t size)
{
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        // Three bytes fill a 24-bit word that is cut into four 6-bit indexes. A short last group
        // leaves zero bits and yields fewer characters instead of padding: the single byte 0xFF
        // gives indexes 63 and 48, so "_w".
        uint32_t word = uint32_t(bytes[i]) << 16;
        if (i + 1 < size)
            word |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < size)
            word |= bytes[i + 2];
        out.push_back(alphabet[(word >> 18) & 63]);
        out.push_back(alphabet[(word >> 12) & 63]);
        if (i + 1 < size)
            out.push_back(alphabet[(word >> 6) & 63]);
        if (i + 2 < size)
            out.push_back(alphabet[word & 63]);
    }
    return out;
}

// The redirect URI up to its query: what a redirect address must start with.
std::string withoutQuery(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

} // namespace

// The initializers run in the order the members are declared, so config_ must stay declared before
// verifier_, which reads config_.pkce.
OAuthLogin::OAuthLogin(Config config)
    : config_(std::move(config))
    , state_(randomToken(kStateBytes))
    , verifier_(config_.pkce ? randomToken(kVerifierBytes) : std::string())
{
}

std::string OAuthLogin::randomToken(std::size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    // Without random bytes the state could be predicted, so the constructor throws and no sign-in
    // exists.
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        throw std::runtime_error("no random bytes for a sign-in");
    return base64url(random.data(), random.size());
}

std::string OAuthLogin::codeChallenge(const std::string& verifier)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The hash covers the verifier's text as it is sent later, not the random bytes behind it. Its
    // 32 bytes become 43 characters.
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    return base64url(digest, length);
}

std::string OAuthLogin::authorizationURL() const
{
    std::vector<std::pair<std::string, std::string>> query = {
        { "response_type", "code" },
        { "client_id", config_.clientId },
        { "redirect_uri", config_.redirectURI },
        { "state", state_ },
    };
    if (config_.pkce) {
        query.emplace_back("code_challenge", codeChallenge(verifier_));
        query.emplace_back("code_challenge_method", "S256");
    }
    query.insert(query.end(), config_.extra.begin(), config_.extra.end());
    // An authorize address that already has a query is extended with "&".
    return config_.authorizeURL + (config_.authorizeURL.find('?') == std::string::npos ? "?" : "&")
        + cloud_form_body(query);
}

bool OAuthLogin::isRedirect(const std::string& url) const
{
    std::string base = withoutQuery(config_.redirectURI);
    return !base.empty() && withoutQuery(url) == base;
}

OAuthLogin::Redirect OAuthLogin::readRedirect(const std::string& url) const
{
    // The state is compared before code or error is read, so another sign-in's redirect can
    // neither supply a code nor report a refusal here. A missing state counts as different.
    if (!isRedirect(url) || cloud_query_value(url, "state") != state_)
        return { Outcome::foreign, {} };
    if (auto code = cloud_query_value(url, "code"); code && !code->empty())
        return { Outcome::code, *code };
    return { Outcome::refused, cloud_query_value(url, "error").value_or("no code") };
}

std::optional<foundation::URLRequest> OAuthLogin::formPost(
    const std::string& url, std::vector<std::pair<std::string, std::string>> fields, const Config& config)
{
    if (!cloud_may_carry_secret(url, url)) {
        foundation::NSLog("OAuthLogin: the token address is not https; nothing sent");
        return std::nullopt;
    }
    fields.emplace_back("client_id", config.clientId);
    if (!config.clientSecret.empty())
        fields.emplace_back("client_secret", config.clientSecret);
    foundation::URLRequest request(url);
    request.setHTTPMethod("POST");
    // A followed redirect could carry the code, token or client secret in the body to another
    // address.
    request.setFollowsRedirects(false);
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    std::string body = cloud_form_body(fields);
    request.setHTTPBody(foundation::Data(body.begin(), body.end()));
    return request;
}

std::optional<foundation::URLRequest> OAuthLogin::tokenRequest(const std::string& code) const
{
    // The token request repeats the redirect URI of the authorization request, because the server
    // compares the two.
    std::vector<std::pair<std::string, std::string>> fields = {
        { "grant_type", "authorization_code" },
        { "code", code },
        { "redirect_uri", config_.redirectURI },
    };
    if (config_.pkce)
        fields.emplace_back("code_verifier", verifier_);
    return formPost(config_.tokenURL, std::move(fields), config_);
}

std::optional<foundation::URLRequest> OAuthLogin::refreshRequest(const Config& config, const std::string& refreshToken)
{
    return formPost(config.tokenURL, { { "grant_type", "refresh_token" }, { "refresh_token", refreshToken } }, config);
}
