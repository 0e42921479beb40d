#include "network/archive/zipViewController.h"

#include "network/archive/RarReader.h"
#include "network/archive/ZipReader.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "shell/FileOpeners.h"
#include "shell/FileTypes.h"
#include "shell/UIStrings.h"

#include <cstdio>
#include <fstream>
#include <thread>

std::weak_ptr<zipViewController> current_archive_screen;
std::atomic<int> archive_cancel_flag { 0 };
int archive_progress_count = 1;

namespace {

const char* const kExtractAllTitle = "Extract All";
const char* const kProgressTitle = "Uncompress";
const ui::Rect kProgressLabelFrame { 120, 90, 50, 40 };

// Zip archives start with a local file header, or with the end record when they are empty.
bool looksLikeZip(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    if (!in.read(magic, sizeof magic))
        return false;
    return magic[0] == 'P' && magic[1] == 'K' && ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6));
}

bool isZipExtension(const std::string& path)
{
    std::string extension = foundation::lowercasePathExtension(path);
    return extension == "zip";
}

} // namespace

int archive_progress_tick()
{
    // The flag as it stood when the step was shown, so a cancel seen at "k of N" lets entry k
    // finish and stops before the next.
    int stop = 0;
    foundation::RunLoop::main().postSync([&stop] {
        if (auto screen = current_archive_screen.lock())
            screen->updateUI();
        stop = archive_cancel_flag.load();
    });
    return stop;
}

std::shared_ptr<zipViewController> zipViewController::initWithPath(const std::string& path)
{
    std::shared_ptr<zipViewController> screen(new zipViewController(path));
    current_archive_screen = screen;
    return screen;
}

zipViewController::zipViewController(std::string path)
    : ui::TableViewController(ui::TableViewStyle::plain)
    , path_(std::move(path))
{
    setTitle(foundation::lastPathComponent(path_));
}

zipViewController::~zipViewController()
{
    if (progressAlert_) {
        progressAlert_->setDelegate(nullptr);
        progressAlert_->dismissWithClickedButtonIndex(0, false);
    }
}

std::string zipViewController::destinationFolder() const
{
    std::string folder = foundation::stringByDeletingLastPathComponent(path_);
    return folder.empty() ? "." : folder;
}

void zipViewController::viewDidLoad()
{
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        kExtractAllTitle, ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { extractAll(); }));
    activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::gray);
    view()->addSubview(activityIndicator_);

    // The content decides, so a zip whose extension is written "Zip" still reads as one.
    isZIP_ = looksLikeZip(path_) || isZipExtension(path_);
    if (isZIP_) {
        reader_ = ZipReader::open(path_);
        if (!reader_)
            foundation::NSLog("Failure to open archive");
    } else {
        foundation::NSLog("Rar File: %s", path_.c_str());
        auto rar = RarReader::open(path_);
        if (rar && rar->listingIncomplete())
            foundation::NSLog("Rar archive damaged after entry %zu", rar->entryNames().size());
        reader_ = std::move(rar);
    }
    if (reader_) {
        fileMutableArray_ = reader_->entryNames();
        tot_ = static_cast<int>(fileMutableArray_.size());
        tableView()->reloadData();
        return;
    }
    tot_ = 0;
    // After the push that loaded the view has finished.
    std::weak_ptr<ViewController> weak = weak_from_this();
    foundation::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto* navigation = self->navigationController();
            navigation && navigation->topViewController() == self.get())
            navigation->popViewControllerAnimated(true);
    });
}

int zipViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(fileMutableArray_.size());
}

std::shared_ptr<ui::TableViewCell> zipViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::subtitle, kCellIdentifier);
    const std::string& name = fileMutableArray_.at(static_cast<size_t>(path.row));
    cell->imageView()->setImage(file_type_icon(name.c_str()));
    cell->textLabel()->setText(name);
    return cell;
}

void zipViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    table.deselectRowAtIndexPath(path, true);
    if (isZIP_)
        execZip(path.row);
    else
        execRarOption(path.row, 1);
}

