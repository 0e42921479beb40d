/*
 * Presents one in-memory document full screen and picks the way to show it from its name and first
 * bytes. Loading writes a temporary copy and then sends the data to the PDF view, the image view,
 * the web view or the office converter, whose PDF comes back later on the main run loop and joins
 * the PDF path. Failures along the way end in one message label that takes the place of the
 * content. Callbacks hold the viewer weakly, so one that arrives after it has gone does nothing.
 * Mailing and saving depend on the temporary copy and do nothing without it.
 */
#include "network/DocView/DocumentViewController.h"

#include "network/DocView/DocumentPDFView.h"
#include "network/DocView/SavedDocument.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "platform/graphics/Image.h"
#include "platform/net/WebView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "shell/PathTable.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace {

// Only a starting size to lay the views out in; their autoresizing masks adapt them to the real
// one.
const ui::Rect kInitialFrame { 0, 0, 1024, 768 };
// The web view is given the page as a string from a base that is not a local file, so a
// downloaded page can neither open nor embed the user's files.
constexpr const char* kPageBaseURL = "about:blank";

// The ways a document can be shown, in the order kindOf tests for them, with unsupported as what
// remains.
enum class Kind { pdf, picture, html, office, text, unsupported };

bool startsWith(const std::vector<std::uint8_t>& data, const char* magic, std::size_t length)
{
    // The length is checked first, so data shorter than the signature is not read past its end.
    return data.size() >= length && std::memcmp(data.data(), magic, length) == 0;
}

// Text is bytes without NULs that form valid UTF-8.
bool looksLikeText(const std::vector<std::uint8_t>& data)
{
    std::size_t i = 0;
    while (i < data.size()) {
        unsigned char c = data[i];
        if (c == 0)
            return false;
        // n is the number of bytes that must follow the lead byte. 0xC3 >> 5 is 6, so one follows;
        // 0xE2 >> 4 is 14, so two; 0xF0 >> 3 is 30, so three. A stray 0x80 matches none and gets
        // 99, which refuses the data.
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        // Refuses a sequence cut off by the end: with 5 bytes and a two-byte lead at index 4, 4 +
        // 1 >= 5. For plain ASCII the bound is one higher, so a last byte at index 4 passes.
        if (n == 99 || i + n >= data.size() + (n ? 0 : 1))
            return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

// The first match wins, so the order matters. A signature counts as much as an extension for PDF,
// PNG, JPEG and GIF, which lets a misnamed file still open; TIFF and BMP are known by extension
// alone.
Kind kindOf(const std::string& name, const std::vector<std::uint8_t>& data)
{
    const std::string ext = foundation::lowercasePathExtension(name);
    if (ext == "pdf" || startsWith(data, "%PDF-", 5))
        return Kind::pdf;
    static const char* pictures[] = { "png", "jpg", "jpeg", "gif", "tif", "tiff", "bmp" };
    if (std::find_if(std::begin(pictures), std::end(pictures), [&](const char* p) { return ext == p; })
            != std::end(pictures)
        || startsWith(data, "\x89PNG", 4) || startsWith(data, "\xFF\xD8\xFF", 3) || startsWith(data, "GIF8", 4))
        return Kind::picture;
    // Only the extension makes a document HTML. Markup under another name falls through to the
    // text test and is shown as source.
    if (ext == "html" || ext == "htm" || ext == "xhtml")
        return Kind::html;
    // Before the text test: rtf is text, but its markup is not what the reader wants to see.
    if (OfficeDocumentConverter::isOfficeDocument(name))
        return Kind::office;
    if (looksLikeText(data))
        return Kind::text;
    return Kind::unsupported;
}

// Makes text fit to stand inside markup: "a<b" becomes "a&lt;b". Going through the input once
// means the ampersands it adds are not escaped again.
std::string escapeHTML(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void showAlert(const std::string& title, const std::string& message)
{
    auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, "OK");
    alert->show();
}

} // namespace

// The web view's failures replace the page with a message.
class DocumentWebDelegate : public net::WebViewDelegate {
public:
    // onFail runs for load errors other than a cancelled load, so it must be able to cope with a
    // viewer that is closing.
    explicit DocumentWebDelegate(std::function<void()> onFail)
        : onFail_(std::move(onFail))
    {
    }
    void webViewDidFailLoadWithError(net::WebView&, const foundation::URLError& error) override
    {
        // A load that was cancelled is not a failure of the document, so whatever is shown stays.
        if (error.code != foundation::URLErrorCancelled)
            onFail_();
    }

private:
    std::function<void()> onFail_;
};

DocumentViewController::DocumentViewController() = default;

DocumentViewController::~DocumentViewController()
{
    // webDelegate_ is declared after webView_ and is destroyed before it, so the web view must let
    // go of its raw pointer first.
    if (webView_)
        webView_->setDelegate(nullptr);
}

void DocumentViewController::loadView()
{
    auto root = std::make_shared<ui::View>(kInitialFrame);
    root->setBackgroundColor(ui::Color::white());
    root->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);

    const float w = kInitialFrame.size.width, h = kInitialFrame.size.height;
    navigationBar_ = std::make_shared<ui::NavigationBar>(ui::Rect { 0, 0, w, ui::NavigationBar::kHeight });
    navigationBar_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleBottomMargin);
    root->addSubview(navigationBar_);

    // The content area takes exactly the height between the two bars. It stretches both ways,
    // while the bars keep their height and stay at the top and bottom edges.
    const float top = ui::NavigationBar::kHeight, bottom = h - ui::Toolbar::kHeight;
    contentArea_ = std::make_shared<ui::View>(ui::Rect { 0, top, w, bottom - top });
    contentArea_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    contentArea_->setBackgroundColor(ui::Color::white());
    root->addSubview(contentArea_);

    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect { 0, bottom, w, ui::Toolbar::kHeight });
    toolbar_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleTopMargin);
    root->addSubview(toolbar_);

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Turns a member function into a button handler. The viewer owns the buttons, so a strong
    // pointer in the handler would make a cycle and keep both alive. The weak pointer is to the
    // base class, hence the cast back.
    auto with = [weak](void (DocumentViewController::*action)()) {
        return [weak, action](ui::BarButtonItem&) {
            if (auto self = std::dynamic_pointer_cast<DocumentViewController>(weak.lock()))
                ((*self).*action)();
        };
    };
    backButton_
        = ui::BarButtonItem::withTitle("Back", ui::BarButtonItemStyle::bordered, with(&DocumentViewController::back));
    navigationItem().setLeftBarButtonItem(backButton_);
    toolbar_->setItems({
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::flexibleSpace, {}),
        ui::BarButtonItem::withTitle(
            "Save", ui::BarButtonItemStyle::bordered, with(&DocumentViewController::addToFavorites)),
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::compose, with(&DocumentViewController::sendMail)),
    });

    setView(root);
}

