/*
 * Holds the linked account's tokens and lends them to requests. A sign-in runs from
 * linkFromController, which shows the page and keeps its OAuthLogin in login_, to handleOpenURL,
 * which trades the redirect's code for tokens and ends in finishLink. From then on authorize puts
 * the token on requests to the Dropbox hosts, and renewAccessToken replaces it when the service no
 * longer takes it. Replies reach the session through weak pointers, so it must be owned by a
 * shared_ptr.
 */
#include "network/cloud/dropbox/DropboxSession.h"

#include "network/cloud/CloudSettings.h"
#include "network/cloud/CloudURL.h"
#include "network/cloud/dropbox/DropboxLinkViewController.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"

namespace {

std::shared_ptr<DropboxSession>& shared()
{
    // Built at first use, so it does not depend on the order in which static objects of different
    // files are constructed.
    static std::shared_ptr<DropboxSession> session;
    return session;
}

} // namespace

std::shared_ptr<DropboxSession> DropboxSession::sharedSession()
{
    return shared();
}

void DropboxSession::setSharedSession(std::shared_ptr<DropboxSession> session)
{
    shared() = std::move(session);
    register_dropbox_redirect(shared());
}

DropboxSession::DropboxSession(std::string appKey, std::string appSecret, std::string root)
    : appKey_(std::move(appKey))
    , appSecret_(std::move(appSecret))
    , root_(std::move(root))
    , tokens_(CloudTokens::load(kServiceName))
{
}

DropboxSession::~DropboxSession() = default;

const std::string& DropboxSession::userId() const
{
    // A reference is returned, so the empty answer has to outlive the call.
    static const std::string none;
    return tokens_ ? tokens_->account : none;
}

OAuthLogin::Config DropboxSession::oauthConfig() const
{
    OAuthLogin::Config config;
    config.authorizeURL = CloudSettings::url(CloudEndpoint::dropboxAuthorize);
    config.tokenURL = cloud_join(CloudSettings::url(CloudEndpoint::dropboxAPI), "/oauth2/token");
    config.clientId = appKey_;
    config.clientSecret = appSecret_;
    config.redirectURI = redirectScheme() + kRedirectPath;
    config.pkce = true;
    // A refresh token comes with the first tokens, so the sign-in outlasts the access token.
    config.extra = { { "token_access_type", "offline" } };
    return config;
}

void DropboxSession::linkFromController(ui::ViewController& presenter)
{
    login_ = std::make_unique<OAuthLogin>(oauthConfig());
    auto page = std::make_shared<DropboxLinkViewController>(login_->authorizationURL(), redirectScheme());
    linkScreen_ = std::make_shared<ui::NavigationController>(page);
    presenter.presentViewController(linkScreen_, true);
}

// True means the address was taken, even when the sign-in then fails; false leaves it to others. A
// foreign redirect keeps login_, so the right one can still arrive.
bool DropboxSession::handleOpenURL(const std::string& url)
{
    if (!login_)
        return false;
    OAuthLogin::Redirect redirect = login_->readRedirect(url);
    if (redirect.outcome == OAuthLogin::Outcome::foreign)
        return false;
    if (redirect.outcome == OAuthLogin::Outcome::refused) {
        foundation::NSLog("Dropbox sign-in refused: %s", redirect.value.c_str());
        login_.reset();
        finishLink(false);
        return true;
    }
    // The request is built from login_ before that is dropped. A repeat of the same redirect then
    // finds no sign-in and is not taken, so one code is not traded twice.
    auto request = login_->tokenRequest(redirect.value);
    login_.reset();
    if (!request) {
        finishLink(false);
        return true;
    }
    requestStarted();
    std::weak_ptr<DropboxSession> weak = weak_from_this();
    tokenRequest_ = CloudRequest::start(*request, OAuthLogin::kMaxTokenReplyBytes, [weak](CloudReply reply) {
        auto self = weak.lock();
        if (!self)
            return;
        self->requestStopped();
        auto tokens = reply.succeeded() ? CloudTokens::fromTokenReply(reply.body) : std::nullopt;
        if (!tokens) {
            foundation::NSLog("Dropbox sign-in: the code was not accepted (%d)", reply.status);
            self->finishLink(false);
        } else {
            // Without the keychain the sign-in holds for this run only.
            (void)tokens->save(kServiceName);
            // Set before finishLink, so whoever hears of the link finds the account's tokens in
            // place.
            self->tokens_ = tokens;
            self->finishLink(true);
        }
        self->tokenRequest_.reset();
    });
    return true;
}

