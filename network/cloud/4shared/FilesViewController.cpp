/*
 * Shows one folder of the account as a table and acts on taps. The factory asks for the folder's
 * items at once, and the reply fills the shared File object that the table reads. A tapped folder
 * pushes another browser, while a tapped file is opened locally, or its direct link is requested
 * and then played or downloaded. The tapped item and the play choice live in globals between the
 * tap and the link's reply, so they must be set before send is called.
 */
#include "network/cloud/4shared/FilesViewController.h"

#include "network/cloud/4shared/SoapMessage.h"
#include "network/cloud/CloudDownloads.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "shell/FileOpeners.h"
#include "shell/FileTypes.h"

#include <cstdio>

// One pair for all browsers on the navigation stack: directLink takes the name from here, because
// the reply carries only the link.
std::shared_ptr<File> fourshared_current_item;
bool fourshared_play_mode = false;

namespace {

constexpr const char* kChoiceTitle = "Alert";
constexpr const char* kDownloading = "Downloading";


} // namespace

std::shared_ptr<FilesViewController> FilesViewController::initWithFileWithUserWithPass(
    std::shared_ptr<File> folder, const std::string& login, const std::string& password)
{
    auto browser = std::shared_ptr<FilesViewController>(new FilesViewController(std::move(folder), login, password));
    // Sent before the view is loaded, which is why replied checks isViewLoaded() and viewDidLoad
    // looks at fetcher_.
    browser->send(Operation::items, std::to_string(browser->file_->Id));
    return browser;
}

FilesViewController::FilesViewController(std::shared_ptr<File> folder, std::string login, std::string password)
    : file_(std::move(folder))
    , LOGIN(std::move(login))
    , PASSWORD(std::move(password))
{
    setTitle(file_->name.empty() ? kDefaultTitle : file_->name);
}

FilesViewController::~FilesViewController()
{
    // The alert holds this object as its delegate, so it is detached first; dismissing it then
    // cannot call back into a browser being destroyed.
    if (choiceAlert_) {
        choiceAlert_->setDelegate(nullptr);
        choiceAlert_->dismissWithClickedButtonIndex(0, false);
    }
}

void FilesViewController::viewDidLoad()
{
    // The listing request is usually under way by now, so the working state is switched off only
    // when no request is running.
    bool running = fetcher_ != nullptr;
    installActivityIndicator();
    if (!running)
        setWorking(false);
}

void FilesViewController::send(Operation operation, const std::string& param)
{
    // The parameter is the folder's Id in decimal for "getItems" and the item's stored link for
    // "getDirectLink".
    auto request = SoapMessage::soapRequestWithFunctionLoginPasswordAndParam(
        operation == Operation::items ? "getItems" : "getDirectLink", LOGIN, PASSWORD, param);
    if (!request) {
        showAlert(kDefaultTitle, "The 4shared service is not set up for a secure connection.");
        return;
    }
    setWorking(true);
    // One request at a time: assigning here destroys the CloudRequest held before. The callback
    // uses a bare this, and the request is owned by this browser.
    fetcher_ = CloudRequest::start(
        *request, SoapMessage::kMaxReplyBytes, [this, operation](CloudReply reply) { replied(operation, reply); });
}

void FilesViewController::replied(Operation operation, const CloudReply& reply)
{
    // The request whose callback is running is moved into a local, so it lives until this function
    // returns while fetcher_ already reads as idle.
    auto keep = std::move(fetcher_);
    setWorking(false);
    if (reply.error || !reply.succeeded()) {
        std::string reason = reply.error ? reply.error->description : "status " + std::to_string(reply.status);
        foundation::NSLog("Connection failed: %s", reason.c_str());
        showAlert(kDefaultTitle, "4shared did not answer: " + reason);
        return;
    }
    auto answer = SoapMessage::soapReturnFromData(reply.body);
    if (!answer) {
        foundation::NSLog("Soap response parsing error");
        return;
    }
    if (operation == Operation::items) {
        // A reply without items leaves content unset, and the table then shows no rows.
        file_->content = SoapMessage::filesValue(answer->element);
        if (isViewLoaded())
            tableView()->reloadData();
        return;
    }
    directLink(cloudxml::text(answer->element));
}

