/*
 * Runs a small web browser: an address field and a reload or stop button above the page,
 * navigation and bookmark buttons below it. Addresses typed, picked from the bookmarks or read
 * from the start page setting go through openURL to the web view, whose delegate calls then drive
 * the address text, the spinner and the button state. A playable link is kept from loading and
 * offered in an alert, and its URL waits in urlString_ for the answer. A file download runs one at
 * a time in download_, which its completion, failure or cancellation clears. Positions are
 * computed in layoutForOrientation, so viewDidLoad creates the controls without frames.
 */
#include "network/browser/BrowserViewController.h"

#include "network/browser/BookmarksViewController.h"
#include "network/browser/LinkPlayer.h"
#include "network/browser/NewPlaylistItem.h"
#include "network/cloud/CloudBrowser.h"
#include "network/cloud/CloudDownloads.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppGlobals.h"
#include "shell/ProgressAlert.h"
#include "shell/UIStrings.h"
#include "shell/app.h"

namespace {

// The search in addressToLoad is case-sensitive, which is why each scheme is listed in lower and
// upper case.
constexpr const char* kKnownSchemes[] = { "http://", "HTTP://", "HTTPS://", "https://", "ftp://", "FTP://" };
constexpr float kAddressInset = 10;
constexpr float kAddressTop = 8;
constexpr float kAddressHeight = 30;
constexpr float kAddressHeightUpsideDown = 32;
constexpr float kIndicatorSize = 20;
constexpr float kIndicatorTop = 14;
constexpr float kReloadFromRight = 35;
constexpr float kActivityFromRight = 60;
constexpr float kAddressFontSize = 17;
constexpr const char* kOK = "OK";

// The portrait screen size that the layout table is written in.
ui::Size portraitScreen()
{
    // The globals count only when both are set. Otherwise the shorter side of the bounds becomes
    // the width, so 1024 by 768 and 768 by 1024 both give 768 by 1024.
    if (screen_width > 0 && screen_height > 0)
        return { static_cast<float>(screen_width), static_cast<float>(screen_height) };
    const ui::Rect bounds = ui::Screen::mainScreen().bounds();
    return { std::min(bounds.width(), bounds.height()), std::max(bounds.width(), bounds.height()) };
}

bool isPhone()
{
    return ui::currentIdiom() == ui::UserInterfaceIdiom::Phone;
}

void tintForPhone(ui::Toolbar& bar)
{
    if (isPhone() && app_delegate)
        bar.setTintColor(app_delegate->tintColor());
}

std::shared_ptr<ui::BarButtonItem> fixedSpace(float width)
{
    auto item = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::fixedSpace, {});
    item->setWidth(width);
    return item;
}

std::shared_ptr<ui::BarButtonItem> flexibleSpace()
{
    return ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::flexibleSpace, {});
}

} // namespace

std::shared_ptr<BrowserViewController> BrowserViewController::create()
{
    std::shared_ptr<BrowserViewController> browser(new BrowserViewController());
    // Asking for the view makes it load now, so the toolbars, the address field and the web view
    // exist before a caller uses the browser.
    browser->view();
    return browser;
}

// The notification centre, the web view and the alert were each given a pointer to this object,
// and the last two are shared objects that may outlive it, so the pointers are withdrawn here.
BrowserViewController::~BrowserViewController()
{
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (browserWebView_)
        browserWebView_->setDelegate(nullptr);
    if (playAlert_)
        playAlert_->setDelegate(nullptr);
}

std::string BrowserViewController::addressToLoad(const std::string& typed)
{
    for (const char* scheme : kKnownSchemes)
        if (typed.find(scheme) != std::string::npos)
            return typed;
    return "http://" + typed;
}

void BrowserViewController::loadView()
{
    // Width and height are swapped on purpose: the first frame is a landscape one, and
    // layoutForOrientation replaces it at the end of viewDidLoad.
    const ui::Size screen = portraitScreen();
    setView(std::make_shared<ui::View>(ui::Rect { 0, 0, screen.height, screen.width }));
}

