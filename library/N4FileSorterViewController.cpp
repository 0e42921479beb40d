/*
 * Shows a shared array of sort descriptors as a table, one row each, with the text telling the key
 * and the picture the direction. A tap flips a direction and a drag changes the order; both write
 * straight into the shared array and then hand that same array to the delegate, if one is set.
 * Without an array the table has no rows.
 */
#include "library/N4FileSorterViewController.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

namespace {
constexpr const char* kCellIdentifier = "Cell";
} // namespace

// The table takes what the header strip leaves: it starts 44 down and is 220 - 44 = 176 high.
N4FileSorterViewController::N4FileSorterViewController(ui::TableViewStyle style)
    : TableMenuController(kSize, { 0, kHeaderHeight, kSize.width, kSize.height - kHeaderHeight }, style)
{
}

void N4FileSorterViewController::loadView()
{
    TableMenuController::loadView();
    auto header = std::make_shared<ui::ImageView>(ui::Image::imageNamed("header.png"));
    view()->addSubview(header);
}

void N4FileSorterViewController::viewDidAppear(bool animated)
{
    TableMenuController::viewDidAppear(animated);
    // Reorder controls on every row; rows stay tappable while editing.
    tableView()->setEditing(true, true);
}

std::string N4FileSorterViewController::titleForKey(const std::string& key)
{
    if (key == "type")
        return "Type";
    if (key == "name")
        return "Name";
    if (key == "creationDate")
        return "Creation Date";
    return "Modification Date";
}

int N4FileSorterViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // The zero for a missing array also guards cellForRowAtIndexPath, which dereferences the array
    // unchecked.
    return descriptors_ ? static_cast<int>(descriptors_->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> N4FileSorterViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::gray);
    const SortDescriptor& d = descriptors_->at(static_cast<size_t>(indexPath.row));
    // A reused cell still carries the text and picture of its former row, so both are set each
    // time.
    cell->textLabel()->setText(titleForKey(d.key));
    cell->imageView()->setImage(ui::Image::imageNamed(d.ascending ? "ascending.png" : "descending.png"));
    return cell;
}

void N4FileSorterViewController::cellChangedAtIndexPath(ui::IndexPath indexPath)
{
    // The row may have moved or gone while the report waited.
    if (!descriptors_ || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= descriptors_->size())
        return;
    SortDescriptor& d = (*descriptors_)[static_cast<size_t>(indexPath.row)];
    d.ascending = !d.ascending;
    tableView()->reloadData();
    if (sorterDelegate_)
        sorterDelegate_->fileSorterViewControllerDidUpdateDataSource(*this, descriptors_);
}

void N4FileSorterViewController::moveRowAtIndexPath(ui::TableView&, ui::IndexPath from, ui::IndexPath to)
{
    if (!descriptors_)
        return;
    auto& list = *descriptors_;
    if (from.row < 0 || to.row < 0 || static_cast<size_t>(from.row) >= list.size()
        || static_cast<size_t>(to.row) >= list.size())
        return;
    // A copy, because erase shifts the elements and a reference would then name another
    // descriptor.
    SortDescriptor moved = list[static_cast<size_t>(from.row)];
    list.erase(list.begin() + from.row);
    // The target row counts in the list after the removal: moving 0 to 2 in A, B, C, D leaves B,
    // C, D and then gives B, C, A, D. Moving to 3 inserts at the end of the shortened list.
    list.insert(list.begin() + to.row, moved);
    if (sorterDelegate_)
        sorterDelegate_->fileSorterViewControllerDidUpdateDataSource(*this, descriptors_);
}
