/*
 * Each attempt pairs a fresh OAuthLogin with an OAuthWebPage, whose callbacks lead either to
 * redirected, which trades the code for tokens, or to an alert. A refused or failed attempt goes
 * through failed back to show, so a new one begins at once. Callbacks hold the object weakly, so
 * it must be owned by a shared_ptr and may go away while a page or a request is pending.
 */
#include "network/cloud/box/BoxWebLogin.h"

#include "network/cloud/SignInFailure.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"

BoxWebLogin::BoxWebLogin(std::shared_ptr<net::WebView> webView, BoxLoginDelegate* delegate)
    : webView_(std::move(webView))
    , delegate_(delegate)
{
}

BoxWebLogin::~BoxWebLogin() = default;

void BoxWebLogin::startLoginProcess()
{
    std::weak_ptr<BoxWebLogin> weak = weak_from_this();
    foundation::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            self->show();
    });
}

void BoxWebLogin::show()
{
    login_ = std::make_unique<OAuthLogin>(BoxAccount::oauthConfig());
    std::weak_ptr<BoxWebLogin> weak = weak_from_this();
    // Tells attempts apart: the pointer is compared with login_ before isRedirect is called
    // through it, so a page of an earlier attempt matches nothing once login_ has been replaced or
    // reset.
    const OAuthLogin* login = login_.get();
    page_ = std::make_unique<OAuthWebPage>(
        webView_,
        [weak, login](const std::string& url) {
            auto self = weak.lock();
            return self && self->login_.get() == login && login->isRedirect(url);
        },
        [weak](const std::string& url) {
            if (auto self = weak.lock())
                self->redirected(url);
        },
        [weak](const foundation::URLError& error) {
            auto self = weak.lock();
            if (!self)
                return;
            // No new sign-in: it would fail the same way. The user goes back and tries later.
            if (self->delegate_)
                self->delegate_->stopActivityIndicator();
            show_sign_in_failure(error);
        });
    if (delegate_)
        delegate_->startActivityIndicator();
    page_->load(login_->authorizationURL());
}

void BoxWebLogin::redirected(const std::string& url)
{
    if (!login_)
        return;
    OAuthLogin::Redirect redirect = login_->readRedirect(url);
    if (redirect.outcome != OAuthLogin::Outcome::code) {
        failed(redirect.outcome == OAuthLogin::Outcome::refused ? "access refused" : "a redirect of another sign-in");
        return;
    }
    auto request = login_->tokenRequest(redirect.value);
    if (!request) {
        failed("no https token address");
        return;
    }
    std::weak_ptr<BoxWebLogin> weak = weak_from_this();
    tokenRequest_ = CloudRequest::start(*request, OAuthLogin::kMaxTokenReplyBytes, [weak](CloudReply reply) {
        auto self = weak.lock();
        if (!self)
            return;
        // Holds the request until this callback returns; the member is already empty when failed
        // or the delegate starts something new.
        auto keep = std::move(self->tokenRequest_);
        auto tokens = reply.succeeded() ? CloudTokens::fromTokenReply(reply.body, "", "account") : std::nullopt;
        if (!tokens) {
            self->failed("the code was not accepted");
            return;
        }
        // With login_ gone the page's redirect test answers no, and redirected returns at once.
        self->login_.reset();
        if (self->delegate_) {
            self->delegate_->stopActivityIndicator();
            self->delegate_->boxLoginCompleted(std::move(*tokens));
        }
    });
}

// The reason goes to the log only; the delegate learns just that the attempt failed.
void BoxWebLogin::failed(const char* why)
{
    foundation::NSLog("Box sign-in failed: %s", why);
    if (delegate_) {
        delegate_->stopActivityIndicator();
        delegate_->boxLoginFailed();
    }
    // The page starts over: a new sign-in with a new state.
    show();
}
