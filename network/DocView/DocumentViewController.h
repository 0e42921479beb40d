#pragma once
// Shows one document full screen: text and HTML through the web view, PDF pages rendered by
// poppler, pictures through the image loader, office documents as the PDF LibreOffice makes of
// them (an activity indicator turns meanwhile). A document it cannot show leaves a message in
// place of the content. The document can be mailed as an attachment and saved into the
// downloads folder.

#include "network/DocView/OfficeDocumentConverter.h"
#include "platform/net/MailComposer.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net {
class WebView;
}
namespace ui {
class ActivityIndicatorView;
class ImageView;
class Label;
class NavigationBar;
class Toolbar;
class BarButtonItem;
}
class DocumentPDFView;
class DocumentWebDelegate;

class DocumentViewController : public ui::ViewController, public net::MailComposeViewControllerDelegate {
public:
    DocumentViewController();
    ~DocumentViewController() override;

    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& name) { fileName_ = name; }
    const std::vector<std::uint8_t>& fileData() const { return fileData_; }
    void setFileData(std::vector<std::uint8_t> data) { fileData_ = std::move(data); }

    // The toolbar's actions.
    void back();
    void sendMail();
    void addToFavorites();

    void mailComposeControllerDidFinishWithResult(net::MailComposeViewController&, net::MailComposeResult) override;

    // What the viewer shows; `converting` while an office document becomes a PDF.
    enum class Content { none, web, pdf, picture, converting };
    Content content() const { return content_; }
    // The message shown in place of the document, "" while the document shows.
    const std::string& errorMessage() const { return errorMessage_; }
    // The temporary copy written when the view loaded ("" when it could not be written).
    const std::string& temporaryPath() const { return temporaryPath_; }
    // Where the last save put its copy ("" before a save, or when it failed).
    const std::string& savedPath() const { return savedPath_; }

    net::WebView* webView() const { return webView_.get(); }
    DocumentPDFView* pdfView() const { return pdfView_.get(); }
    ui::ImageView* imageView() const { return imageView_.get(); }
    ui::NavigationBar* navigationBar() const { return navigationBar_.get(); }
    ui::Toolbar* toolbar() const { return toolbar_.get(); }
    ui::Label* messageLabel() const { return messageLabel_.get(); }
    ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_.get(); }
    // The PDF shown for an office document ("" otherwise), and whether it came from the cache.
    const std::string& convertedPath() const { return convertedPath_; }
    bool convertedFromCache() const { return convertedFromCache_; }

    static constexpr const char* kTitle = "File Viewer";
    static constexpr const char* kMailBody = "The attached document was sent from the media player.";

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void showError(const std::string& message);
    void showDocument();
    // Shows PDF bytes in the content area; false when poppler cannot read them.
    bool showPDF(const std::vector<std::uint8_t>& pdf);
    void convertOfficeDocument();
    void officeDocumentConverted(const OfficeDocumentConverter::Result& result);

    std::string fileName_;
    std::vector<std::uint8_t> fileData_;
    Content content_ = Content::none;
    std::string errorMessage_;
    std::string temporaryPath_;
    std::string savedPath_;
    std::shared_ptr<net::WebView> webView_;
    std::shared_ptr<DocumentPDFView> pdfView_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::shared_ptr<ui::NavigationBar> navigationBar_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::BarButtonItem> backButton_;
    std::shared_ptr<ui::View> contentArea_;
    std::unique_ptr<DocumentWebDelegate> webDelegate_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::unique_ptr<OfficeDocumentConverter> converter_;
    std::string convertedPath_;
    ConvertedDocumentCache::Use convertedUse_; // the shown PDF stays in the cache
    bool convertedFromCache_ = false;
};

// Opens the viewer over `presenter` for a document given whole in memory.
std::shared_ptr<DocumentViewController> show_document(
    ui::ViewController& presenter, const std::string& fileName, std::vector<std::uint8_t> data);