void BrowserViewController::viewDidLoad()
{
    view()->setBackgroundColor(ui::Color::white());

    browserWebView_ = std::make_shared<net::WebView>();
    browserWebView_->setBackgroundColor(ui::Color::white());
    browserWebView_->setScalesPageToFit(true);
    browserWebView_->setClipsToBounds(true);
    browserWebView_->setDelegate(this);
    view()->addSubview(browserWebView_);

    topToolbar_ = std::make_shared<ui::Toolbar>();
    view()->addSubview(topToolbar_);

    urlBar_ = std::make_shared<ui::TextField>();
    urlBar_->setBorderStyle(ui::TextBorderStyle::roundedRect);
    urlBar_->setKeyboardType(ui::KeyboardType::url);
    urlBar_->setAutocapitalizationType(ui::TextAutocapitalizationType::none);
    urlBar_->setFont(gfx::Font::systemFont(kAddressFontSize));
    urlBar_->setTextColor(ui::Color::gray(0.5f));
    urlBar_->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
    urlBar_->setDelegate(this);
    topToolbar_->addSubview(urlBar_);

    act_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::gray);
    act_->setHidesWhenStopped(true);
    topToolbar_->addSubview(act_);

    reloadButton_ = ui::Button::buttonWithType(ui::ButtonType::custom);
    reloadButton_->addTarget(
        [this](ui::Control&, const ui::Event*) { reloadButtonPressed(); }, ui::ControlEventTouchUpInside);
    topToolbar_->addSubview(reloadButton_);
    // The button has no image or tag until this call, and reloadButtonPressed decides by the tag.
    setReloadState(true);

    auto plain = ui::BarButtonItemStyle::plain;
    backButton_ = ui::BarButtonItem::withImage(
        ui::Image::imageNamed("arrow_left_24.png"), plain, [this](ui::BarButtonItem&) { backClicked(); });
    forwardButton_ = ui::BarButtonItem::withImage(
        ui::Image::imageNamed("arrow_right_24.png"), plain, [this](ui::BarButtonItem&) { nextClicked(); });
    addButton_ = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::add, [this](ui::BarButtonItem&) { AddBookmark(); });
    bookmarkButton_ = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::bookmarks, [this](ui::BarButtonItem&) { showBookmarks(); });
    closeButton_ = ui::BarButtonItem::withTitle(
        uiStrings[34], ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { closeBrowser(); });
    bottomToolbar_ = std::make_shared<ui::Toolbar>();
    // The two flexible spaces share the free width, which puts back and forward at the left, add
    // and bookmarks in the middle and the close button at the right.
    bottomToolbar_->setItems({ backButton_, fixedSpace(kFixedSpaceWidth), forwardButton_, flexibleSpace(), addButton_,
        fixedSpace(kFixedSpaceWidth), bookmarkButton_, flexibleSpace(), closeButton_ });
    view()->addSubview(bottomToolbar_);

    tintForPhone(*topToolbar_);
    tintForPhone(*bottomToolbar_);

    // An empty setting leaves the page blank until an address is entered or a bookmark chosen.
    const std::string start = foundation::UserDefaults::standardUserDefaults().stringForKey(kBrowserStartPage);
    if (!start.empty())
        openURL(start);

    // The handler reads the status bar's orientation, not the device's, and captures this object,
    // so the destructor has to remove the observer.
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, ui::DeviceOrientationDidChangeNotification, [this](const foundation::Notification&) {
            if (auto* application = ui::Application::sharedApplication())
                deviceOrientationChanged(application->statusBarOrientation());
        });
    auto* application = ui::Application::sharedApplication();
    const auto current = application
        ? application->statusBarOrientation()
        : (isPhone() ? ui::InterfaceOrientation::portrait : ui::InterfaceOrientation::landscapeLeft);
    // Other devices than phones are laid out in landscape only, matching
    // shouldAutorotateToInterfaceOrientation: a tablet that reports portrait at this point still
    // gets the landscapeLeft layout.
    layoutForOrientation(!isPhone() && !ui::isLandscape(current) ? ui::InterfaceOrientation::landscapeLeft : current);
}

