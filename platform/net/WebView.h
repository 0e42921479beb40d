#pragma once
// A simple web view: loads an HTML page over http or https (or from a local file or a string
// given by code), shows its text, links and images reflowed to the view's width, and follows a
// tapped link. It keeps a back / forward history and asks its delegate before every load. It
// has no script engine: script elements, event attributes and "javascript:" links never run.
//
// Every load that the delegate was told had started ends in exactly one finish or one failure;
// a load replaced by another, or stopped, fails with URLErrorCancelled. A page that fails
// leaves the page on display as it was. Main thread only.

#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class TapGestureRecognizer;
}

namespace net {

class WebView;

enum class WebViewNavigationType { linkClicked, formSubmitted, backForward, reload, formResubmitted, other };

// The domain of the failures that are the view's own rather than the transfer's.
inline constexpr const char* WebKitErrorDomain = "WebKitErrorDomain";
enum WebKitErrorCode {
    // A document the view cannot show (a movie, an archive), or a redirect the delegate refused.
    WebKitErrorFrameLoadInterruptedByPolicyChange = 102,
    // A page or image larger than the view takes.
    WebKitErrorResourceTooLarge = 103,
    // A page from the network may not open a local file.
    WebKitErrorCannotShowURL = 101,
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked for every page load: typed or loaded by code (other), a tapped link, back or
    // forward, reload, and a redirect of a load under way (other). False: nothing loads.
    virtual bool webViewShouldStartLoadWithRequest(WebView&, const foundation::URLRequest&, WebViewNavigationType)
    {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) { }
    virtual void webViewDidFinishLoad(WebView&) { }
    virtual void webViewDidFailLoadWithError(WebView&, const foundation::URLError&) { }
};

class WebView : public ui::ScrollView {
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
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < static_cast<long>(history_.size()); }
    bool isLoading() const;

    // The request of the page on display (its URL after redirects); empty before the first page.
    const foundation::URLRequest& request() const { return request_; }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    // Pages are always laid out to the view's width; the flag is kept for callers that ask.
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

    // What the page shows, for callers and tests: its title, its text (words joined by single
    // spaces, one line per line of the layout) and its links in document order.
    const std::string& pageTitle() const;
    std::string pageText() const;
    struct Link {
        std::string URL; // absolute
        std::string text;
        std::vector<ui::Rect> rects; // in content coordinates
    };
    std::vector<Link> links() const;
    // The absolute URL of the link under `point` (the view's bounds space), if any.
    std::optional<std::string> linkAtPoint(ui::Point point) const;
    // Follows the link under `point` as a tap does; false when there is none.
    bool followLinkAtPoint(ui::Point point);

    void layoutSubviews() override;

    // Limits on what one page may bring in.
    static constexpr std::size_t kMaxPageBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxImageBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxImagesPerPage = 64;
    // Decoded pictures larger than this on either side are not shown.
    static constexpr int kMaxImageSide = 4096;
    // Image transfers running at once.
    static constexpr std::size_t kMaxImageLoads = 4;
    static constexpr float kMargin = 8;
    static constexpr float kBodyFontSize = 16;

    struct Page;
    struct Load;

protected:
    void didScroll() override;

private:
    friend struct Load;
    friend class DocumentView;
    void startLoad(foundation::URLRequest request, WebViewNavigationType type, long historyTarget,
        std::optional<std::string> html = std::nullopt);
    void finishDocument(Load& load, const std::string& finalURL, const std::string& body);
    void failLoad(const foundation::URLError& error);
    void commit(std::shared_ptr<Page> page, long historyTarget, std::optional<std::string> html);
    void startImageLoads();
    void startWaitingImages();
    void imageLoaded(std::size_t index, std::shared_ptr<gfx::Image> image);
    void completeIfDone();
    void relayout();
    void handleTap();

    WebViewDelegate* delegate_ = nullptr;
    foundation::URLRequest request_;
    bool scalesPageToFit_ = false;
    std::shared_ptr<Page> page_;
    std::unique_ptr<Load> load_;
    // Image transfers of the page on display; the page load finishes when they are done.
    struct ImageLoads;
    std::unique_ptr<ImageLoads> images_;
    bool loadReported_ = false;
    // A page given as a string keeps its text, so going back shows it again.
    struct HistoryItem {
        std::string URL;
        std::optional<std::string> html;
    };
    std::vector<HistoryItem> history_;
    long historyIndex_ = -1;
    float laidOutWidth_ = -1;
    std::shared_ptr<ui::View> documentView_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    // Work posted for a later turn of the loop runs only while this lives.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// Whether `url` has the form scheme ":" rest, with no space or control character.
bool isWellFormedURL(const std::string& url);
// `reference` resolved against `base`; empty when it cannot be.
std::string resolveURL(const std::string& reference, const std::string& base);

} // namespace net
