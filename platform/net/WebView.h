#pragma once
// A web view on the web engine: pages run their scripts and styles and are drawn offscreen by
// the engine into this view's layer, where the window redraws only what changed. Taps, drags
// (which scroll the page), the wheel and typing go to the page; copy, cut and paste go through
// the desktop's clipboard. The page has the keyboard focus while the view is the first
// responder and its window has the window system's focus. It asks its delegate before
// every navigation (typed or loaded by code, a tapped link, a form, back or forward, reload, a
// server redirect) and tells it when a load starts, finishes or fails.
//
// Every load that the delegate was told had started ends in exactly one finish or one failure;
// a load replaced by another, or stopped, fails with URLErrorCancelled. The engine's processes
// run while any web view lives. Main thread only.

#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/net/WebPageReader.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

class WebView;

enum class WebViewNavigationType { linkClicked, formSubmitted, backForward, reload, formResubmitted, other };

// The domain of the failures that are the view's own rather than the transfer's.
inline constexpr const char* WebKitErrorDomain = "WebKitErrorDomain";
enum WebKitErrorCode {
    // A document the view cannot show (a movie, an archive), or a navigation the delegate refused
    // while it was under way (a redirect).
    WebKitErrorFrameLoadInterruptedByPolicyChange = 102,
    // A page from the network may not open a local file.
    WebKitErrorCannotShowURL = 101,
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked for every navigation: typed or loaded by code (other), a tapped link, a form, back
    // or forward, reload, and a redirect of a load under way (other). False: nothing loads.
    virtual bool webViewShouldStartLoadWithRequest(WebView&, const foundation::URLRequest&, WebViewNavigationType)
    {
        return true;
    }
    // A response the view cannot show (a file to save, or one the server sends as an attachment)
    // with the file name its server suggests (else the URL's last component). The view saves
    // nothing itself: the delegate may hand the request to a downloader. Its load then fails
    // with WebKitErrorFrameLoadInterruptedByPolicyChange.
    virtual void webViewDidReceiveDownload(WebView&, const foundation::URLRequest&, const std::string& /*filename*/) { }
    virtual void webViewDidStartLoad(WebView&) { }
    virtual void webViewDidFinishLoad(WebView&) { }
    virtual void webViewDidFailLoadWithError(WebView&, const foundation::URLError&) { }
};

class WebView : public ui::View {
public:
    explicit WebView(ui::Rect frame = {});
    ~WebView() override;

    WebViewDelegate* delegate() const { return delegate_; }
    void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }

    // An address that does not form a URL loads nothing and tells nobody.
    void loadRequest(const foundation::URLRequest& request);
    // Shows `html` as if it had come from `baseURL` (links and images resolve against it).
    void loadHTMLStringBaseURL(const std::string& html, const std::string& baseURL);
    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    // From a load asked for (or started by the page) until its finish, with the page read, or
    // its failure is reported; false again at once when the delegate refuses it.
    bool isLoading() const { return requested_ || loading_; }

    // The request of the page on display (its URL after redirects); empty before the first page.
    const foundation::URLRequest& request() const { return request_; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    // Pages are laid out to the view's width; the flag is kept for callers that ask.
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    // Off: the page's own scripts never run (documents from outside); the view still reads it.
    void setPageScriptsEnabled(bool enabled);

    // What the page showed when its load finished, for callers and tests: its title, its text
    // (one line per line of the rendered text, blanks collapsed) and its links in document order.
    const std::string& pageTitle() const { return page_.title; }
    const std::string& pageText() const { return page_.text; }
    // Rectangles in the view's bounds space, as the page was scrolled then.
    using Link = WebPageContent::Link;
    const std::vector<Link>& links() const { return page_.links; }
    // The absolute URL of the link under `point` (the view's bounds space), if any.
    std::optional<std::string> linkAtPoint(ui::Point point) const;
    // Taps the link under `point`; false (and no tap) when there is none.
    bool followLinkAtPoint(ui::Point point);
    // Runs `script` (an expression) in a world of its own beside the page's and hands its value
    // as a string to `done` on the main thread; nothing when it threw or the view went away.
    void evaluateJavaScript(const std::string& script, std::function<void(std::optional<std::string>)> done);
    // How many frames the engine has drawn into the view.
    std::uint64_t framesDrawn() const;

    void setFrame(ui::Rect frame) override;
    void drawRect(gfx::Context& context, ui::Rect rect) override;
    void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::Touches& touches, const ui::Event& event) override;
    bool scrollWheel(float dx, float dy) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void deleteForward() override;
    void insertNewline() override;
    void insertTab(bool backward) override;
    void moveCaret(CaretMotion motion, bool extendSelection) override;
    void selectAll() override;
    void copy() override;
    void cut() override;
    void paste() override;

    // The largest document handed in as a string.
    static constexpr std::size_t kMaxPageBytes = 8 * 1024 * 1024;

    struct Engine;

private:
    friend struct Engine;
    void loadStarted();
    void loadFailed(const foundation::URLError& error);
    void pageRead(WebPageContent page);
    void frameArrived(std::optional<ui::Rect> damage);

    WebViewDelegate* delegate_ = nullptr;
    foundation::URLRequest request_;
    bool scalesPageToFit_ = false;
    // A load asked for by code that the engine has not started yet.
    bool requested_ = false;
    bool loading_ = false;
    WebPageContent page_;
    std::unique_ptr<Engine> engine_;
};

} // namespace net