void BrowserViewController::deviceOrientationChanged(ui::InterfaceOrientation orientation)
{
    // Turning upside down keeps the layout; so does a turn the screen refuses.
    if (orientation == ui::InterfaceOrientation::portraitUpsideDown || orientation == laidOut_)
        return;
    // Called for its side effect: it lays the screen out when the orientation is accepted, and its
    // answer is not needed here.
    shouldAutorotateToInterfaceOrientation(orientation);
}

// Places all controls from the portrait screen size and the orientation. On a 768 by 1024 screen
// turned to landscape, across is 1024 and down 768: the address field runs from 10 to 1014, the
// reload button from 989 to 1009 and the spinner from 964 to 984.
void BrowserViewController::layoutForOrientation(ui::InterfaceOrientation orientation)
{
    const ui::Size screen = portraitScreen();
    const float W = screen.width, H = screen.height;
    const bool landscape = ui::isLandscape(orientation);
    // Across and down the screen as it is turned.
    const float across = landscape ? H : W;
    const float down = landscape ? W : H;
    // Remembered so that deviceOrientationChanged can ignore a notification for the layout already
    // in place.
    laidOut_ = orientation;
    view()->setFrame({ 0, 0, across, down });
    topToolbar_->setFrame({ 0, 0, across, kBarHeight });
    // The page fills what the two bars leave, so kChromeHeight has to agree with kBarHeight and
    // kBottomBarInset when one of them changes.
    browserWebView_->setFrame({ 0, kBarHeight, across, down - kChromeHeight });
    bottomToolbar_->setFrame({ 0, down - kBottomBarInset, across, kBarHeight });
    const float addressHeight
        = orientation == ui::InterfaceOrientation::portraitUpsideDown ? kAddressHeightUpsideDown : kAddressHeight;
    urlBar_->setFrame({ kAddressInset, kAddressTop, across - 2 * kAddressInset, addressHeight });
    reloadButton_->setFrame({ across - kReloadFromRight, kIndicatorTop, kIndicatorSize, kIndicatorSize });
    act_->setFrame({ across - kActivityFromRight, kIndicatorTop, kIndicatorSize, kIndicatorSize });
    // The address field is laid out under them; they stay on top.
    topToolbar_->bringSubviewToFront(act_.get());
    topToolbar_->bringSubviewToFront(reloadButton_.get());
}

// Not a pure query: an accepted orientation is laid out before the answer is given. Phones accept
// every orientation, other devices landscape alone.
bool BrowserViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    if (!isPhone() && !ui::isLandscape(orientation))
        return false;
    layoutForOrientation(orientation);
    return true;
}

// The tag is the button's state and the image only its look; changing both together keeps
// reloadButtonPressed doing what the user sees.
void BrowserViewController::setReloadState(bool reload)
{
    reloadButton_->setImage(ui::Image::imageNamed(reload ? kReloadImage : kStopImage));
    reloadButton_->setTag(reload ? kReloadTag : kStopTag);
}

void BrowserViewController::openURL(const std::string& url)
{
    browserWebView_->loadRequest(foundation::URLRequest(url));
}

void BrowserViewController::backClicked()
{
    browserWebView_->goBack();
}

void BrowserViewController::nextClicked()
{
    browserWebView_->goForward();
}

void BrowserViewController::reloadButtonPressed()
{
    if (reloadButton_->tag() == kReloadTag) {
        browserWebView_->reload();
        setReloadState(false);
    } else {
        // The spinner and the button are reset here directly, so the toolbar is right even if the
        // web view reports nothing about the stopped load.
        browserWebView_->stopLoading();
        act_->stopAnimating();
        setReloadState(true);
    }
}

