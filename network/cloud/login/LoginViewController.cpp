/*
 * Runs one sign-in form for several services and hands over to the chosen service's browser.
 * initWithType builds the layout, and the Box and Dropbox set-up leaves one-shot flags that
 * viewWillAppear uses up once a navigation stack exists. The submit button signs in or out
 * depending on showsLogout_, and answers come back through delegate methods or callbacks, which on
 * success push a browser above this screen. Objects that may outlive the screen hold plain
 * delegate pointers to it or weak references, so the destructor and the posted blocks have to
 * allow for it being gone. dismiss takes the whole stack down.
 */
#include "network/cloud/login/LoginViewController.h"

#include "network/cloud/4shared/FilesViewController.h"
#include "network/cloud/CloudSettings.h"
#include "network/cloud/SignInFailure.h"
#include "network/cloud/box/BoxFolderChooserTableViewController.h"
#include "network/cloud/dropbox/DropboxConfiguration.h"
#include "network/cloud/dropbox/RootViewController2.h"
#include "network/cloud/google_docs/DocsViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppGlobals.h"
#include "shell/ProgressAlert.h"
#include "shell/UIStrings.h"

#include <thread>

// Weak, so this global does not keep a closed screen alive; notify_login_dropbox_linked has to
// lock it before use.
std::weak_ptr<LoginViewController> current_login_screen;
int dropbox_request_count = 0;

namespace {

constexpr float kPadFieldWidth = 280;
constexpr float kPhoneFieldWidth = 200;
constexpr float kBackButtonSize = 36;
constexpr float kServiceFontSize = 18;
const ui::Color kUnderPageColor { 0.6f, 0.62f, 0.67f, 1 };
const ui::Color kErrorColor { 1, 0, 0, 1 };
constexpr const char* kBackImage = "backlocal.png";
constexpr const char* kLogin = "Login";
constexpr const char* kLogout = "Logout";

// The table is indexed by LoginViewController::Type, so its order must follow that enum: 2 gives
// "dropbox.png", while 5 or -1 gives the empty string.
const char* logoFor(int type)
{
    static const char* const logos[] = { "4shared.png", "docs.png", "dropbox.png", "box.png", "samba.png" };
    return type >= 0 && type <= 4 ? logos[type] : "";
}

} // namespace

// Forwards a finished Dropbox link to the newest screen, and does nothing when that screen has
// already gone.
void notify_login_dropbox_linked()
{
    if (auto screen = current_login_screen.lock())
        screen->goDropBox();
}

// The name is more than a label: typeName_ is also the UserDefaults key of the stored username, so
// changing a string here loses the name saved under the old one. The order must follow Type.
const char* LoginViewController::serviceName(int type)
{
    static const char* const names[] = { "4Shared", "Google Docs", "DropBox", "Box.net", "Samba" };
    return type >= 0 && type <= 4 ? names[type] : "";
}

// The set-up is done here and not in the constructor because action() and shared_from_this() work
// only once a shared_ptr owns the object. Inside the constructor weak_from_this() would be empty
// and the buttons would do nothing.
std::shared_ptr<LoginViewController> LoginViewController::initWithType(int type)
{
    // The constructor is private, so std::make_shared could not call it.
    auto screen = std::shared_ptr<LoginViewController>(new LoginViewController(type));
    // Built in full at once: the layout, then what the service adds to it.
    screen->view();
    if (type == box)
        screen->setUpBox();
    else if (type == dropbox)
        screen->setUpDropbox();
    current_login_screen = screen;
    return screen;
}

LoginViewController::LoginViewController(int type)
    : type_(type)
    , typeName_(serviceName(type))
{
    CloudSettings::applyCertificateAuthority();
}

// The helpers hold plain pointers to this screen and may be kept alive by others, so each pointer
// is cleared here. The session is also the shared one and may have been given another delegate
// since; it is cleared only where it still points at this screen.
LoginViewController::~LoginViewController()
{
    if (session_) {
        if (session_->delegate() == this)
            session_->setDelegate(nullptr);
        if (session_->networkRequestDelegate() == this)
            session_->setNetworkRequestDelegate(nullptr);
    }
    if (loginBuilder_)
        loginBuilder_->setDelegate(nullptr);
    if (alert_)
        alert_->setDelegate(nullptr);
    if (usernameTextField_)
        usernameTextField_->setDelegate(nullptr);
    if (passwordTextField_)
        passwordTextField_->setDelegate(nullptr);
}

