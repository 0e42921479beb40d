/*
 * Shows one Box folder as a table and opens what the user picks. Loading the view starts a worker
 * that fetches the listing and hands it to folderRetrievalCallback on the main thread, which fills
 * the table or leaves the screen. Picking a folder pushes another browser of the same class.
 * Picking a file goes through openFile: a local copy is viewed directly, otherwise a download
 * address is requested, then a progress bar object does the download and reports back through the
 * delegate methods. A non-null progressBar_ is the mark of a running download.
 */
#include "network/cloud/box/BoxFolderChooserTableViewController.h"

#include "network/cloud/CloudDownloads.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

std::string box_download_path;

namespace {
// Clicks on alerts with this tag never cancel a download.
constexpr int kIgnoredAlertTag = 2;
} // namespace

// The style is not used; the root folder is opened whatever is passed.
std::shared_ptr<BoxFolderChooserTableViewController> BoxFolderChooserTableViewController::initWithStyle(
    ui::TableViewStyle)
{
    return std::shared_ptr<BoxFolderChooserTableViewController>(
        new BoxFolderChooserTableViewController(BoxAccount::kRootFolder, kRootTitle));
}

std::shared_ptr<BoxFolderChooserTableViewController> BoxFolderChooserTableViewController::initWithFolderIDWithTitle(
    const std::string& folderId, const std::string& title)
{
    return std::shared_ptr<BoxFolderChooserTableViewController>(
        new BoxFolderChooserTableViewController(folderId, title));
}

BoxFolderChooserTableViewController::BoxFolderChooserTableViewController(std::string folderId, std::string title)
    : folderid_(std::move(folderId))
    , account_(BoxAccount::shared())
{
    setTitle(title);
}

BoxFolderChooserTableViewController::~BoxFolderChooserTableViewController() = default;

void BoxFolderChooserTableViewController::viewDidLoad()
{
    installActivityIndicator();
    // The worker keeps the screen alive until its answer has been handed over.
    auto self = std::static_pointer_cast<BoxFolderChooserTableViewController>(shared_from_this());
    // The login state is read and the folder id copied here, on the main thread, since isLoggedIn
    // must not run on the worker. The account may be held by reference because it is a static
    // object.
    std::thread([self, &account = account_, signedIn = account_.isLoggedIn(), folder = folderid_]() mutable {
        std::optional<BoxFolderModel> listing;
        if (signedIn)
            listing = BoxClient::folderListingFromWorker(folder, account);
        if (listing)
            foundation::NSLog("Box folder %s: %s", folder.c_str(), listing->description().c_str());
        // Waiting for the main thread keeps listing, which is captured by reference, alive until
        // it has been moved out.
        foundation::RunLoop::main().postSync([&] { self->folderRetrievalCallback(std::move(listing)); });
        // The screen is let go on the thread that owns it.
        foundation::RunLoop::main().post([self = std::move(self)] {});
    }).detach();
}

void BoxFolderChooserTableViewController::folderRetrievalCallback(std::optional<BoxFolderModel> listing)
{
    if (!listing) {
        showAlert(kListingErrorTitle, kListingErrorMessage);
        // The user may have moved on while the listing ran. Popping without this test would take
        // away whichever screen is now on top.
        if (auto* navigation = navigationController(); navigation && navigation->topViewController() == this)
            navigation->popViewControllerAnimated(true);
        return;
    }
    // Must be stored before the reload, which asks for row counts and cells from the model.
    folderModel_ = std::move(listing);
    tableView()->reloadData();
    setWorking(false);
}

int BoxFolderChooserTableViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // The table stays empty until the listing arrives, so no cell is requested while there is no
    // model.
    return folderModel_ ? folderModel_->folderCount + folderModel_->fileCount : 0;
}

std::shared_ptr<ui::TableViewCell> BoxFolderChooserTableViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath path)
{
    auto cell = CloudBrowser::cell(table);
    const BoxItem& item = folderModel_->entries.at(static_cast<std::size_t>(path.row));
    // Depends on the folders standing first in entries: with 2 folders and 3 files, rows 0 and 1
    // are folders and row 2 is the first file.
    const bool folder = path.row < folderModel_->folderCount;
    fillCell(*cell, item.name, folder, folder ? std::to_string(item.fileCount) + " files" : sizeText(item.size), false);
    return cell;
}

void BoxFolderChooserTableViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, true);
    if (!folderModel_ || path.row < 0 || path.row >= static_cast<int>(folderModel_->entries.size()))
        return;
    const BoxItem item = folderModel_->entries[static_cast<std::size_t>(path.row)];
    if (path.row < folderModel_->folderCount) {
        // A folder that could not be saved is only logged; it opens all the same.
        bool saved = BoxAccount::saveFolder(item.id);
        foundation::NSLog("Folder Save Success: %d", saved ? 1 : 0);
        auto browser = initWithFolderIDWithTitle(item.id, item.name);
        // The new browser holds a shared reference to this one, so this screen lives at least as
        // long as the one it opened.
        browser->setFilePathSelectorDelegate(shared_from_this());
        navigationController()->pushViewController(browser, true);
        return;
    }
    openFile(item);
}

// Decides by what lies at the local path. A regular copy is viewed without asking Box, something
// of another kind is refused, and only a free path leads to a download. A name that gives no local
// path is treated like the second case.
void BoxFolderChooserTableViewController::openFile(const BoxItem& item)
{
    auto local = cloud_local_path(item.name);
    LocalCopy copy = local ? cloud_local_copy(*local) : LocalCopy { LocalCopy::Kind::other, 0 };
    if (copy.kind == LocalCopy::Kind::other) {
        refuseLocalCopy(item.name);
        return;
    }
    // Set before any download starts, because cancelling deletes the file at this path.
    box_download_path = *local;
    if (copy.kind == LocalCopy::Kind::file) {
        viewFile(*local);
        return;
    }
    foundation::NSLog("File not found");
    if (!account_.isLoggedIn()) {
        showAlert(kListingErrorTitle, kListingErrorMessage);
        return;
    }
    std::string title = downloadTitle(foundation::lastPathComponent(*local));
    std::string destination = *local;
    // The answer may come after the screen is gone. Title and destination are captured as copies
    // for the same reason: the locals here have ended by then.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Replacing an earlier request destroys it, so an address still awaited for a file picked
    // before no longer arrives and its download does not start.
    urlRequest_ = std::make_unique<BoxClient::DownloadURLRequest>(
        item.id, account_, [this, weak, title, destination](std::optional<std::string> url) {
            if (!weak.lock())
                return;
            if (!url) {
                showAlert(kListingErrorTitle,
                    "\"" + foundation::lastPathComponent(destination)
                        + "\" could not be downloaded: Box did not give its address.");
                return;
            }
            // The final argument asks for a resumable download, which is why cancelling has a
            // partial file to remove.
            progressBar_ = DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
                *url, this, title, destination, true);
        });
}

void BoxFolderChooserTableViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Button 0 is the cancel button. With no download running there is nothing to cancel and no
    // file may be deleted.
    if (alert.tag() == kIgnoredAlertTag || index != 0 || !progressBar_)
        return;
    progressBar_->cancel();
    progressBar_.reset();
    // The resumable cancel left the part received there; a cancelled download leaves nothing.
    struct stat st;
    // lstat looks at the entry itself and not at what a link points to, so a symbolic link or a
    // folder at this path is left in place.
    if (lstat(box_download_path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(box_download_path.c_str());
}

void BoxFolderChooserTableViewController::downloadCompleteWithPath(DownloadProgressBar&, const std::string& path)
{
    // Cleared before the file is opened: from here on a click on an alert finds no running
    // download and cannot delete the finished file.
    progressBar_.reset();
    viewFile(path);
}

void BoxFolderChooserTableViewController::downloadFailedWithError(
    DownloadProgressBar& download, const foundation::URLError& error)
{
    // The name is copied first because the reset may destroy the download it is read from.
    std::string name = download.filename();
    progressBar_.reset();
    showAlert(kListingErrorTitle, "\"" + name + "\" could not be downloaded: " + error.description);
}