EntryResult zipViewController::extractRow(int row, bool open)
{
    if (!reader_ || row < 0 || row >= tot_)
        return { EntryStatus::failed, "", "no such entry" };
    EntryResult result = reader_->extractEntryAtIndex(static_cast<size_t>(row), destinationFolder());
    const std::string& name = fileMutableArray_[static_cast<size_t>(row)];
    if (!result.ok()) {
        foundation::NSLog("Archive extraction failed: %s: %s", name.c_str(), result.reason.c_str());
        if (open)
            showFailure(name + ": " + result.reason);
        return result;
    }
    if (isZIP_)
        foundation::NSLog("Archive unzip success");
    if (open && result.status == EntryStatus::extracted)
        viewFile(result.path);
    return result;
}

EntryResult zipViewController::execZip(int row)
{
    return extractRow(row, true);
}

EntryResult zipViewController::execRarOption(int row, int option)
{
    if (row >= 0 && row < tot_)
        foundation::NSLog(
            "\n%s/%s \n", destinationFolder().c_str(), fileMutableArray_[static_cast<size_t>(row)].c_str());
    return extractRow(row, option != 0);
}

void zipViewController::viewFile(const std::string& path)
{
    view_file(path);
}

void zipViewController::showFailure(const std::string& message)
{
    failureAlert_ = std::make_shared<ui::AlertView>(
        ui_string_or(kErrorTitleString, "Error"), message, nullptr, ui_string_or(kOKButtonString, "OK"));
    failureAlert_->show();
}

void zipViewController::showProgress(const std::string& title)
{
    ProgressAlert progress = show_progress_alert(title + " ...", this, kProgressAlertTag, kProgressLabelFrame);
    progressAlert_ = progress.alert;
    progressBar_ = progress.bar;
    progressLabel_ = progress.label;
}

void zipViewController::setWorking(bool working)
{
    working_ = working;
    if (!activityIndicator_)
        return;
    if (working) {
        // Centred in what shows now: the table may have been laid out or scrolled since loading.
        auto bounds = view()->bounds();
        activityIndicator_->setCenter(
            { bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 });
        activityIndicator_->startAnimating();
    } else
        activityIndicator_->stopAnimating();
}

void zipViewController::updateUI()
{
    if (tot_ <= 0)
        return;
    if (progressBar_)
        progressBar_->setProgress(static_cast<float>(archive_progress_count) / static_cast<float>(tot_));
    if (progressLabel_)
        progressLabel_->setText(std::to_string(archive_progress_count) + " of " + std::to_string(tot_));
    ++archive_progress_count;
}

int zipViewController::progressTick()
{
    int stop = 0;
    foundation::RunLoop::main().postSync([this, &stop] {
        updateUI();
        stop = archive_cancel_flag.load();
    });
    return stop;
}

void zipViewController::extractAll()
{
    if (extracting_)
        return;
    archive_progress_count = 1;
    if (tot_ == 0 || !reader_)
        return;
    extracting_ = true;
    // Cleared here, before the worker exists, so a cancel that comes early is never lost.
    archive_cancel_flag = 0;
    showProgress(kProgressTitle);
    auto self = std::static_pointer_cast<zipViewController>(shared_from_this());
    std::thread([self]() mutable {
        ExtractionSummary summary = self->doExec();
        // The worker's reference moves into the main-thread step, so the screen is freed there.
        foundation::RunLoop::main().post([self = std::move(self), summary] { self->finishExtraction(summary); });
    }).detach();
}

ExtractionSummary zipViewController::doExec()
{
    foundation::RunLoop::main().postSync([this] { setWorking(true); });
    ExtractionSummary summary = reader_->extractAll(
        destinationFolder(), [this] { return progressTick(); }, [] { return archive_cancel_flag.load() != 0; });
    if (isZIP_ && summary.complete())
        foundation::NSLog("Archive unzip success");
    return summary;
}

void zipViewController::finishExtraction(const ExtractionSummary& summary)
{
    setWorking(false);
    if (progressAlert_)
        progressAlert_->dismissWithClickedButtonIndex(0, true);
    extracting_ = false;
    lastSummary_ = summary;
    int done = summary.succeeded();
    foundation::NSLog("Extract All: %d of %d entries extracted (%d folders), %d refused, %d failed%s", done,
        summary.total, summary.folders, summary.refused, summary.failed, summary.cancelled ? ", cancelled" : "");
    if (!summary.cancelled && (summary.refused > 0 || summary.failed > 0))
        showFailure(std::to_string(done) + " of " + std::to_string(summary.total) + " entries extracted.\n"
            + summary.firstProblem);
}

void zipViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (&alert == progressAlert_.get() && index == 0)
        archive_cancel_flag = 1;
}