void LoginViewController::loadView()
{
    ui::ViewController::loadView();
    const bool pad = ui::currentIdiom() == ui::UserInterfaceIdiom::Pad;
    // Both text fields start at x 20 and are W wide, so they end at W + 20: 300 on a pad, 220 on a
    // phone.
    const float W = pad ? kPadFieldWidth : kPhoneFieldWidth;
    navigationItem().setTitle(ui_string_or(kLoginString, kLogin));
    setTitle(ui_string_or(kLoginString, kLogin));

    auto back = std::make_shared<ui::Button>(ui::Rect { 0, 0, kBackButtonSize, kBackButtonSize });
    back->setImage(ui::Image::imageNamed(kBackImage));
    back->setShowsTouchWhenHighlighted(true);
    back->addTarget(this, action(&LoginViewController::dismiss), ui::ControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));

    auto root = view();
    root->setBackgroundColor(kUnderPageColor);

    waitIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::white);
    waitIndicator_->setFrame({ 270, 35, 20, 20 });
    root->addSubview(waitIndicator_);

    auto logo = std::make_shared<ui::ImageView>(ui::Image::imageNamed(logoFor(type_)));
    logo->setFrame({ 20, 28, 30, 30 });
    root->addSubview(logo);

    auto service = std::make_shared<ui::Label>(ui::Rect { 60, 30, 280, 25 });
    service->setText(typeName_);
    service->setFont(gfx::Font::systemFont(kServiceFontSize));
    service->setBackgroundColor(ui::Color::clear());
    root->addSubview(service);

    usernameTextField_ = std::make_shared<ui::TextField>(ui::Rect { 20, 60, W, 30 });
    usernameTextField_->setPlaceholder("username");
    usernameTextField_->setBorderStyle(ui::TextBorderStyle::roundedRect);
    usernameTextField_->setAutocapitalizationType(ui::TextAutocapitalizationType::none);
    // googleDocsAccountVerifyCompleteValidError writes this key after a successful check, so the
    // name of the last good sign-in is filled in again.
    std::string stored = foundation::UserDefaults::standardUserDefaults().stringForKey(typeName_);
    if (!stored.empty())
        usernameTextField_->setText(stored);
    root->addSubview(usernameTextField_);

    passwordTextField_ = std::make_shared<ui::TextField>(ui::Rect { 20, 100, W, 30 });
    passwordTextField_->setPlaceholder("password");
    passwordTextField_->setBorderStyle(ui::TextBorderStyle::roundedRect);
    passwordTextField_->setSecureTextEntry(true);
    root->addSubview(passwordTextField_);

    errorMessageTextView_ = std::make_shared<ui::Label>(ui::Rect { 20, 140, W, 25 });
    errorMessageTextView_->setFont(gfx::Font::systemFont(kServiceFontSize));
    errorMessageTextView_->setTextColor(kErrorColor);
    errorMessageTextView_->setBackgroundColor(ui::Color::clear());
    root->addSubview(errorMessageTextView_);

    submitButton_ = ui::Button::buttonWithType(ui::ButtonType::roundedRect);
    // With x at W - 80 and a width of 100, the right edge falls at W + 20, level with the fields:
    // on a phone the button spans 120 to 220.
    submitButton_->setFrame({ W - 80, 140, 100, 30 });
    submitButton_->setTitle(ui_string_or(kLoginString, kLogin));
    submitButton_->addTarget(this, action(&LoginViewController::submit), ui::ControlEventTouchDown);
    root->addSubview(submitButton_);
}

// The handler holds the screen weakly, because a strong reference would form a cycle through the
// screen's own buttons. Locking it also keeps the screen alive while the method runs. The cast is
// needed since weak_from_this() yields the base class.
ui::Control::Action LoginViewController::action(void (LoginViewController::*method)())
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    return [weak, method](ui::Control&, const ui::Event*) {
        if (auto self = std::static_pointer_cast<LoginViewController>(weak.lock()))
            (self.get()->*method)();
    };
}