// Needs the name and data set beforehand. The temporary copy is written before the content is
// examined, so a document that cannot be shown can still be mailed or saved.
void DocumentViewController::viewDidLoad()
{
    setTitle(kTitle);
    navigationItem().setTitle(kTitle);
    navigationBar_->showItem(&navigationItem(), nullptr, {});

    if (SavedDocument::safeFileName(fileName_).empty()) {
        showError("The document has no usable name.");
        return;
    }
    temporaryPath_ = SavedDocument::writeTempFile(fileName_, fileData_);
    // Without the copy the document is not shown at all, though its bytes are in memory, and
    // temporaryPath_ stays empty, which turns mailing and saving off.
    if (temporaryPath_.empty()) {
        showError("The document could not be opened.");
        return;
    }
    showDocument();
}

// Each branch either puts a view into the content area and sets content_, or calls showError,
// which sets it to none. The office branch sets it to converting and finishes later in
// officeDocumentConverted.
void DocumentViewController::showDocument()
{
    if (fileData_.empty()) {
        showError("The document is empty.");
        return;
    }
    const ui::Rect area = contentArea_->bounds();
    const unsigned fill = ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight;
    switch (kindOf(fileName_, fileData_)) {
    case Kind::pdf:
        // The .pdf extension alone is enough to get here, so the bytes may still turn out not to
        // be a PDF.
        if (!showPDF(fileData_))
            showError("The PDF document could not be read.");
        return;
    case Kind::office:
        convertOfficeDocument();
        return;
    case Kind::picture: {
        auto image = gfx::Image::fromData(fileData_);
        if (!image) {
            showError("The picture could not be read.");
            return;
        }
        imageView_ = std::make_shared<ui::ImageView>(area);
        imageView_->setContentMode(ui::ContentMode::scaleAspectFit);
        imageView_->setImage(image);
        imageView_->setAutoresizingMask(fill);
        contentArea_->addSubview(imageView_);
        content_ = Content::picture;
        return;
    }
    case Kind::html:
    case Kind::text: {
        if (fileData_.size() > net::WebView::kMaxPageBytes) {
            showError("The document is too large to show.");
            return;
        }
        const std::string body(fileData_.begin(), fileData_.end());
        const bool isHTML = kindOf(fileName_, fileData_) == Kind::html;
        // HTML goes through as it is; text is escaped and set in a pre element, which keeps its
        // line breaks and spacing. The file name is escaped as well, since it lands in the title.
        std::string html = isHTML ? body
                                  : "<html><head><title>" + escapeHTML(fileName_) + "</title></head><body><pre>"
                + escapeHTML(body) + "</pre></body></html>";
        webView_ = std::make_shared<net::WebView>(area);
        webView_->setScalesPageToFit(true);
        // A document from outside is shown, never run.
        webView_->setPageScriptsEnabled(false);
        webView_->setAutoresizingMask(fill);
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        webDelegate_ = std::make_unique<DocumentWebDelegate>([weak] {
            if (auto self = std::dynamic_pointer_cast<DocumentViewController>(weak.lock()))
                self->showError("The document could not be shown.");
        });
        // Set before the load starts, so that an early failure also reaches the delegate. The web
        // view gets a plain pointer, and webDelegate_ keeps the object alive.
        webView_->setDelegate(webDelegate_.get());
        contentArea_->addSubview(webView_);
        webView_->loadHTMLStringBaseURL(html, kPageBaseURL);
        content_ = Content::web;
        return;
    }
    case Kind::unsupported:
        showError("Documents of this kind cannot be shown.");
        return;
    }
}

