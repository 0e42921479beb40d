#pragma once
// One folder of a 4shared account: its items come from "getItems"; a folder opens a further
// browser with the same credentials; a file opens from Downloads, or (a playable one after
// asking whether to download or play it) its direct link is asked for and the file is
// downloaded through the downloader, or the link is played. No screen of the application
// opens this browser yet.

#include "network/cloud/4shared/File.h"
#include "network/cloud/CloudBrowser.h"
#include "network/cloud/CloudRequest.h"
#include "network/cloud/DownloadProgressBar.h"

#include <memory>
#include <string>

// The item tapped last, and whether the user chose "Play" for it.
extern std::shared_ptr<File> fourshared_current_item;
extern bool fourshared_play_mode;

class FilesViewController : public CloudBrowser, public DownloadProgressBarDelegate {
public:
    static std::shared_ptr<FilesViewController> initWithFileWithUserWithPass(
        std::shared_ptr<File> folder, const std::string& login, const std::string& password);
    ~FilesViewController() override;

    const std::shared_ptr<File>& file() const { return file_; }
    DownloadProgressBar* progressBar() const { return progressBar_.get(); }
    // The choice alert of a playable file.
    void handleURL(const std::string& name);
    ui::AlertView* choiceAlert() const { return choiceAlert_.get(); }

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

    void downloadCompleteWithPath(DownloadProgressBar&, const std::string& path) override;
    void downloadCompleteWithData(DownloadProgressBar&, const foundation::Data&) override { }
    void downloadFailedWithError(DownloadProgressBar&, const foundation::URLError& error) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    static constexpr const char* kDefaultTitle = "4shared";
    static constexpr int kChoiceAlertTag = 2;

protected:
    void viewDidLoad() override;

private:
    FilesViewController(std::shared_ptr<File> folder, std::string login, std::string password);
    enum class Operation { items, directLink };
    void send(Operation operation, const std::string& param);
    void replied(Operation operation, const CloudReply& reply);
    void directLink(const std::string& link);

    std::shared_ptr<File> file_;
    std::string LOGIN, PASSWORD;
    std::unique_ptr<CloudRequest> fetcher_;
    std::shared_ptr<DownloadProgressBar> progressBar_;
    std::shared_ptr<ui::AlertView> choiceAlert_;
};