// The screen is not on a navigation stack yet, so nothing can be pushed here. One of two flags is
// left for viewWillAppear: goToBoxNet_ opens the browser for a saved account, goToBoxNetLogin_
// starts the web sign-in.
void LoginViewController::setUpBox()
{
    if (BoxAccount::shared().isLoggedIn()) {
        goToBoxNet_ = 1;
        showLogout();
        return;
    }
    goToBoxNetLogin_ = 1;
    // Added last, so it lies over the form's fields; the flexible height lets it follow the view
    // when that is resized.
    webView_ = std::make_shared<net::WebView>(
        ui::Rect { 0, 0, static_cast<float>(initial_split_position), view()->bounds().size.height });
    webView_->setContentMode(ui::ContentMode::scaleToFill);
    webView_->setScalesPageToFit(true);
    webView_->setClipsToBounds(true);
    webView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleHeight);
    view()->addSubview(webView_);
}

void LoginViewController::setUpDropbox()
{
    submitButton_->setFrame({ 60, 60, 120, 30 });
    // Dropbox signs in on its own page, so the fields are disabled as well as made transparent,
    // and the button moves up into their place.
    for (auto* field : { usernameTextField_.get(), passwordTextField_.get() }) {
        field->setEnabled(false);
        field->setAlpha(0);
    }
    const std::string key = CloudSettings::dropboxAppKey();
    const std::string secret = CloudSettings::dropboxAppSecret();
    const std::string root = CloudSettings::dropboxRoot();
    configurationProblem_ = dropbox_configuration_problem(key, secret, root, bundle_first_url_scheme());
    // The session is made all the same: the alert says what to fix.
    session_ = std::make_shared<DropboxSession>(key, secret, root);
    session_->setDelegate(this);
    DropboxSession::setSharedSession(session_);
    session_->setNetworkRequestDelegate(this);
    if (configurationProblem_)
        showConfigurationProblem();
    // Set whether or not the account is linked; viewWillAppear then chooses between opening the
    // browser and starting the link.
    goToDropBox_ = 1;
    if (session_->isLinked())
        showLogout();
}

// Needs configurationProblem_ to hold a value, which both callers have checked. The alert has no
// delegate, so pressing OK only closes it.
void LoginViewController::showConfigurationProblem()
{
    alert_ = std::make_shared<ui::AlertView>(kDropboxConfigurationAlertTitle, *configurationProblem_, nullptr, "OK");
    alert_->show();
}

void LoginViewController::linkDropbox()
{
    if (!configurationProblem_) {
        session_->linkFromController(*this);
        return;
    }
    // The service's page could not sign in, and over the alert it would hide what to fix.
    if (!alert_ || !alert_->isVisible())
        showConfigurationProblem();
}

// Changes what submit() does as well as the title. Nothing sets the flag back, because signing out
// closes the screen.
void LoginViewController::showLogout()
{
    showsLogout_ = true;
    submitButton_->setTitle(ui_string_or(kLogoutString, kLogout));
}

void LoginViewController::viewDidLoad()
{
    // Hiding must be switched on before the stop for the indicator to disappear; it then stays
    // hidden until setIsWaiting(true).
    waitIndicator_->setHidesWhenStopped(true);
    waitIndicator_->stopAnimating();
    usernameTextField_->setDelegate(this);
    passwordTextField_->setDelegate(this);
    usernameTextField_->becomeFirstResponder();
}

