#pragma once
// A service's sign-in page in a web view, and the catch of the redirect that ends it: the
// redirect never loads; it goes to `onRedirect`. Pages other than http(s) ones are not loaded.
// A page that cannot be had (no network, no answer) goes to `onFailure`, which may take the
// view away.

#include "platform/net/WebView.h"

#include <functional>
#include <memory>
#include <string>

class OAuthWebPage : public net::WebViewDelegate {
public:
    using IsRedirect = std::function<bool(const std::string& url)>;
    using OnRedirect = std::function<void(const std::string& url)>;
    using OnFailure = std::function<void(const foundation::URLError& error)>;

    // Becomes the web view's delegate until it goes away.
    OAuthWebPage(
        std::shared_ptr<net::WebView> webView, IsRedirect isRedirect, OnRedirect onRedirect, OnFailure onFailure);
    ~OAuthWebPage() override;

    void load(const std::string& authorizationURL);
    net::WebView* webView() const { return webView_.get(); }

    bool webViewShouldStartLoadWithRequest(
        net::WebView&, const foundation::URLRequest& request, net::WebViewNavigationType) override;
    void webViewDidFailLoadWithError(net::WebView&, const foundation::URLError& error) override;

private:
    std::shared_ptr<net::WebView> webView_;
    IsRedirect isRedirect_;
    OnRedirect onRedirect_;
    OnFailure onFailure_;
};
