#pragma once
// The archive screen: lists the entries of a zip or rar file, extracts one entry when its row
// is touched and opens it through the file hand-off, and extracts all entries on a worker
// thread behind a progress alert that can be cancelled. Everything goes into the folder that
// holds the archive, and nowhere else.

#include "network/archive/ArchiveReader.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableViewController.h"
#include "shell/ProgressAlert.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class zipViewController : public ui::TableViewController, public ui::AlertViewDelegate {
public:
    // Becomes current_archive_screen.
    static std::shared_ptr<zipViewController> initWithPath(const std::string& path);
    ~zipViewController() override;

    const std::string& path() const { return path_; }
    // Read as zip: the file starts like one, or its extension says zip in any case.
    bool isZIP() const { return isZIP_; }
    const std::vector<std::string>& fileMutableArray() const { return fileMutableArray_; }
    int tot() const { return tot_; }
    // The folder extracted entries go to: the archive's own.
    std::string destinationFolder() const;

    // Extract All: a progress alert and a worker; nothing when the archive is empty or an
    // extraction is already running.
    void extractAll();
    // One entry, on the main thread; a file that arrives goes to viewFile (for rar only when
    // `option` is non-zero). A failure is logged and shown, never handed on.
    EntryResult execZip(int row);
    EntryResult execRarOption(int row, int option);
    void viewFile(const std::string& path);

    // Main thread: the next progress step ("%d of %d").
    void updateUI();
    void showProgress(const std::string& title);
    bool working() const { return working_; }
    void setWorking(bool working);
    bool isExtracting() const { return extracting_; }
    // The counts of the last Extract All that ended.
    const ExtractionSummary& lastSummary() const { return lastSummary_; }

    ui::AlertView* progressAlert() const { return progressAlert_.get(); }
    ui::ProgressView* progressBar() const { return progressBar_.get(); }
    ui::Label* progressLabel() const { return progressLabel_.get(); }
    ui::ActivityIndicatorView* activityIndicator() const { return activityIndicator_.get(); }
    // The alert that reported the last failure (null when none did).
    ui::AlertView* failureAlert() const { return failureAlert_.get(); }

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr int kErrorTitleString = 22;
    static constexpr int kOKButtonString = 23;
    static constexpr int kProgressAlertTag = 1;
    static constexpr int kProgressLabelTag = ProgressAlert::kLabelTag;

protected:
    void viewDidLoad() override;

private:
    explicit zipViewController(std::string path);
    // Worker thread: the whole extraction; reaches the screen only through the main queue.
    ExtractionSummary doExec();
    // Main thread: after the worker.
    void finishExtraction(const ExtractionSummary& summary);
    EntryResult extractRow(int row, bool open);
    void showFailure(const std::string& message);
    // Worker thread: one progress step on the main thread, then whether to stop.
    int progressTick();

    // The worker reads path_, isZIP_, reader_ and tot_, which are fixed once the view has
    // loaded (the readers' extractions open their own handles); every other field is touched
    // on the main thread only.
    std::string path_;
    bool isZIP_ = false;
    std::unique_ptr<ArchiveReader> reader_;
    std::vector<std::string> fileMutableArray_;
    int tot_ = 0;
    std::shared_ptr<ui::AlertView> progressAlert_;
    std::shared_ptr<ui::ProgressView> progressBar_;
    std::shared_ptr<ui::Label> progressLabel_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ui::AlertView> failureAlert_;
    bool working_ = false;
    bool extracting_ = false;
    ExtractionSummary lastSummary_;
};

// The archive screen created last.
extern std::weak_ptr<zipViewController> current_archive_screen;
// Set on the main thread when the user cancels Extract All; read by the worker.
extern std::atomic<int> archive_cancel_flag;
// The count the next progress step shows; main thread only.
extern int archive_progress_count;

// Makes current_archive_screen show its next progress step on the main thread, waits for
// that, and returns archive_cancel_flag (non-zero stops the extraction).
int archive_progress_tick();