// Runs again whenever the user comes back from a pushed browser. Each flag is therefore cleared
// before it is acted on; otherwise going back would push the browser or start the sign-in once
// more.
void LoginViewController::viewWillAppear(bool)
{
    if (type_ == googleDocs && googledocs_)
        googledocs_->setOwner(this);
    if (goToBoxNetLogin_) {
        goToBoxNetLogin_ = 0;
        // The worker holds the screen until it has started the sign-in.
        auto self = std::static_pointer_cast<LoginViewController>(shared_from_this());
        if (!loginBuilder_)
            loginBuilder_ = std::make_shared<BoxWebLogin>(webView_, this);
        // The lambda is mutable so that it can move self into the posted block. With a copy, the
        // thread could drop the last reference and run the destructor, which touches controls, off
        // the main thread.
        std::thread([self]() mutable {
            self->doLoginAction();
            // The screen is let go on the thread that owns it.
            foundation::RunLoop::main().post([self = std::move(self)] {});
        }).detach();
    }
    if (goToBoxNet_) {
        goToBoxNet_ = 0;
        pushBoxRoot();
    }
    if (goToDropBox_) {
        goToDropBox_ = 0;
        if (session_->isLinked()) {
            navigationController()->pushViewController(RootViewController2::initWithPath("/"), false);
        } else {
            // Once the screen is on the window: the sign-in page is presented over it.
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            // The weak reference makes the block do nothing if the screen is closed before the run
            // loop reaches it.
            foundation::RunLoop::main().post([weak] {
                if (auto self = std::static_pointer_cast<LoginViewController>(weak.lock()))
                    self->linkDropbox();
            });
        }
    }
}

void LoginViewController::doLoginAction()
{
    // The object was made on the main thread; its start moves its work there too.
    loginBuilder_->startLoginProcess();
}

// Used both for an account already signed in and after boxLoginCompleted. The screen must be on a
// navigation stack, since the controller is used without a check.
void LoginViewController::pushBoxRoot()
{
    auto browser = BoxFolderChooserTableViewController::initWithStyle(ui::TableViewStyle::plain);
    browser->setFilePathSelectorDelegate(shared_from_this());
    navigationController()->pushViewController(browser, true);
}

bool LoginViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return orientation == ui::InterfaceOrientation::portrait
        || orientation == ui::InterfaceOrientation::portraitUpsideDown;
}

// Signing out comes first, then Dropbox, which needs no typed credentials. The other services need
// both fields filled; an empty one ends the call with no message.
void LoginViewController::submit()
{
    errorMessageTextView_->setText("");
    if (showsLogout_) {
        if (type_ == dropbox) {
            session_->unlinkAll();
            setIsWaiting(false);
        } else if (type_ == box) {
            BoxAccount::shared().signOut();
            foundation::NSLog("Cleared saved folder");
        }
        dismiss();
        return;
    }
    if (type_ == dropbox) {
        linkDropbox();
        return;
    }
    username_ = usernameTextField_->text();
    if (username_.empty())
        return;
    password_ = passwordTextField_->text();
    if (password_.empty())
        return;
    fourshared_login_pending = true;
    if (type_ == googleDocs) {
        login();
    } else if (type_ == fourShared) {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // Assigning a new object destroys the one from an earlier attempt. The callback holds the
        // screen weakly, so an answer that comes after closing is dropped.
        fourSharedLogin_
            = std::make_unique<FourSharedLogin>(username_, password_, [weak](const FourSharedLogin::Result& result) {
                  if (auto self = std::static_pointer_cast<LoginViewController>(weak.lock()))
                      self->fourSharedLoggedIn(result);
              });
    } else {
        return;
    }
    // Reached only for Google Docs and 4shared, whose result handlers turn the waiting state off
    // again.
    setIsWaiting(true);
}

void LoginViewController::fourSharedLoggedIn(const FourSharedLogin::Result& result)
{
    setIsWaiting(false);
    if (result.kind != FourSharedLogin::Result::Kind::loggedIn) {
        errorMessageTextView_->setText(kLoginError);
        return;
    }
    // Passes on the name and password captured by submit(), not what the fields hold now, as the
    // user may have typed since.
    navigationController()->pushViewController(
        FilesViewController::initWithFileWithUserWithPass(result.root, username_, password_), true);
}

// Return in the username field moves on to the password; in the password field it puts the
// keyboard away and submits.
bool LoginViewController::textFieldShouldReturn(ui::TextField& field)
{
    if (&field == usernameTextField_.get()) {
        passwordTextField_->becomeFirstResponder();
    } else {
        field.resignFirstResponder();
        submit();
    }
    return false;
}

void LoginViewController::setIsWaiting(bool waiting)
{
    if (waiting)
        waitIndicator_->startAnimating();
    else
        waitIndicator_->stopAnimating();
    submitButton_->setEnabled(!waiting);
}

