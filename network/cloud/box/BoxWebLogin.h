#pragma once
// The Box sign-in in a web view: the service's authorization page loads in the given view;
// its redirect brings a code (of this sign-in: the state must match), which is traded for the
// account's tokens. The delegate then gets the tokens, not yet taken up by the account. A page that cannot be
// had is not left blank without a word: an alert says why. The start may be called from any
// thread: everything it does to the web view runs on the main thread.

#include "network/cloud/OAuthWebPage.h"
#include "network/cloud/box/BoxAccount.h"
#include "platform/net/WebView.h"

#include <memory>

class BoxLoginDelegate {
public:
    virtual ~BoxLoginDelegate() = default;
    virtual void boxLoginCompleted(CloudTokens tokens) = 0;
    virtual void boxLoginFailed() { }
    virtual void startActivityIndicator() { }
    virtual void stopActivityIndicator() { }
};

class BoxWebLogin : public std::enable_shared_from_this<BoxWebLogin> {
public:
    BoxWebLogin(std::shared_ptr<net::WebView> webView, BoxLoginDelegate* delegate);
    ~BoxWebLogin();

    void startLoginProcess();
    // Main thread.
    void setDelegate(BoxLoginDelegate* delegate) { delegate_ = delegate; }

private:
    void show();
    void redirected(const std::string& url);
    void failed(const char* why);

    std::shared_ptr<net::WebView> webView_;
    BoxLoginDelegate* delegate_;
    std::unique_ptr<OAuthLogin> login_;
    std::unique_ptr<OAuthWebPage> page_;
    std::unique_ptr<CloudRequest> tokenRequest_;
};
