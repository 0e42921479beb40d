#pragma once
// The Dropbox authorization page, presented modally while the user signs in. Its redirect
// goes to the application's URL entry, as a redirect from outside would; Cancel closes it. A
// page that cannot be had is not left blank: an alert says why, and closing it closes the page.

#include "network/cloud/OAuthWebPage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class DropboxLinkViewController : public ui::ViewController, public ui::AlertViewDelegate {
public:
    DropboxLinkViewController(std::string authorizationURL, std::string redirectScheme);
    ~DropboxLinkViewController() override;

    net::WebView* webView() const { return webView_.get(); }
    void cancel();

    void alertViewDidDismissWithButtonIndex(ui::AlertView&, int) override { cancel(); }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::string authorizationURL_;
    std::string redirectScheme_;
    std::shared_ptr<net::WebView> webView_;
    std::unique_ptr<OAuthWebPage> page_;
    // The alert of a page that did not load: it closes the page as it goes.
    std::shared_ptr<ui::AlertView> failureAlert_;
};