void DropboxSession::finishLink(bool linked)
{
    if (linkScreen_) {
        if (auto* presenter = linkScreen_->presentingViewController())
            presenter->dismissViewControllerAnimated(true);
        linkScreen_.reset();
    }
    if (linked)
        notifyLoginDropboxLinked();
}

void DropboxSession::notifyLoginDropboxLinked()
{
    notify_login_dropbox_linked();
}

void DropboxSession::unlinkAll()
{
    tokens_.reset();
    CloudTokens::remove(kServiceName);
}

void DropboxSession::requestStarted()
{
    if (networkDelegate_)
        networkDelegate_->networkRequestStarted();
}

void DropboxSession::requestStopped()
{
    if (networkDelegate_)
        networkDelegate_->networkRequestStopped();
}

std::optional<foundation::URLRequest> DropboxSession::authorize(foundation::URLRequest request) const
{
    if (!tokens_)
        return std::nullopt;
    const std::string& url = request.URL();
    if (!cloud_may_carry_secret(url, CloudSettings::url(CloudEndpoint::dropboxAPI))
        && !cloud_may_carry_secret(url, CloudSettings::url(CloudEndpoint::dropboxContent))) {
        foundation::NSLog("Dropbox: the token goes only to the Dropbox hosts over https");
        return std::nullopt;
    }
    request.setValueForHTTPHeaderField("Bearer " + tokens_->accessToken, "Authorization");
    // A followed redirect could carry the token to a host the test above has not seen.
    request.setFollowsRedirects(false);
    return request;
}

bool DropboxSession::isAuthorizationFailure(int status)
{
    return status == 401;
}

// Callers during a running renewal share it: when a listing and a download both meet a 401, one
// request goes out and both get its result. Without a refresh token the answer is false, given
// before this method returns.
void DropboxSession::renewAccessToken(std::function<void(bool)> done)
{
    renewWaiters_.push_back(std::move(done));
    if (renewRequest_)
        return;
    auto request = tokens_ && !tokens_->refreshToken.empty()
        ? OAuthLogin::refreshRequest(oauthConfig(), tokens_->refreshToken)
        : std::nullopt;
    auto finish = [this](bool renewed) {
        // Moved out first, since a waiter may ask for another renewal and so add to renewWaiters_
        // during the loop.
        auto waiters = std::move(renewWaiters_);
        renewWaiters_.clear();
        if (!renewed && delegate_)
            delegate_->sessionDidReceiveAuthorizationFailure(*this, userId());
        for (auto& waiter : waiters)
            waiter(renewed);
    };
    if (!request) {
        finish(false);
        return;
    }
    requestStarted();
    std::weak_ptr<DropboxSession> weak = weak_from_this();
    renewRequest_ = CloudRequest::start(*request, OAuthLogin::kMaxTokenReplyBytes, [weak, finish](CloudReply reply) {
        auto self = weak.lock();
        if (!self)
            return;
        self->requestStopped();
        // Read when the reply comes: after unlinkAll it is empty, the reply is not used and the
        // account stays unlinked. The old refresh token is passed along, as a refresh reply need
        // not bring a new one.
        auto previous = self->tokens_;
        auto tokens = reply.succeeded() && previous ? CloudTokens::fromTokenReply(reply.body, previous->refreshToken)
                                                    : std::nullopt;
        if (tokens) {
            if (tokens->account.empty())
                tokens->account = previous->account;
            (void)tokens->save(kServiceName);
            self->tokens_ = tokens;
        } else {
            foundation::NSLog("Dropbox: the access token could not be renewed (%d)", reply.status);
        }
        // Empties the member before the waiters run, so one that asks again starts a new request
        // instead of waiting on this finished one; keep holds the request until the callback ends.
        auto keep = std::move(self->renewRequest_);
        finish(tokens.has_value());
    });
}
