/*
 * Shows the shared docs_titles as a table and opens the tapped document from Downloads, fetching
 * it first when it is not there. The client reports to a single owner, so this controller makes
 * itself the owner when built and again each time it appears. A tap records the download in the
 * globals below, and the progress, completion and cancel handlers work from them, as the client's
 * callbacks carry no path.
 */
#include "network/cloud/google_docs/DocsViewController.h"

#include "network/cloud/CloudDownloads.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <sys/stat.h>
#include <unistd.h>

std::string docs_download_uri;
std::string docs_download_path;
int64_t docs_download_offset = 0;
int64_t docs_received = 0;

std::shared_ptr<DocsViewController> DocsViewController::initWithFile2WithDoc(
    const std::string& name, const std::shared_ptr<GoogleDocs>& googledocs)
{
    return std::shared_ptr<DocsViewController>(new DocsViewController(name, googledocs));
}

DocsViewController::DocsViewController(const std::string& name, const std::shared_ptr<GoogleDocs>& googledocs)
    : googledocs_(googledocs)
{
    if (googledocs)
        googledocs->setOwner(this);
    setTitle(name.empty() ? kTitle : name);
}

DocsViewController::~DocsViewController()
{
    // The client holds a plain pointer to its owner, so it must not outlive this object there.
    // Another screen may have taken over meanwhile, and its registration is left in place.
    if (auto docs = googledocs_.lock(); docs && docs->owner() == this)
        docs->setOwner(nullptr);
}

void DocsViewController::viewDidLoad()
{
    tableView()->reloadData();
    if (auto docs = googledocs_.lock(); docs && !docs->incompleteList().empty())
        showAlert(kTitle, docs->incompleteList());
}

void DocsViewController::viewWillAppear(bool animated)
{
    CloudBrowser::viewWillAppear(animated);
    // A screen shown in between may have become the owner; without this its reports would not come
    // back here.
    if (auto docs = googledocs_.lock())
        docs->setOwner(this);
}

int DocsViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(docs_titles.size());
}

std::shared_ptr<ui::TableViewCell> DocsViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = CloudBrowser::cell(table);
    const std::string& title = docs_titles.at(static_cast<std::size_t>(path.row));
    // The list holds neither folders nor sizes, so each row is a plain file with an empty size.
    fillCell(*cell, title, false, "", false);
    return cell;
}

void DocsViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, true);
    auto docs = googledocs_.lock();
    if (!docs || path.row < 0 || path.row >= static_cast<int>(docs_titles.size()))
        return;
    std::string title = docs_titles[static_cast<std::size_t>(path.row)];
    auto local = cloud_local_path(title);
    LocalCopy copy = local ? cloud_local_copy(*local) : LocalCopy { LocalCopy::Kind::other, 0 };
    if (copy.kind == LocalCopy::Kind::other) {
        refuseLocalCopy(title);
        return;
    }
    // Titles and addresses share their index, so the row picks both.
    docs_download_uri = docs_uris[static_cast<std::size_t>(path.row)];
    docs_received = 0;
    docs_download_offset = 0;
    docs_download_path = *local;
    std::string alertTitle = downloadTitle(foundation::lastPathComponent(*local));
    // With no remote size to compare, a regular file of this name counts as the whole document. A
    // download is therefore only started with offset 0.
    if (copy.kind == LocalCopy::Kind::file) {
        docs_download_offset = copy.size;
        foundation::NSLog(
            "File exists size %lld of %lld", static_cast<long long>(copy.size), static_cast<long long>(copy.size));
        viewFile(*local);
        return;
    }
    foundation::NSLog("File not found");
    showProgress(alertTitle);
    docs->downloadEntry2AtDstPath(docs_download_uri, docs_download_offset, docs_download_path);
}

void DocsViewController::googleDocsDownloadProgressReceivedData(GoogleDocs&, int64_t bytes)
{
    docs_received += bytes;
    int64_t done = docs_received + docs_download_offset;
    // The callback brings increments: 400 and then 600 bytes make 1000 done. Without an announced
    // length the total simply follows the amount done.
    int64_t total = docs_expected_length >= 0 ? docs_download_offset + docs_expected_length : done;
    setProgress(done, total);
}

void DocsViewController::googleDocsDownloadCompleteDataError(
    GoogleDocs&, const foundation::Data*, const std::optional<foundation::URLError>& error)
{
    closeProgress(false);
    if (error) {
        foundation::NSLog("Google Docs download failed: %s", error->description.c_str());
        showAlert(kTitle,
            "\"" + foundation::lastPathComponent(docs_download_path)
                + "\" could not be downloaded: " + error->description);
        return;
    }
    viewFile(docs_download_path);
}

void DocsViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (&alert != progressAlert() || index != 0)
        return;
    // Stopping comes before the removal below, since the stop itself writes the partial file.
    if (auto docs = googledocs_.lock())
        docs->stopFetcher();
    closeProgress(false);
    // The stop put the part received at the path; a cancelled download leaves nothing.
    struct stat st;
    // lstat does not follow links, so a symbolic link or a directory at the path is left
    // untouched.
    if (lstat(docs_download_path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(docs_download_path.c_str());
}
