/*
 * Holds the one set of Box tokens, puts the access token on requests and replaces it when the
 * service refuses it. A caller passes a request through authorize, sends it, and on a refusal
 * hands that same request to renew, then authorizes and sends anew if the answer is true. Callers
 * that arrive during a renewal queue up and are answered together by finishRenewal, whether the
 * renewal ends by a reply, a new sign-in or a sign-out. Worker threads reach the same state by
 * having the main thread do the work.
 */
#include "network/cloud/box/BoxAccount.h"

#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"

#include <future>

namespace {

constexpr const char* kBearer = "Bearer ";

} // namespace

BoxAccount& BoxAccount::shared()
{
    static BoxAccount account;
    return account;
}

bool BoxAccount::isLoggedIn()
{
    return tokens().has_value();
}

const std::optional<CloudTokens>& BoxAccount::tokens()
{
    // An empty result is not remembered: while signed out, every call reads the keychain again.
    if (!tokens_)
        tokens_ = saved();
    return tokens_;
}

bool BoxAccount::signIn(CloudTokens tokens)
{
    // The new tokens must be in place before the waiters are answered, because a waiter may
    // authorize its request again from within the call.
    tokens_ = std::move(tokens);
    // A renewal of the previous sign-in is moot: who waits for it sends again with these.
    if (renewal_) {
        renewal_.reset();
        finishRenewal(true);
    }
    return tokens_->save(kServiceName);
}

void BoxAccount::signOut()
{
    tokens_.reset();
    // Clearing the member is not enough: the next call of tokens would load the sign-in back from
    // the keychain. Both go before the waiters hear, so none of them finds the old tokens.
    CloudTokens::remove(kServiceName);
    foundation::UserDefaults::standardUserDefaults().removeObjectForKey(kSavedFolderKey);
    if (renewal_) {
        renewal_.reset();
        finishRenewal(false);
    }
}

std::optional<CloudTokens> BoxAccount::saved()
{
    return CloudTokens::load(kServiceName);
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
    // Reading the value back is how a failed store is noticed.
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

std::optional<foundation::URLRequest> BoxAccount::authorize(foundation::URLRequest request)
{
    // isLoggedIn comes first because it also loads the tokens, which makes the access through
    // tokens_ below valid.
    if (!isLoggedIn() || !cloud_may_carry_secret(request.URL(), CloudSettings::url(CloudEndpoint::boxAPI))) {
        foundation::NSLog("Box: the token goes only to the Box API over https");
        return std::nullopt;
    }
    request.setValueForHTTPHeaderField(kBearer + tokens_->accessToken, "Authorization");
    // A followed redirect could take the token to another host. DownloadURLRequest also relies on
    // this, since it reads the address from the redirect reply itself.
    request.setFollowsRedirects(false);
    return request;
}

// Compares the token the refused request carried with the one in use. If two requests with token A
// are refused and the first renewal brings B, the second still says "Bearer A" and is told true at
// once, without spending the new refresh token.
void BoxAccount::renew(const foundation::URLRequest& refused, std::function<void(bool)> done)
{
    if (!isLoggedIn()) {
        done(false);
        return;
    }
    // Another screen's renewal came first: the request only has to be sent again.
    if (refused.valueForHTTPHeaderField("Authorization") != kBearer + tokens_->accessToken) {
        done(true);
        return;
    }
    // Queued before anything can fail, so that finishRenewal reaches this caller too when no
    // renewal request can be made.
    renewalWaiters_.push_back(std::move(done));
    if (renewal_)
        return;
    auto request = tokens_->refreshToken.empty() ? std::nullopt
                                                 : OAuthLogin::refreshRequest(oauthConfig(), tokens_->refreshToken);
    if (!request) {
        finishRenewal(false);
        return;
    }
    renewal_ = CloudRequest::start(*request, OAuthLogin::kMaxTokenReplyBytes, [this](CloudReply reply) {
        // Empties renewal_ before the reply is handled. A waiter can then start another renewal,
        // and a signOut inside takeRenewal finds none running and leaves the answer to the
        // finishRenewal call below.
        auto finished = std::move(renewal_);
        finishRenewal(takeRenewal(reply));
    });
}

void BoxAccount::finishRenewal(bool renewed)
{
    // The list is taken out first because a waiter may call renew again and add to
    // renewalWaiters_, which would upset a loop running over the member itself. Each waiter is
    // thus called once.
    auto waiters = std::move(renewalWaiters_);
    renewalWaiters_.clear();
    for (auto& waiter : waiters)
        waiter(renewed);
}

// Expects tokens_ to be filled. A failure such as status 503 returns false but keeps the tokens,
// so a later attempt can still succeed; 400 and 401 end the sign-in.
bool BoxAccount::takeRenewal(const CloudReply& reply)
{
    auto renewed
        = reply.succeeded() ? CloudTokens::fromTokenReply(reply.body, tokens_->refreshToken, "account") : std::nullopt;
    if (!renewed) {
        foundation::NSLog("Box: the access token could not be renewed (%d)", reply.status);
        // The service no longer takes this sign-in: the next login screen asks for a new one.
        if (reply.status == 400 || reply.status == 401)
            signOut();
        return false;
    }
    // The account name is carried over from the old tokens, so this has to come before they are
    // overwritten.
    renewed->account = tokens_->account;
    tokens_ = std::move(*renewed);
    if (!tokens_->save(kServiceName))
        foundation::NSLog("Box: the renewed sign-in holds for this run only");
    return true;
}

std::optional<foundation::URLRequest> BoxAccount::authorizeFromWorker(foundation::URLRequest request)
{
    std::optional<foundation::URLRequest> authorized;
    // The lambda works on this stack frame by reference, which holds because postSync returns
    // after it has run.
    foundation::RunLoop::main().postSync([&] { authorized = authorize(std::move(request)); });
    return authorized;
}

// Must not be called on the main thread: it would wait for an answer that only the main thread can
// produce.
bool BoxAccount::renewFromWorker(const foundation::URLRequest& refused)
{
    // Shared because std::function needs a callable that can be copied, and a promise cannot be.
    auto renewed = std::make_shared<std::promise<bool>>();
    auto answer = renewed->get_future();
    foundation::RunLoop::main().post(
        [this, refused, renewed] { renew(refused, [renewed](bool ok) { renewed->set_value(ok); }); });
    return answer.get();
}
