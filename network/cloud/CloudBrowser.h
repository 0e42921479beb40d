#pragma once
// What the cloud browsers (Dropbox, Box, Google Docs, 4shared) share: a table of one folder
// with a white activity indicator in the right bar-button slot, subtitle rows, the modal
// download alert with its bar and "x MB of y MB" line, alerts for failures, and the opening
// of a downloaded file (a zip or rar in the archive screen on this stack).

#include "network/cloud/TransferProgress.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewController.h"
#include "shell/ProgressAlert.h"

#include <cstdint>
#include <memory>
#include <string>

class CloudBrowser : public ui::TableViewController, public ui::AlertViewDelegate {
public:
    ~CloudBrowser() override;

    void viewFile(const std::string& path);
    // The download alert: `title`, the cancel button (index 0), tag 1; this browser is its delegate.
    void showProgress(const std::string& title);
    // The bar at done / total and the line "done MB of total MB".
    void setProgress(int64_t done, int64_t total);
    // Closes the download alert as if its button 0 were chosen, without telling this browser.
    void closeProgress(bool animated);
    bool working() const { return working_; }
    void setWorking(bool working);
    // A failure the user should see.
    void showAlert(const std::string& title, const std::string& message);

    ui::AlertView* progressAlert() const { return progress_.alert.get(); }
    ui::ProgressView* progressView() const { return progress_.bar.get(); }
    ui::Label* progressLabel() const { return progress_.label.get(); }
    ui::AlertView* errorAlert() const { return errorAlert_.get(); }
    ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_.get(); }

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    // "%.2f Kb" of a size in bytes.
    static std::string sizeText(int64_t bytes);
    // A subtitle-style cell "Cell", reused when the table has one.
    static std::shared_ptr<ui::TableViewCell> cell(ui::TableView& table);
    // The row of one item: its name, the folder icon or the file's icon by name, the detail
    // line, and a disclosure indicator for a folder when `discloseFolders`.
    static void fillCell(
        ui::TableViewCell& cell, const std::string& name, bool folder, const std::string& detail, bool discloseFolders);
    // The alert title of a download: "<UI string 72> \"name\"..." (Box, Google Docs, 4shared).
    static std::string downloadTitle(const std::string& name);
    // The alert of a file whose name cannot be a file here, or whose place is taken by
    // something that is not a file.
    void refuseLocalCopy(const std::string& name);

    static constexpr int kProgressAlertTag = 1;
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr int kDownloadTitleString = 72;

protected:
    CloudBrowser();
    // Puts the activity indicator into the right bar-button slot and starts it (working).
    void installActivityIndicator();

private:
    ProgressAlert progress_;
    TransferProgress transfer_;
    std::shared_ptr<ui::AlertView> errorAlert_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    bool working_ = false;
};
