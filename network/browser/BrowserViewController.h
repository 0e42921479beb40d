#pragma once
// The in-app web browser: a web view under an address bar, with back, forward, bookmark and
// close buttons below. A link the player takes is not loaded: the browser asks whether to play
// it and hands it to the player over itself. A file the web view cannot show is downloaded into
// Downloads by the resumable downloader, behind its progress alert. Main thread only.

#include "network/cloud/DownloadProgressBar.h"
#include "platform/net/WebView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

// The user default that holds the start page's address; unset, the browser opens empty.
inline constexpr const char* kBrowserStartPage = "BrowserStartPage";

class BrowserViewController : public ui::ViewController,
                              public ui::TextFieldDelegate,
                              public net::WebViewDelegate,
                              public ui::AlertViewDelegate,
                              public DownloadProgressBarDelegate {
public:
    static constexpr float kBarHeight = 48;
    // The web view leaves this much of the screen's height to the two bars and the status bar.
    static constexpr float kChromeHeight = 116;
    static constexpr float kBottomBarInset = 68;
    static constexpr float kFixedSpaceWidth = 10;
    static constexpr int kReloadTag = 1;
    static constexpr int kStopTag = 0;
    static constexpr int kPlayAlertTag = 2;
    static constexpr int kPlayButtonIndex = 1;
    static constexpr const char* kReloadImage = "AddressViewReload.png";
    static constexpr const char* kStopImage = "AddressViewStop.png";

    // Made with its view, ready to present.
    static std::shared_ptr<BrowserViewController> create();
    ~BrowserViewController() override;

    void openURL(const std::string& url);
    void backClicked();
    void nextClicked();
    void reloadButtonPressed();
    void AddBookmark();
    void showBookmarks();
    void closeBrowser();
    void openSaveAsViewWithURL(const std::string& url);

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    // Places the bars, the web view and the address bar's parts for `orientation`.
    void layoutForOrientation(ui::InterfaceOrientation orientation);
    // The device turned: lays the screen out again when it accepts the new orientation.
    void deviceOrientationChanged(ui::InterfaceOrientation orientation);
    ui::InterfaceOrientation laidOutOrientation() const { return laidOut_; }

    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool webViewShouldStartLoadWithRequest(
        net::WebView& view, const foundation::URLRequest& request, net::WebViewNavigationType type) override;
    void webViewDidReceiveDownload(
        net::WebView& view, const foundation::URLRequest& request, const std::string& filename) override;
    void webViewDidStartLoad(net::WebView& view) override;
    void webViewDidFinishLoad(net::WebView& view) override;
    void webViewDidFailLoadWithError(net::WebView& view, const foundation::URLError& error) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void downloadCompleteWithPath(DownloadProgressBar& download, const std::string& path) override;
    void downloadCompleteWithData(DownloadProgressBar&, const foundation::Data&) override { }
    void downloadFailedWithError(DownloadProgressBar& download, const foundation::URLError& error) override;

    net::WebView* browserWebView() const { return browserWebView_.get(); }
    ui::Toolbar* topToolbar() const { return topToolbar_.get(); }
    ui::Toolbar* bottomToolbar() const { return bottomToolbar_.get(); }
    ui::TextField* urlBar() const { return urlBar_.get(); }
    ui::ActivityIndicatorView* act() const { return act_.get(); }
    ui::Button* reloadButton() const { return reloadButton_.get(); }
    ui::BarButtonItem* backButton() const { return backButton_.get(); }
    ui::BarButtonItem* forwardButton() const { return forwardButton_.get(); }
    ui::BarButtonItem* addButton() const { return addButton_.get(); }
    ui::BarButtonItem* bookmarkButton() const { return bookmarkButton_.get(); }
    ui::BarButtonItem* closeButton() const { return closeButton_.get(); }
    const std::string& urlString() const { return urlString_; }
    const std::string& currentURL() const { return currentURL_; }
    // The play question while it shows.
    ui::AlertView* playAlert() const { return playAlert_.get(); }
    // The file download under way, if any, and the alert that told how the last one ended.
    DownloadProgressBar* download() const { return download_.get(); }
    ui::AlertView* downloadResultAlert() const { return downloadResult_.get(); }

    // The address typed, as the browser loads it: "http://" is put in front of an address
    // without a scheme the browser knows.
    static std::string addressToLoad(const std::string& typed);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    BrowserViewController() = default;
    void setReloadState(bool reload);
    void showDownloadResult(const std::string& message);

    std::shared_ptr<net::WebView> browserWebView_;
    std::shared_ptr<ui::Toolbar> topToolbar_, bottomToolbar_;
    std::shared_ptr<ui::TextField> urlBar_;
    std::shared_ptr<ui::ActivityIndicatorView> act_;
    std::shared_ptr<ui::Button> reloadButton_;
    std::shared_ptr<ui::BarButtonItem> backButton_, forwardButton_, addButton_, bookmarkButton_, closeButton_;
    std::shared_ptr<ui::AlertView> playAlert_;
    std::shared_ptr<DownloadProgressBar> download_;
    std::shared_ptr<ui::AlertView> downloadResult_;
    std::string urlString_;
    std::string currentURL_;
    ui::InterfaceOrientation laidOut_ = ui::InterfaceOrientation::landscapeLeft;
};

// The launcher of the detail screen and the master pane: presents a new browser over `from`.
std::shared_ptr<BrowserViewController> show_web_browser(ui::ViewController& from);
