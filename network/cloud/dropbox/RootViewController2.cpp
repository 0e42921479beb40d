/*
 * Shows one Dropbox folder as a table and opens its files through Downloads. Loading the view
 * creates the rest client and asks for the listing; the reply fills metadata_, from which the rows
 * are drawn. A tap on a folder pushes another instance, while a tap on a file goes to openFile,
 * which views the local copy or starts a download. The client's download callbacks then move and
 * close the progress alert, using the two globals that openFile set.
 */
#include "network/cloud/dropbox/RootViewController2.h"

#include "network/cloud/CloudDownloads.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "shell/UIStrings.h"

int64_t dropbox_download_start = 0;
int64_t dropbox_download_total = 0;

namespace {
constexpr const char* kDownloading = "Downloading";
} // namespace

std::shared_ptr<RootViewController2> RootViewController2::initWithPath(const std::string& path)
{
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<RootViewController2>(new RootViewController2(path));
}

RootViewController2::RootViewController2(std::string path)
    : path_(std::move(path))
{
    setTitle(path_ == "/" ? kRootTitle : foundation::lastPathComponent(path_));
}

RootViewController2::~RootViewController2() = default;

void RootViewController2::viewDidLoad()
{
    installActivityIndicator();
    // restClient_ is null until here, so reloadListing and openFile need a loaded view.
    restClient_ = std::make_unique<DropboxRestClient>(DropboxSession::sharedSession(), this);
    restClient_->loadMetadataWithHash(path_, photosHash_);
}

void RootViewController2::reloadListing()
{
    setWorking(true);
    restClient_->loadMetadataWithHash(path_, photosHash_);
}

void RootViewController2::displayError()
{
    showAlert(kErrorTitle, kErrorMessage);
}

void RootViewController2::restClientLoadedMetadata(DropboxRestClient&, const DropboxMetadata& metadata)
{
    // The hash goes out with the next request for this folder. metadata_ has to be replaced before
    // reloadData, because the row count and the cells are read from it.
    photosHash_ = metadata.hash;
    metadata_ = metadata;
    tableView()->reloadData();
    setWorking(false);
    if (!metadata.incomplete.empty())
        showAlert(kErrorTitle, metadata.incomplete);
}

void RootViewController2::restClientMetadataUnchangedAtPath(DropboxRestClient&, const std::string&)
{
    // The rows already shown still hold, so metadata_ and the table are left alone.
    setWorking(false);
}

void RootViewController2::restClientLoadMetadataFailedWithError(DropboxRestClient&, const foundation::URLError& error)
{
    // The description goes only to the log; the user gets the fixed text. The last listing and its
    // hash are kept, so rows shown before the failure stay usable.
    foundation::NSLog("Error loading metadata: %s", error.description.c_str());
    displayError();
    setWorking(false);
}

int RootViewController2::numberOfRowsInSection(ui::TableView&, int)
{
    return metadata_ ? static_cast<int>(metadata_->contents.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> RootViewController2::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = CloudBrowser::cell(table);
    const DropboxMetadata& entry = metadata_->contents.at(static_cast<std::size_t>(path.row));
    fillCell(*cell, foundation::lastPathComponent(entry.path), entry.isDirectory,
        entry.isDirectory ? "" : sizeText(entry.totalBytes), true);
    return cell;
}

void RootViewController2::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, true);
    if (!metadata_ || path.row < 0 || path.row >= static_cast<int>(metadata_->contents.size()))
        return;
    const DropboxMetadata entry = metadata_->contents[static_cast<std::size_t>(path.row)];
    if (entry.isDirectory) {
        navigationController()->pushViewController(initWithPath(entry.path), true);
        return;
    }
    openFile(entry);
}

void RootViewController2::openFile(const DropboxMetadata& entry)
{
    std::string name = foundation::lastPathComponent(entry.path);
    auto local = cloud_local_path(name);
    // A name without a local path counts as Kind::other and is refused below, so past that check
    // local holds a value.
    LocalCopy copy = local ? cloud_local_copy(*local) : LocalCopy { LocalCopy::Kind::other, 0 };
    if (copy.kind == LocalCopy::Kind::other) {
        refuseLocalCopy(name);
        return;
    }
    dropbox_download_start = 0;
    dropbox_download_total = entry.totalBytes;
    currentPhotoPath_ = entry.path;
    currentLocalPath_ = *local;
    std::string title = ui_string_or(kDownloadTitleString, kDownloading) + " '" + name + "' ...";
    if (copy.kind == LocalCopy::Kind::file) {
        foundation::NSLog("File exists size %lld of %lld", static_cast<long long>(copy.size),
            static_cast<long long>(entry.totalBytes));
        // For a remote file of 1000 bytes, a copy of 1000 or more opens at once; a copy of 700
        // sets the start to 700 and the download goes ahead.
        if (copy.size >= entry.totalBytes) {
            viewFile(*local);
            return;
        }
        dropbox_download_start = copy.size;
    } else {
        foundation::NSLog("File not found");
    }
    restClient_->loadFileIntoPath(entry.path, *local);
    foundation::NSLog("%s\n%s", entry.path.c_str(), local->c_str());
    showProgress(title);
    setProgress(dropbox_download_start, dropbox_download_total);
}

void RootViewController2::restClientLoadProgressForFile(DropboxRestClient&, float progress, const std::string&)
{
    // The bar starts at the share of a smaller local copy, though the whole file comes again.
    double shown = static_cast<double>(dropbox_download_start)
        + progress * static_cast<double>(dropbox_download_total - dropbox_download_start);
    // With a start of 300 and a total of 1000, progress 0.5 shows 300 + 0.5 * 700 = 650; progress
    // 1 reaches the total whatever the start.
    setProgress(static_cast<int64_t>(shown), dropbox_download_total);
}

void RootViewController2::restClientLoadedFile(
    DropboxRestClient&, const std::string& destPath, const std::string& contentType)
{
    foundation::NSLog(
        "loadedFile to %s  type %s", foundation::lastPathComponent(destPath).c_str(), contentType.c_str());
    closeProgress(false);
    viewFile(destPath);
}

void RootViewController2::restClientLoadFileFailedWithError(DropboxRestClient&, const foundation::URLError& error)
{
    foundation::NSLog("loadedFile error %s ", error.description.c_str());
    closeProgress(true);
    displayError();
}

void RootViewController2::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Only the first button of the progress alert cancels; clicks on other alerts change nothing.
    if (&alert != progressAlert() || index != 0)
        return;
    foundation::NSLog("cancel loadedFile %s ", currentPhotoPath_.c_str());
    // The load is identified by its remote path, the same string openFile passed to
    // loadFileIntoPath.
    restClient_->cancelFileLoad(currentPhotoPath_);
    closeProgress(false);
}