// The first attempt creates the helper and later ones reuse it, so the new credentials have to be
// set on it before the check.
void LoginViewController::login()
{
    if (!googledocs_)
        googledocs_ = std::make_shared<GoogleDocs>(username_, password_, this);
    else {
        googledocs_->setUsername(username_);
        googledocs_->setPassword(password_);
    }
    googledocs_->verifyAccountUsernamePassword(username_, password_);
}

void LoginViewController::googleDocsAccountVerifyCompleteValidError(
    GoogleDocs&, bool, const std::optional<foundation::URLError>& error)
{
    setIsWaiting(false);
    // A missing error means the account was accepted. With an error the screen stays, and the user
    // can correct the fields and submit again.
    if (error) {
        foundation::NSLog("AccountVerify: %s", error->description.c_str());
        // "Login Error" says the service refused the account; a service never reached did not.
        if (is_connection_failure(*error))
            alert_ = show_sign_in_failure(*error);
        else
            errorMessageTextView_->setText(kLoginError);
        return;
    }
    // Saved only after success, so a mistyped name is not offered next time.
    foundation::UserDefaults::standardUserDefaults().setString(typeName_, usernameTextField_->text());
    navigationController()->pushViewController(DocsViewController::initWithFile2WithDoc("", googledocs_), false);
}

void LoginViewController::goDropBox()
{
    // Done before the push, so that coming back from the browser shows the button as a sign-out.
    showLogout();
    if (auto* navigation = navigationController())
        navigation->pushViewController(RootViewController2::initWithPath("/"), false);
}

void LoginViewController::sessionDidReceiveAuthorizationFailure(DropboxSession&, const std::string&)
{
    alert_ = std::make_shared<ui::AlertView>(
        "Dropbox Session Ended", "Do you want to relink?", this, "Cancel", std::vector<std::string> { "Relink" });
    // The tag lets alertViewClickedButtonAtIndex tell this question from other alerts kept in
    // alert_.
    alert_->setTag(kRelinkAlertTag);
    alert_->show();
}

void LoginViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Index 0 is Cancel and 1 is Relink, the first of the other titles.
    if (alert.tag() == kRelinkAlertTag && index == 1 && session_)
        linkDropbox();
}

void LoginViewController::networkRequestStarted()
{
    // Only the first of several overlapping requests turns the indicator on: two starts take the
    // count 0, 1, 2, and two stops take it 2, 1, 0, switching off at 0.
    if (dropbox_request_count++ == 0)
        if (auto* application = ui::Application::sharedApplication())
            application->setNetworkActivityIndicatorVisible(true);
}

void LoginViewController::networkRequestStopped()
{
    // The check for a positive count ignores an extra stop. At -1 the next start would not find 0
    // and would leave the indicator off.
    if (dropbox_request_count > 0 && --dropbox_request_count == 0)
        if (auto* application = ui::Application::sharedApplication())
            application->setNetworkActivityIndicatorVisible(false);
}

void LoginViewController::boxLoginCompleted(CloudTokens tokens)
{
    // A false result is only logged, and the browser opens either way.
    if (!BoxAccount::shared().signIn(std::move(tokens)))
        foundation::NSLog("The Box sign-in holds for this run only");
    pushBoxRoot();
}

void LoginViewController::dismiss()
{
    // The back button that called us belongs to this screen: it lives until the tap is over.
    auto self = shared_from_this();
    foundation::RunLoop::main().post([self] {});
    // A newer screen may have taken this place already, and its entry must stay.
    if (current_login_screen.lock() == self)
        current_login_screen.reset();
    ui::NavigationController* navigation = navigationController();
    if (navigation) {
        // Leaving its parent may drop the stack's last reference while it is still in use, so this
        // one is held until a later run loop turn.
        auto holder = navigation->shared_from_this();
        foundation::RunLoop::main().post([holder] {});
        navigation->popToRootViewControllerAnimated(true);
        navigation->view()->removeFromSuperview();
        navigation->removeFromParentViewController();
    }
    // Runs even without a navigation stack, and last, when the stack's view has been removed.
    if (leaveHandler_)
        leaveHandler_();
}