// Used for documents that are PDFs already and for converted ones. On failure it leaves content_
// alone and pdfView_ null; reporting the error is up to the caller, whose message differs.
bool DocumentViewController::showPDF(const std::vector<std::uint8_t>& pdf)
{
    pdfView_ = DocumentPDFView::withData(pdf, contentArea_->bounds());
    if (!pdfView_)
        return false;
    pdfView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    contentArea_->addSubview(pdfView_);
    content_ = Content::pdf;
    return true;
}

// Returns at once: the conversion runs on the converter's own thread, and the indicator turns
// until officeDocumentConverted is called.
void DocumentViewController::convertOfficeDocument()
{
    content_ = Content::converting;
    activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::gray);
    activityIndicator_->setHidesWhenStopped(true);
    ui::Rect area = contentArea_->bounds();
    activityIndicator_->setCenter({ area.midX(), area.midY() });
    // With all four margins flexible the indicator stays centred when the area changes size.
    activityIndicator_->setAutoresizingMask(ui::ViewAutoresizingFlexibleLeftMargin
        | ui::ViewAutoresizingFlexibleRightMargin | ui::ViewAutoresizingFlexibleTopMargin
        | ui::ViewAutoresizingFlexibleBottomMargin);
    contentArea_->addSubview(activityIndicator_);
    activityIndicator_->startAnimating();
    // The converter goes with the viewer: closing it stops a conversion still running.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The converter takes its data by value, so fileData_ is copied and the viewer keeps its own.
    converter_ = std::make_unique<OfficeDocumentConverter>(
        fileName_, fileData_, [weak](const OfficeDocumentConverter::Result& result) {
            if (auto self = std::dynamic_pointer_cast<DocumentViewController>(weak.lock()))
                self->officeDocumentConverted(result);
        });
}

