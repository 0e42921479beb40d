#pragma once
// The entry screen of every cloud account, laid over the folder tree as the root of a
// navigation stack of its own: sign in (or out) and reach the service's browser. Type 1
// verifies a Google Docs account; type 2 links the Dropbox account through the service's
// sign-in page; type 3 signs in to Box in a web view over the form; type 0 is the 4shared
// login, which no menu row opens. Main thread only, but for the start of the Box sign-in.

#include "network/cloud/4shared/FourSharedLogin.h"
#include "network/cloud/box/BoxWebLogin.h"
#include "network/cloud/dropbox/DropboxSession.h"
#include "network/cloud/google_docs/GoogleDocs.h"
#include "platform/net/WebView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class LoginViewController;

// The login screen created last; cleared when it closes.
extern std::weak_ptr<LoginViewController> current_login_screen;
// Dropbox requests running; the status bar's network indicator shows while there are any.
extern int dropbox_request_count;

class LoginViewController : public ui::ViewController,
                            public ui::TextFieldDelegate,
                            public ui::AlertViewDelegate,
                            public GoogleDocsController,
                            public DropboxSessionDelegate,
                            public DropboxNetworkRequestDelegate,
                            public BoxLoginDelegate {
public:
    enum Type { fourShared = 0, googleDocs = 1, dropbox = 2, box = 3, samba = 4 };

    static std::shared_ptr<LoginViewController> initWithType(int type);
    ~LoginViewController() override;

    int type() const { return type_; }
    const std::string& typeName() const { return typeName_; }
    ui::TextField* usernameTextField() const { return usernameTextField_.get(); }
    ui::TextField* passwordTextField() const { return passwordTextField_.get(); }
    ui::Label* errorMessageTextView() const { return errorMessageTextView_.get(); }
    ui::Button* submitButton() const { return submitButton_.get(); }
    ui::ActivityIndicatorView* waitIndicator() const { return waitIndicator_.get(); }
    net::WebView* webView() const { return webView_.get(); }
    GoogleDocs* googledocs() const { return googledocs_.get(); }
    ui::AlertView* alert() const { return alert_.get(); }
    // Whether the submit button signs out.
    bool showsLogout() const { return showsLogout_; }

    void submit();
    void setIsWaiting(bool waiting);
    void login();
    void dismiss();
    void goDropBox();
    // Starts the Box sign-in page; runs on a worker thread.
    void doLoginAction();

    // What closing the screen does once its stack has left the window (the folder tree takes
    // its covering screen away).
    void setLeaveHandler(std::function<void()> handler) { leaveHandler_ = std::move(handler); }

    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void googleDocsAccountVerifyCompleteValidError(
        GoogleDocs&, bool valid, const std::optional<foundation::URLError>& error) override;
    void sessionDidReceiveAuthorizationFailure(DropboxSession&, const std::string& userId) override;
    void networkRequestStarted() override;
    void networkRequestStopped() override;
    void boxLoginCompleted(CloudTokens tokens) override;

    static const char* serviceName(int type);
    static constexpr int kLoginString = 76;
    static constexpr int kLogoutString = 77;
    static constexpr const char* kLoginError = "Login Error";
    static constexpr int kRelinkAlertTag = 3;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    explicit LoginViewController(int type);
    // A control's action that sends `method` to this screen while it lives.
    ui::Control::Action action(void (LoginViewController::*method)());
    void setUpBox();
    void setUpDropbox();
    void showConfigurationProblem();
    // Presents the service's sign-in page, unless the build's settings cannot work.
    void linkDropbox();
    void showLogout();
    void fourSharedLoggedIn(const FourSharedLogin::Result& result);
    void pushBoxRoot();

    int type_;
    std::string typeName_;
    std::shared_ptr<ui::TextField> usernameTextField_, passwordTextField_;
    std::shared_ptr<ui::Label> errorMessageTextView_;
    std::shared_ptr<ui::Button> submitButton_;
    std::shared_ptr<ui::ActivityIndicatorView> waitIndicator_;
    std::string username_, password_;
    std::shared_ptr<GoogleDocs> googledocs_;
    std::unique_ptr<FourSharedLogin> fourSharedLogin_;
    int goToDropBox_ = 0, goToBoxNet_ = 0, goToBoxNetLogin_ = 0;
    std::shared_ptr<net::WebView> webView_;
    std::shared_ptr<BoxWebLogin> loginBuilder_;
    std::shared_ptr<DropboxSession> session_;
    // What is wrong with the build's Dropbox settings, when something is.
    std::optional<std::string> configurationProblem_;
    std::shared_ptr<ui::AlertView> alert_;
    bool showsLogout_ = false;
    std::function<void()> leaveHandler_;
};
