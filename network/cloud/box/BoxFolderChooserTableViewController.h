#pragma once
// One folder of the signed-in Box account (the application's one account, which every Box
// screen shares, so a renewal made for one serves all). The listing runs on a worker thread and reaches
// the screen on the main thread; a failure shows an alert and leaves the stack. A folder row
// opens a further browser; a file row opens the copy in Downloads when there is one, or
// downloads it there through the resumable downloader and opens it. A failed download is
// reported and opens nothing; a cancelled one leaves nothing in Downloads.

#include "network/cloud/CloudBrowser.h"
#include "network/cloud/DownloadProgressBar.h"
#include "network/cloud/box/BoxAccount.h"
#include "network/cloud/box/BoxClient.h"

#include <memory>
#include <optional>
#include <string>

// The local path of the file chosen last, deleted when its download is cancelled.
extern std::string box_download_path;

class BoxFolderChooserTableViewController : public CloudBrowser, public DownloadProgressBarDelegate {
public:
    // The root folder, titled "All Files".
    static std::shared_ptr<BoxFolderChooserTableViewController> initWithStyle(ui::TableViewStyle style);
    static std::shared_ptr<BoxFolderChooserTableViewController> initWithFolderIDWithTitle(
        const std::string& folderId, const std::string& title);
    ~BoxFolderChooserTableViewController() override;

    const std::string& folderid() const { return folderid_; }
    const std::optional<BoxFolderModel>& folderModel() const { return folderModel_; }
    DownloadProgressBar* progressBar() const { return progressBar_.get(); }
    // Set by whoever creates the browser; the browser sends it nothing.
    const std::shared_ptr<ui::ViewController>& filePathSelectorDelegate() const { return filePathSelectorDelegate_; }
    void setFilePathSelectorDelegate(std::shared_ptr<ui::ViewController> d)
    {
        filePathSelectorDelegate_ = std::move(d);
    }

    // Main thread: the listing of the worker (nothing: it failed).
    void folderRetrievalCallback(std::optional<BoxFolderModel> listing);

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    std::optional<float> heightForHeaderInSection(ui::TableView&, int) override { return kHeaderHeight; }

    void downloadCompleteWithPath(DownloadProgressBar&, const std::string& path) override;
    void downloadCompleteWithData(DownloadProgressBar&, const foundation::Data&) override { }
    void downloadFailedWithError(DownloadProgressBar&, const foundation::URLError& error) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    static constexpr const char* kRootTitle = "All Files";
    static constexpr const char* kListingErrorTitle = "Error";
    static constexpr const char* kListingErrorMessage
        = "Could not access your box account at this time. Please check your internet connection and try again";
    static constexpr float kHeaderHeight = 20;

protected:
    void viewDidLoad() override;

private:
    BoxFolderChooserTableViewController(std::string folderId, std::string title);
    void openFile(const BoxItem& item);

    std::string folderid_;
    std::optional<BoxFolderModel> folderModel_;
    // The application's account, shared with every other Box screen.
    BoxAccount& account_;
    std::shared_ptr<DownloadProgressBar> progressBar_;
    std::unique_ptr<BoxClient::DownloadURLRequest> urlRequest_;
    std::shared_ptr<ui::ViewController> filePathSelectorDelegate_;
};
