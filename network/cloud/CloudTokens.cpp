/*
 * Turns OAuth tokens into a small JSON text for the keychain and back, and reads them out of a
 * service's token reply. A sign-in passes through fromTokenReply() and then save(); later runs
 * begin with load(). Both readers give nothing unless there is an access token, so a caller that
 * gets a value can use it at once.
 */
#include "network/cloud/CloudTokens.h"

#include "network/cloud/CloudJSON.h"
#include "platform/foundation/SystemLog.h"
#include "platform/security/Keychain.h"

namespace {

constexpr const char* kAccount = "oauth2";

security::GenericPasswordQuery itemFor(const std::string& service)
{
    return security::GenericPasswordQuery { service, kAccount };
}

} // namespace

std::optional<CloudTokens> CloudTokens::load(const std::string& service)
{
    auto item = security::Keychain::shared().findGenericPassword(itemFor(service));
    if (!item)
        return std::nullopt;
    auto json = cloudjson::parse(item->secret);
    if (!json)
        return std::nullopt;
    CloudTokens tokens { cloudjson::string(*json, "access"), cloudjson::string(*json, "refresh"),
        cloudjson::string(*json, "account") };
    // An item that parses but holds no access token is treated like a missing one.
    if (tokens.accessToken.empty())
        return std::nullopt;
    return tokens;
}

bool CloudTokens::save(const std::string& service) const
{
    // These three names must match the ones load() reads, or saved sign-ins are lost.
    nlohmann::json json { { "access", accessToken }, { "refresh", refreshToken }, { "account", account } };
    std::string secret = json.dump();
    auto& keychain = security::Keychain::shared();
    // Adding comes first; a duplicate means the service already has an item, whose secret is then
    // replaced. Both calls use the same query, so a service keeps one item.
    auto status = keychain.addGenericPassword(itemFor(service), secret, service);
    if (status == security::KeychainStatus::DuplicateItem)
        status = keychain.updateGenericPassword(itemFor(service), secret);
    if (status != security::KeychainStatus::Success) {
        foundation::NSLog(
            "The %s sign-in could not be kept in the keychain (%d)", service.c_str(), static_cast<int>(status));
        return false;
    }
    return true;
}

void CloudTokens::remove(const std::string& service)
{
    security::Keychain::shared().deleteGenericPassword(itemFor(service));
}

std::optional<CloudTokens> CloudTokens::fromTokenReply(
    const std::string& body, const std::string& previousRefresh, const char* accountKey)
{
    auto json = cloudjson::parse(body);
    if (!json)
        return std::nullopt;
    CloudTokens tokens;
    tokens.accessToken = cloudjson::string(*json, "access_token");
    // The last argument is the fallback that carries the old refresh token through a refresh.
    tokens.refreshToken = cloudjson::string(*json, "refresh_token", previousRefresh);
    tokens.account = cloudjson::string(*json, accountKey);
    if (tokens.accessToken.empty())
        return std::nullopt;
    return tokens;
}
