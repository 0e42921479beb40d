/*
 * Fills the source menu and reports the chosen row. Rows are plain numbers shared by the titles,
 * the stored current source and the delegate call, so their order is part of the contract with the
 * delegate. A tap is stored by rowTapped, and cellChangedAtIndexPath passes the row on.
 */
#include "library/CloudSorterViewController.h"

#include "platform/ui/TableViewCell.h"
#include "shell/UIStrings.h"

namespace {
constexpr const char* kCellIdentifier = "Cell";
constexpr int kLocalFilesString = 50;
constexpr int kMusicLibraryString = 81;
constexpr int kWebBrowserString = 24;
// Holds the titles of rows 3 and up, so its length must stay kSourceCount - 3, now 5.
constexpr const char* kRemoteSources[] = { "UPnP", "Google Docs", "Dropbox", "box.net", "Samba" };
} // namespace

CloudSorterViewController::CloudSorterViewController(int currentSource)
    : TableMenuController(kSize, { 0, 0, kSize.width, kSize.height }, ui::TableViewStyle::plain)
    , subviewsLayoutType_(currentSource)
{
}

std::string CloudSorterViewController::titleForRow(int row)
{
    switch (row) {
    case 0:
        return uiStrings[kLocalFilesString];
    case 1:
        return "iPod " + uiStrings[kMusicLibraryString];
    case 2:
        return uiStrings[kWebBrowserString];
    default:
        // Row 3 gives entry 0, "UPnP", and row 7 gives entry 4, "Samba"; row 8 or a negative row
        // gives an empty text.
        if (row >= 3 && row < kSourceCount)
            return kRemoteSources[row - 3];
        return {};
    }
}

std::shared_ptr<ui::TableViewCell> CloudSorterViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::gray);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::none);
    cell->textLabel()->setText(titleForRow(indexPath.row));
    return cell;
}

void CloudSorterViewController::rowTapped(ui::IndexPath indexPath)
{
    subviewsLayoutType_ = indexPath.row;
    tableView()->reloadData();
}

void CloudSorterViewController::cellChangedAtIndexPath(ui::IndexPath indexPath)
{
    tableView()->reloadData();
    // The delegate gets the row from the index path, not from the stored one.
    if (sorterDelegate_)
        sorterDelegate_->cloudSorterViewControllerDidUpdateStyle(*this, indexPath.row);
}
