/*
 * Shows the authorization page in a web view and routes what comes of it: a redirect goes to the
 * application delegate, a load failure to an alert, and both the alert's dismissal and the Cancel
 * button to cancel, which has the presenter dismiss the screen. loadView makes the web view that
 * viewDidLoad then hands to the OAuthWebPage, so the page is built only once the view exists.
 */
#include "network/cloud/dropbox/DropboxLinkViewController.h"

#include "network/cloud/SignInFailure.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"

#include <strings.h>

namespace {
constexpr const char* kTitle = "Dropbox";
constexpr const char* kCancel = "Cancel";
} // namespace

// The colon ends the scheme for the prefix test in viewDidLoad: db-abc: does not match an address
// that begins with db-abcd:.
DropboxLinkViewController::DropboxLinkViewController(std::string authorizationURL, std::string redirectScheme)
    : authorizationURL_(std::move(authorizationURL))
    , redirectScheme_(std::move(redirectScheme) + ":")
{
    setTitle(kTitle);
}

DropboxLinkViewController::~DropboxLinkViewController()
{
    // The alert refers to this object by a plain pointer and may still be on screen, so the link
    // is cut here.
    if (failureAlert_)
        failureAlert_->setDelegate(nullptr);
}

void DropboxLinkViewController::loadView()
{
    webView_ = std::make_shared<net::WebView>();
    webView_->setScalesPageToFit(true);
    setView(webView_);
}

void DropboxLinkViewController::viewDidLoad()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withTitle(kCancel, ui::BarButtonItemStyle::bordered, [weak](ui::BarButtonItem&) {
            if (auto self = std::static_pointer_cast<DropboxLinkViewController>(weak.lock()))
                self->cancel();
        }));
    // Copied, so the test does not need this object. URL schemes ignore case, hence strncasecmp
    // over just the scheme's length.
    std::string scheme = redirectScheme_;
    page_ = std::make_unique<OAuthWebPage>(
        webView_,
        [scheme](const std::string& url) { return strncasecmp(url.c_str(), scheme.c_str(), scheme.size()) == 0; },
        [](const std::string& url) {
            // The application's URL entry, as for a redirect from outside.
            auto* application = ui::Application::sharedApplication();
            if (application && application->delegate())
                application->delegate()->applicationHandleOpenURL(*application, url);
        },
        [weak](const foundation::URLError& error) {
            if (auto self = std::static_pointer_cast<DropboxLinkViewController>(weak.lock()))
                self->failureAlert_ = show_sign_in_failure(error, self.get());
        });
    page_->load(authorizationURL_);
}

void DropboxLinkViewController::cancel()
{
    if (auto* presenter = presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}
