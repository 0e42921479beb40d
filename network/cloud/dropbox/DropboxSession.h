#pragma once
// The shared Dropbox session: the application's key, secret and root, the account's tokens
// (in the keychain) and the sign-in. Linking shows the service's authorization page in a web
// view presented from the caller; the page's redirect to "db-" + key goes to the application's
// URL entry, which hands it back here (only the redirect of the sign-in this session started,
// its state matching, is taken). The code is then traded for tokens and the open login screen
// hears that the account is linked. Requests carry the access token only to the Dropbox hosts
// over https; an expired token is renewed once with the refresh token, and a session the
// service no longer accepts is reported to the delegate. Main thread only.

#include "network/cloud/CloudRequest.h"
#include "network/cloud/CloudTokens.h"
#include "network/cloud/OAuthLogin.h"
#include "platform/ui/ViewController.h"
#include "shell/DropboxRedirect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DropboxSession;

class DropboxSessionDelegate {
public:
    virtual ~DropboxSessionDelegate() = default;
    // The service refused the session's tokens (and renewing them failed).
    virtual void sessionDidReceiveAuthorizationFailure(DropboxSession&, const std::string& userId) = 0;
};

// Told when a request of the session starts and when it ends.
class DropboxNetworkRequestDelegate {
public:
    virtual ~DropboxNetworkRequestDelegate() = default;
    virtual void networkRequestStarted() = 0;
    virtual void networkRequestStopped() = 0;
};

// The login screen's hook: an account got linked (defined by the login screen).
void notify_login_dropbox_linked();

class DropboxSession : public DropboxRedirect, public std::enable_shared_from_this<DropboxSession> {
public:
    DropboxSession(std::string appKey, std::string appSecret, std::string root);
    ~DropboxSession() override;

    // The session installed last, or null; installing one makes it the URL entry's redirect.
    static std::shared_ptr<DropboxSession> sharedSession();
    static void setSharedSession(std::shared_ptr<DropboxSession> session);

    const std::string& appKey() const { return appKey_; }
    const std::string& root() const { return root_; }
    // "db-" + the key: the scheme of the redirect the authorization page sends back.
    std::string redirectScheme() const { return "db-" + appKey_; }

    bool isLinked() override { return tokens_.has_value(); }
    const std::string& userId() const;
    // Presents the authorization page from `presenter`.
    void linkFromController(ui::ViewController& presenter);
    // Forgets the account's tokens (keychain included).
    void unlinkAll();

    bool handleOpenURL(const std::string& url) override;
    void notifyLoginDropboxLinked() override;

    DropboxSessionDelegate* delegate() const { return delegate_; }
    void setDelegate(DropboxSessionDelegate* delegate) { delegate_ = delegate; }
    DropboxNetworkRequestDelegate* networkRequestDelegate() const { return networkDelegate_; }
    void setNetworkRequestDelegate(DropboxNetworkRequestDelegate* delegate) { networkDelegate_ = delegate; }
    void requestStarted();
    void requestStopped();

    // `request` with the access token, when its address is a Dropbox host over https; nothing
    // otherwise (or when no account is linked).
    std::optional<foundation::URLRequest> authorize(foundation::URLRequest request) const;
    // Whether a reply says the access token has expired or is no longer valid.
    static bool isAuthorizationFailure(int status);
    // Renews the access token; `done(true)` once new tokens are kept. Without a refresh token,
    // or when the service refuses, the delegate hears of the authorization failure and
    // `done(false)` runs.
    void renewAccessToken(std::function<void(bool)> done);

    // The screen of the authorization page while it is shown.
    ui::ViewController* linkScreen() const { return linkScreen_.get(); }

    static constexpr const char* kServiceName = "DropBox";
    static constexpr const char* kRedirectPath = "://2/token";

private:
    OAuthLogin::Config oauthConfig() const;
    void finishLink(bool linked);

    std::string appKey_, appSecret_, root_;
    std::optional<CloudTokens> tokens_;
    std::unique_ptr<OAuthLogin> login_;
    std::unique_ptr<CloudRequest> tokenRequest_;
    std::unique_ptr<CloudRequest> renewRequest_;
    std::vector<std::function<void(bool)>> renewWaiters_;
    std::shared_ptr<ui::ViewController> linkScreen_;
    DropboxSessionDelegate* delegate_ = nullptr;
    DropboxNetworkRequestDelegate* networkDelegate_ = nullptr;
};
