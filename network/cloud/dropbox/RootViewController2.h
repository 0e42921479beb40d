#pragma once
// One folder of the linked Dropbox account: folders open a further browser on the same
// stack; a file opens from Downloads when a copy at least as large as it is there, or is
// downloaded there first (a smaller copy is replaced by the whole file) behind a progress
// alert that can be cancelled. A failed download is reported and opens nothing; a cancelled
// one leaves Downloads as it was. A listing the service never ends shows what came and says
// so. Main thread only.

#include "network/cloud/CloudBrowser.h"
#include "network/cloud/dropbox/DropboxRestClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The running download (one at a time: its alert is modal): where the bar starts, and the
// remote file's size.
extern int64_t dropbox_download_start;
extern int64_t dropbox_download_total;

class RootViewController2 : public CloudBrowser, public DropboxRestClientDelegate {
public:
    static std::shared_ptr<RootViewController2> initWithPath(const std::string& path);
    ~RootViewController2() override;

    const std::string& path() const { return path_; }
    const std::optional<DropboxMetadata>& metadata() const { return metadata_; }
    const std::string& photosHash() const { return photosHash_; }
    const std::string& currentPhotoPath() const { return currentPhotoPath_; }
    DropboxRestClient* restClient() const { return restClient_.get(); }
    // Lists the folder again, sending the cursor of the last listing.
    void reloadListing();
    void displayError();

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

    void restClientLoadedMetadata(DropboxRestClient&, const DropboxMetadata& metadata) override;
    void restClientMetadataUnchangedAtPath(DropboxRestClient&, const std::string& path) override;
    void restClientLoadMetadataFailedWithError(DropboxRestClient&, const foundation::URLError& error) override;
    void restClientLoadProgressForFile(DropboxRestClient&, float progress, const std::string& destPath) override;
    void restClientLoadedFile(DropboxRestClient&, const std::string& destPath, const std::string& contentType) override;
    void restClientLoadFileFailedWithError(DropboxRestClient&, const foundation::URLError& error) override;

    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    static constexpr const char* kRootTitle = "DropBox";
    static constexpr const char* kErrorTitle = "Dropbox Error";
    static constexpr const char* kErrorMessage = "There was an error ...";

protected:
    void viewDidLoad() override;

private:
    explicit RootViewController2(std::string path);
    void openFile(const DropboxMetadata& entry);

    std::string path_;
    std::optional<DropboxMetadata> metadata_;
    std::string photosHash_;
    std::string currentPhotoPath_;
    std::string currentLocalPath_;
    std::unique_ptr<DropboxRestClient> restClient_;
};
