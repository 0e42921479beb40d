#include "network/cloud/OAuthWebPage.h"

#include "network/cloud/SignInFailure.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"

OAuthWebPage::OAuthWebPage(
    std::shared_ptr<net::WebView> webView, IsRedirect isRedirect, OnRedirect onRedirect, OnFailure onFailure)
    : webView_(std::move(webView))
    , isRedirect_(std::move(isRedirect))
    , onRedirect_(std::move(onRedirect))
    , onFailure_(std::move(onFailure))
{
    webView_->setDelegate(this);
}

OAuthWebPage::~OAuthWebPage()
{
    if (webView_->delegate() == this)
        webView_->setDelegate(nullptr);
}

void OAuthWebPage::load(const std::string& authorizationURL)
{
    webView_->loadRequest(foundation::URLRequest(authorizationURL));
}

bool OAuthWebPage::webViewShouldStartLoadWithRequest(
    net::WebView&, const foundation::URLRequest& request, net::WebViewNavigationType)
{
    const std::string& url = request.URL();
    if (isRedirect_(url)) {
        // Handled once the web view's own call has returned: the handler may take the view away.
        foundation::RunLoop::main().post([onRedirect = onRedirect_, url] { onRedirect(url); });
        return false;
    }
    const std::string scheme = foundation::asciiLowercase(url.substr(0, url.find(':')));
    if (scheme != "https" && scheme != "http") {
        foundation::NSLog("OAuthWebPage: not loading %s", foundation::loggableURL(url).c_str());
        return false;
    }
    return true;
}

void OAuthWebPage::webViewDidFailLoadWithError(net::WebView&, const foundation::URLError& error)
{
    foundation::NSLog("OAuthWebPage: the sign-in page did not load: %s", error.description.c_str());
    // A redirect caught or a page not allowed is called off by the page itself: not a failure.
    if (!is_connection_failure(error))
        return;
    // Handled once the web view's own call has returned: the handler may take the view away.
    foundation::RunLoop::main().post([onFailure = onFailure_, error] { onFailure(error); });
}
