/*
 * Holds the parts of a cloud folder table that do not depend on the service: the busy indicator,
 * the download alert with its bar, the failure alert and the look of a row. A download on show
 * runs through showProgress, then setProgress as bytes arrive, then closeProgress. These share
 * progress_, whose alert pointer is also the test for whether a download is on show.
 */
#include "network/cloud/CloudBrowser.h"

#include "network/cloud/CloudDownloads.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "shell/FileTypes.h"
#include "shell/UIStrings.h"

#include <cstdio>

namespace {
const ui::Rect kProgressLabelFrame { 90, 90, 225, 40 };
constexpr const char* kDownloading = "Downloading";
constexpr const char* kOK = "OK";
constexpr const char* kFolderImage = "foldericon.png";
} // namespace

CloudBrowser::CloudBrowser()
    : ui::TableViewController(ui::TableViewStyle::plain)
{
}

CloudBrowser::~CloudBrowser()
{
    // The alert has this browser as its delegate, so the link is cut before the dismissal;
    // otherwise the dismissal could call into an object being destroyed.
    if (progress_.alert) {
        progress_.alert->setDelegate(nullptr);
        progress_.alert->dismissWithClickedButtonIndex(0, false);
    }
}

bool CloudBrowser::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    return orientation != ui::InterfaceOrientation::portraitUpsideDown;
}

void CloudBrowser::installActivityIndicator()
{
    activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::white);
    // An idle browser shows nothing in the bar slot, so stopping the animation is enough to hide
    // it.
    activityIndicator_->setHidesWhenStopped(true);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(activityIndicator_));
    activityIndicator_->startAnimating();
    working_ = true;
}

void CloudBrowser::setWorking(bool working)
{
    if (working == working_)
        return;
    // The state is recorded even without an indicator, so working() is right before
    // installActivityIndicator runs.
    working_ = working;
    if (!activityIndicator_)
        return;
    if (working)
        activityIndicator_->startAnimating();
    else
        activityIndicator_->stopAnimating();
}

void CloudBrowser::viewFile(const std::string& path)
{
    cloud_open_file(*this, path);
}

void CloudBrowser::showProgress(const std::string& title)
{
    // A second download replaces the alert of the first. Its delegate is cleared so that the
    // dismissal is not taken for the user's cancel.
    if (progress_.alert) {
        progress_.alert->setDelegate(nullptr);
        progress_.alert->dismissWithClickedButtonIndex(0, false);
    }
    progress_ = show_progress_alert(title, this, kProgressAlertTag, kProgressLabelFrame);
    transfer_.reset();
}

void CloudBrowser::setProgress(int64_t done, int64_t total)
{
    // Progress that comes after closeProgress finds no alert and is dropped.
    if (progress_.alert)
        transfer_.show(progress_.bar, progress_.label, done, total);
}

void CloudBrowser::closeProgress(bool animated)
{
    if (!progress_.alert)
        return;
    // The local variable keeps the alert alive while the members are emptied, so code that runs
    // during the dismissal already sees no download on show.
    auto alert = std::move(progress_.alert);
    progress_ = {};
    alert->dismissWithClickedButtonIndex(0, animated);
}

void CloudBrowser::showAlert(const std::string& title, const std::string& message)
{
    errorAlert_ = std::make_shared<ui::AlertView>(title, message, nullptr, kOK);
    errorAlert_->show();
}

std::string CloudBrowser::sizeText(int64_t bytes)
{
    char text[64];
    // A Kb is 1024 bytes here: 1536 gives "1.50 Kb".
    std::snprintf(text, sizeof text, "%.2f Kb", static_cast<double>(bytes) / 1024.0);
    return text;
}

std::shared_ptr<ui::TableViewCell> CloudBrowser::cell(ui::TableView& table)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::subtitle, kCellIdentifier);
    return cell;
}

void CloudBrowser::fillCell(
    ui::TableViewCell& cell, const std::string& name, bool folder, const std::string& detail, bool discloseFolders)
{
    // A reused cell still has the content of its earlier row, so each part is set, including an
    // accessory of none.
    cell.textLabel()->setText(name);
    cell.detailTextLabel()->setText(detail);
    cell.imageView()->setImage(folder ? ui::Image::imageNamed(kFolderImage) : file_type_icon(name.c_str()));
    cell.setAccessoryType(folder && discloseFolders ? ui::TableViewCellAccessoryType::disclosureIndicator
                                                    : ui::TableViewCellAccessoryType::none);
}

std::string CloudBrowser::downloadTitle(const std::string& name)
{
    return ui_string_or(kDownloadTitleString, kDownloading) + " \"" + name + "\"...";
}

void CloudBrowser::refuseLocalCopy(const std::string& name)
{
    showAlert(ui_string_or(kDownloadTitleString, kDownloading),
        "\"" + name
            + "\" cannot be saved in Downloads: the name is not usable there, or something other than a file "
              "has it.");
}