void BrowserViewController::AddBookmark()
{
    auto form = NewPlaylistItem::create();
    form->isBookMark();
    form->bmName()->setText(uiStrings[36]);
    // The address comes from the web view's request and not from the address field, which may hold
    // text that is still being typed.
    form->bmURL()->setText(browserWebView_->request().URL());
    auto navigation = std::make_shared<ui::NavigationController>(form);
    if (isPhone() && app_delegate)
        navigation->navigationBar()->setTintColor(app_delegate->tintColor());
    presentViewController(navigation, true);
}

void BrowserViewController::showBookmarks()
{
    auto list = BookmarksViewController::create();
    // The list keeps a weak reference, so handing itself over does not keep the browser alive.
    // Setting it before the list is shown makes a chosen bookmark open here instead of being
    // played.
    list->setWvController(std::static_pointer_cast<BrowserViewController>(shared_from_this()));
    auto navigation = std::make_shared<ui::NavigationController>(list);
    if (isPhone() && app_delegate)
        navigation->navigationBar()->setTintColor(app_delegate->tintColor());
    presentViewController(navigation, true);
}

void BrowserViewController::closeBrowser()
{
    // Loading is stopped first, so a page does not go on loading behind the closing screen.
    browserWebView_->stopLoading();
    dismissViewControllerAnimated(true);
    // On a phone the detail screen comes back into view, so it is laid out and configured again.
    if (isPhone() && app_delegate) {
        if (auto* split = app_delegate->splitViewController())
            split->layoutSubviews();
        if (auto detail = app_delegate->detailViewController())
            detail->configureView();
    }
}

// Asks whether to play the link. The alert shows currentURL_, but the answer plays urlString_, so
// a caller must have set urlString_ to the same URL, as webViewShouldStartLoadWithRequest does.
void BrowserViewController::openSaveAsViewWithURL(const std::string& url)
{
    browserWebView_->stopLoading();
    currentURL_ = url;
    // A question still on screen is closed as cancelled, without animation, before the new one
    // replaces it, so two links never wait for an answer together.
    if (playAlert_ && playAlert_->isVisible())
        playAlert_->dismissWithClickedButtonIndex(playAlert_->cancelButtonIndex(), false);
    playAlert_ = std::make_shared<ui::AlertView>(
        "Alert", currentURL_, this, uiStrings[16], std::vector<std::string> { uiStrings[17] });
    playAlert_->setTag(kPlayAlertTag);
    playAlert_->show();
}

void BrowserViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // This object is the delegate of more than one alert. The download's progress alert is
    // recognised by identity and handled first; the play question is recognised by its tag.
    if (download_ && &alert == download_->progressAlert().get()) {
        // What arrived stays in Downloads: the same file downloaded again asks for the rest only.
        download_->cancel();
        download_.reset();
        return;
    }
    if (alert.tag() != kPlayAlertTag || index != kPlayButtonIndex)
        return;
    play_link(urlString_, this);
}

// Takes over a response that is a file and not a page. The file is saved under its own name in
// Downloads, provided that no other download runs and the name can be used.
void BrowserViewController::webViewDidReceiveDownload(
    net::WebView& view, const foundation::URLRequest& request, const std::string& filename)
{
    // The page stays where it was: so does its address.
    urlBar_->setText(view.request().URL());
    if (download_) {
        foundation::NSLog("Not downloading %s: another download runs", foundation::loggableURL(request.URL()).c_str());
        return;
    }
    // There are two reasons to refuse: cloud_local_path gives no path for the name, or the path is
    // taken by something that a download must not replace. Both end in the same message.
    auto destination = cloud_local_path(filename);
    if (!destination || cloud_local_copy(*destination).kind == LocalCopy::Kind::other) {
        showDownloadResult("\"" + filename
            + "\" cannot be saved: its name is not usable in Downloads, or a "
              "folder or link has it.");
        return;
    }
    // A non-null download_ marks a download as running; until it is cleared, further ones are
    // turned away above.
    download_ = DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
        request.URL(), this, CloudBrowser::downloadTitle(filename), *destination, true);
}