// Takes the link that was asked for and either plays it or starts the download. Playing needs both
// the user's choice and a playable extension; everything else goes on to the download.
void FilesViewController::directLink(const std::string& link)
{
    if (!fourshared_current_item)
        return;
    const std::string& name = fourshared_current_item->name;
    bool playable = is_playable_extension(foundation::lowercasePathExtension(name));
    if (fourshared_play_mode && playable) {
        if (auto openers = registered_file_openers())
            openers->playVideoFromFrom2(link, 0, 0);
        return;
    }
    // Downloads is looked at again because a file of that name may have appeared since the tap.
    // Anything already there, of whatever kind, stops the download, so it is not written over.
    auto local = cloud_local_path(name);
    if (!local || cloud_local_copy(*local).kind != LocalCopy::Kind::none) {
        refuseLocalCopy(name);
        return;
    }
    progressBar_ = DownloadProgressBar::createAndStartWithURLDelegateMessageFilenameResume(
        link, this, std::string(kDownloading) + " \"" + foundation::lastPathComponent(*local) + "\"...", *local, false);
}

int FilesViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return file_->content ? static_cast<int>(file_->content->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> FilesViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = CloudBrowser::cell(table);
    const File& item = *file_->content->at(static_cast<std::size_t>(path.row));
    fillCell(*cell, item.name, item.isDir(), item.isDir() ? "" : sizeText(item.size), true);
    return cell;
}

void FilesViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, true);
    // Rows are checked against the present content, since filesValue may have replaced or cleared
    // it.
    if (!file_->content || path.row < 0 || path.row >= static_cast<int>(file_->content->size()))
        return;
    // The File itself is shared, not copied, so a subfolder's browser stores the items it fetches
    // in the same object this listing holds.
    fourshared_current_item = file_->content->at(static_cast<std::size_t>(path.row));
    const File& item = *fourshared_current_item;
    if (item.isDir()) {
        navigationController()->pushViewController(
            initWithFileWithUserWithPass(fourshared_current_item, LOGIN, PASSWORD), true);
        return;
    }
    // A local copy wins over the network. A name that gives no local path counts as "other" and is
    // refused like an entry that is not a file.
    auto local = cloud_local_path(item.name);
    LocalCopy copy = local ? cloud_local_copy(*local) : LocalCopy { LocalCopy::Kind::other, 0 };
    if (copy.kind == LocalCopy::Kind::file) {
        viewFile(*local);
        return;
    }
    if (copy.kind == LocalCopy::Kind::other) {
        refuseLocalCopy(item.name);
        return;
    }
    if (is_playable_extension(foundation::lowercasePathExtension(item.name))) {
        handleURL(item.name);
        return;
    }
    // An earlier "Play" choice stays in the global, so it is cleared before asking for a plain
    // download.
    fourshared_play_mode = false;
    send(Operation::directLink, item.link);
}

void FilesViewController::handleURL(const std::string& name)
{
    choiceAlert_ = std::make_shared<ui::AlertView>(
        kChoiceTitle, name, this, "Cancel", std::vector<std::string> { "Download", "Play" });
    choiceAlert_->setTag(kChoiceAlertTag);
    choiceAlert_->show();
}

void FilesViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() == kChoiceAlertTag) {
        // Button 0 is "Cancel", 1 "Download" and 2 "Play"; cancelling leaves the globals as they
        // were and sends nothing.
        if (index == 1 || index == 2) {
            fourshared_play_mode = index == 2;
            if (fourshared_current_item)
                send(Operation::directLink, fourshared_current_item->link);
        }
        return;
    }
    if (index == 0 && progressBar_) {
        progressBar_->cancel();
        progressBar_.reset();
    }
}

void FilesViewController::downloadCompleteWithPath(DownloadProgressBar&, const std::string& path)
{
    progressBar_.reset();
    viewFile(path);
}

void FilesViewController::downloadFailedWithError(DownloadProgressBar& download, const foundation::URLError& error)
{
    // The name is copied out first, because the reset below may release the very object that
    // download refers to.
    std::string name = download.filename();
    progressBar_.reset();
    showAlert(kDefaultTitle, "\"" + name + "\" could not be downloaded: " + error.description);
}
