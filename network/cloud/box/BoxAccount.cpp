#include "network/cloud/box/BoxAccount.h"

#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudURL.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"

std::optional<BoxAccount> BoxAccount::saved()
{
    auto tokens = CloudTokens::load(kServiceName);
    if (!tokens)
        return std::nullopt;
    return BoxAccount(std::move(*tokens));
}

BoxAccount::BoxAccount(CloudTokens tokens)
    : tokens_(std::move(tokens))
{
}

bool BoxAccount::save() const
{
    return tokens_.save(kServiceName);
}

void BoxAccount::clear()
{
    CloudTokens::remove(kServiceName);
    foundation::UserDefaults::standardUserDefaults().removeObjectForKey(kSavedFolderKey);
}

std::string BoxAccount::savedFolder()
{
    std::string folder = foundation::UserDefaults::standardUserDefaults().stringForKey(kSavedFolderKey);
    return folder.empty() ? kRootFolder : folder;
}

bool BoxAccount::saveFolder(const std::string& folderId)
{
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.setString(kSavedFolderKey, folderId);
    return defaults.stringForKey(kSavedFolderKey) == folderId;
}

OAuthLogin::Config BoxAccount::oauthConfig()
{
    OAuthLogin::Config config;
    config.authorizeURL = CloudSettings::url(CloudEndpoint::boxAuthorize);
    config.tokenURL = cloud_join(CloudSettings::url(CloudEndpoint::boxAPI), "/oauth2/token");
    config.clientId = CloudSettings::boxClientId();
    config.clientSecret = CloudSettings::boxClientSecret();
    config.redirectURI = CloudSettings::boxRedirectURI();
    config.pkce = false;
    return config;
}

std::string BoxAccount::apiURL(const std::string& path)
{
    return cloud_join(CloudSettings::url(CloudEndpoint::boxAPI), path);
}

std::optional<foundation::URLRequest> BoxAccount::authorize(foundation::URLRequest request) const
{
    if (!isLoggedIn() || !cloud_may_carry_secret(request.URL(), CloudSettings::url(CloudEndpoint::boxAPI))) {
        foundation::NSLog("Box: the token goes only to the Box API over https");
        return std::nullopt;
    }
    request.setValueForHTTPHeaderField("Bearer " + tokens_.accessToken, "Authorization");
    request.setFollowsRedirects(false);
    return request;
}

bool BoxAccount::takeRenewal(const CloudReply& reply)
{
    auto renewed
        = reply.succeeded() ? CloudTokens::fromTokenReply(reply.body, tokens_.refreshToken, "account") : std::nullopt;
    if (!renewed) {
        foundation::NSLog("Box: the access token could not be renewed (%d)", reply.status);
        // The service no longer takes this sign-in: the next login screen asks for a new one.
        if (reply.status == 400 || reply.status == 401)
            clear();
        return false;
    }
    renewed->account = tokens_.account;
    tokens_ = *renewed;
    (void)save();
    return true;
}

bool BoxAccount::renewFromWorker()
{
    auto request
        = tokens_.refreshToken.empty() ? std::nullopt : OAuthLogin::refreshRequest(oauthConfig(), tokens_.refreshToken);
    return request && takeRenewal(CloudRequest::performFromWorker(*request, OAuthLogin::kMaxTokenReplyBytes));
}

void BoxAccount::renew(std::function<void(bool)> done)
{
    auto request
        = tokens_.refreshToken.empty() ? std::nullopt : OAuthLogin::refreshRequest(oauthConfig(), tokens_.refreshToken);
    if (!request) {
        done(false);
        return;
    }
    renewal_ = CloudRequest::start(*request, OAuthLogin::kMaxTokenReplyBytes, [this, done](CloudReply reply) {
        bool ok = takeRenewal(reply);
        auto keep = std::move(renewal_);
        done(ok);
    });
}