void BrowserViewController::downloadCompleteWithPath(DownloadProgressBar&, const std::string& path)
{
    // Clearing the pointer lets webViewDidReceiveDownload accept the next file.
    download_.reset();
    showDownloadResult("\"" + foundation::lastPathComponent(path) + "\" is saved in Downloads.");
}

void BrowserViewController::downloadFailedWithError(DownloadProgressBar& download, const foundation::URLError& error)
{
    // The name is read before the reset, because the reset gives up this object's hold on the
    // download it comes from.
    const std::string name = foundation::lastPathComponent(download.filename());
    download_.reset();
    showDownloadResult("\"" + name + "\" could not be downloaded: " + error.description);
}

void BrowserViewController::showDownloadResult(const std::string& message)
{
    // The delegate is null, so closing this message does not reach alertViewClickedButtonAtIndex.
    downloadResult_ = std::make_shared<ui::AlertView>(
        ui_string_or(CloudBrowser::kDownloadTitleString, "Downloading"), message, nullptr, kOK);
    downloadResult_->show();
}

// The keyboard is dismissed before loading starts, and the reload button, hidden while the address
// was edited, is shown again.
bool BrowserViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    openURL(addressToLoad(field.text()));
    reloadButton_->setHidden(false);
    return true;
}

void BrowserViewController::textFieldDidBeginEditing(ui::TextField&)
{
    // The button lies over the right end of the address field, where the field's own clear button
    // appears during editing.
    reloadButton_->setHidden(true);
}

void BrowserViewController::textFieldDidEndEditing(ui::TextField&)
{
    reloadButton_->setHidden(false);
}

// Sorts each request into one of three outcomes: an ordinary page loads, a playable link on an
// allowed stream address is stopped and offered in the alert, and any other playable link is
// stopped and logged.
bool BrowserViewController::webViewShouldStartLoadWithRequest(
    net::WebView&, const foundation::URLRequest& request, net::WebViewNavigationType)
{
    const std::string& url = request.URL();
    // Set before the decision, so the field also shows a link that does not load;
    // webViewDidReceiveDownload puts the page's address back for files.
    urlBar_->setText(url);
    if (!is_playable_link(url))
        return true;
    if (!is_allowed_stream_url(url)) {
        // Played it could not be, and shown it may not be either.
        foundation::NSLog("Refused to play %s: not a network stream", foundation::loggableURL(url).c_str());
        return false;
    }
    // Kept for alertViewClickedButtonAtIndex, which plays this URL if the user agrees.
    urlString_ = url;
    openSaveAsViewWithURL(url);
    return false;
}

void BrowserViewController::webViewDidStartLoad(net::WebView&)
{
    act_->startAnimating();
    // While a page loads the button offers stop; webViewDidFinishLoad and
    // webViewDidFailLoadWithError turn it back.
    setReloadState(false);
}

void BrowserViewController::webViewDidFinishLoad(net::WebView& view)
{
    act_->stopAnimating();
    setReloadState(true);
    // The address is taken again from the view's request, since it may differ from the one that
    // was asked for, for example after a redirect.
    urlBar_->setText(view.request().URL());
}

void BrowserViewController::webViewDidFailLoadWithError(net::WebView&, const foundation::URLError& error)
{
    act_->stopAnimating();
    // Nothing loads any more: the button offers a reload again.
    setReloadState(true);
    foundation::NSLog("Error for WEBVIEW: %s", error.description.c_str());
}

std::shared_ptr<BrowserViewController> show_web_browser(ui::ViewController& from)
{
    // Creating the browser already loads its view, so a configured start page is requested before
    // the screen is presented.
    auto browser = BrowserViewController::create();
    browser->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    from.presentViewController(browser, true);
    return browser;
}