void DocumentViewController::officeDocumentConverted(const OfficeDocumentConverter::Result& result)
{
    activityIndicator_->stopAnimating();
    // An empty path is how the converter reports failure; the error text is then ready to show.
    if (result.pdfPath.empty()) {
        showError(result.error);
        return;
    }
    std::ifstream in(result.pdfPath, std::ios::binary);
    std::vector<std::uint8_t> pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened gives no bytes, and withData refuses empty data, so that
    // case ends here as well.
    if (!showPDF(pdf)) {
        showError("The converted document could not be read.");
        return;
    }
    // Set only once the PDF is on screen, so convertedPath_ stays empty after a failure. Copying
    // the Use keeps the file from being pruned after the result itself has gone.
    convertedPath_ = result.pdfPath;
    convertedUse_ = result.use;
    convertedFromCache_ = result.fromCache;
}

// May be called more than once and at any stage after loadView: content views that exist are
// hidden, not destroyed, and the label is made on the first call and reused with the new text.
void DocumentViewController::showError(const std::string& message)
{
    errorMessage_ = message;
    content_ = Content::none;
    // The casts give the three pointers one type, which the braced list needs; views that were not
    // made are null and skipped.
    for (auto* view : { static_cast<ui::View*>(webView_.get()), static_cast<ui::View*>(pdfView_.get()),
             static_cast<ui::View*>(imageView_.get()) })
        if (view)
            view->setHidden(true);
    if (!messageLabel_) {
        const ui::Rect area = contentArea_->bounds();
        messageLabel_ = std::make_shared<ui::Label>(area);
        messageLabel_->setTextAlignment(gfx::TextAlignment::center);
        messageLabel_->setNumberOfLines(0);
        messageLabel_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
        contentArea_->addSubview(messageLabel_);
    }
    messageLabel_->setText(message);
    foundation::NSLog("document viewer: %s", message.c_str());
}

// The presenter has to do the dismissing; a viewer that nobody presented stays as it is.
void DocumentViewController::back()
{
    if (auto* presenter = presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

void DocumentViewController::sendMail()
{
    if (temporaryPath_.empty())
        return;
    // The attachment is the copy on disk, as shown.
    std::ifstream in(temporaryPath_, std::ios::binary);
    if (!in) {
        showAlert("Mail", "The document could not be read.");
        return;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto composer = std::make_shared<net::MailComposeViewController>();
    composer->setSubject(fileName_);
    composer->setMessageBody(kMailBody, false);
    // The type is taken from the name, and the attachment goes out under the cleaned form of it,
    // while the subject keeps the name as given.
    composer->addAttachmentData(
        std::move(bytes), SavedDocument::mimeTypeForFilename(fileName_), SavedDocument::safeFileName(fileName_));
    composer->setMailComposeDelegate(this);
    presentViewController(composer, true);
}

void DocumentViewController::mailComposeControllerDidFinishWithResult(
    net::MailComposeViewController&, net::MailComposeResult result)
{
    // The composer is closed first, whatever the result, so the alert comes up over the viewer.
    dismissViewControllerAnimated(true);
    if (result == net::MailComposeResult::failed)
        showAlert("Mail", "The message could not be sent or kept in the outbox.");
}

void DocumentViewController::addToFavorites()
{
    // Cleared first, so that an attempt that fails or cannot start does not leave the path of an
    // earlier save.
    savedPath_.clear();
    if (temporaryPath_.empty())
        return;
    // The configured folder wins when it is not empty. The mkdir after this makes only the last
    // level, and its result is ignored because the folder usually exists.
    std::string folder
        = downloads_dir[0] ? std::string(downloads_dir) : foundation::Container::documentsDirectory() + "/Downloads/";
    ::mkdir(folder.c_str(), 0755);
    savedPath_ = SavedDocument::saveToFolder(fileName_, folder);
    if (savedPath_.empty())
        showAlert("Save", "The document could not be saved.");
    else
        showAlert("Save", "Saved as " + foundation::lastPathComponent(savedPath_) + ".");
}

// The name and data are set before presenting because viewDidLoad reads both. The viewer must be
// owned by a shared_ptr, as its callbacks rely on weak_from_this.
std::shared_ptr<DocumentViewController> show_document(
    ui::ViewController& presenter, const std::string& fileName, std::vector<std::uint8_t> data)
{
    auto viewer = std::make_shared<DocumentViewController>();
    // Only the last part is kept, so a name that comes with folders loses them.
    viewer->setFileName(foundation::lastPathComponent(fileName));
    viewer->setFileData(std::move(data));
    presenter.presentViewController(viewer, true);
    return viewer;
}
