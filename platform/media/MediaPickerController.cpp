/*
 * Shows media items in a table whose ticks are a set of row indexes. The constructor fills items_
 * once, so the indexes stay valid; taps reach toggleRow(), which edits the set and reloads the
 * table, and the cells draw their checkmarks from it. done() turns the set back into items for the
 * delegate.
 */
#include "platform/media/MediaPickerController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace media {

MediaPickerController::MediaPickerController(unsigned mediaTypes)
{
    for (auto& item : MediaQuery::songsQuery().items())
        if (item->mediaType & mediaTypes)
            items_.push_back(item);
    // Both handlers hold a plain this, so the buttons must not fire once the controller is gone.
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::cancel, [this](ui::BarButtonItem&) { cancel(); }));
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::done, [this](ui::BarButtonItem&) { done(); }));
}

void MediaPickerController::setPrompt(const std::string& prompt)
{
    prompt_ = prompt;
    setTitle(prompt);
}

void MediaPickerController::toggleRow(int row)
{
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return;
    // erase() returns 0 for a row that was not ticked. With single choice and row 2 ticked, a tap
    // on 5 leaves {5}, and another tap on 5 leaves nothing.
    if (picked_.erase(row) == 0) {
        if (!multiple_)
            picked_.clear();
        picked_.insert(row);
    }
    if (isViewLoaded())
        tableView()->reloadData();
}

void MediaPickerController::done()
{
    std::vector<MediaItemPtr> chosen;
    for (int row : picked_)
        chosen.push_back(items_[row]);
    // With nothing ticked the delegate gets an empty collection, not a cancel.
    if (delegate_)
        delegate_->mediaPickerDidPickMediaItems(*this, MediaItemCollection(std::move(chosen)));
}

void MediaPickerController::cancel()
{
    if (delegate_)
        delegate_->mediaPickerDidCancel(*this);
}

std::shared_ptr<ui::TableViewCell> MediaPickerController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath)
{
    static const std::string kCell = "MediaPickerCell";
    auto cell = table.dequeueReusableCellWithIdentifier(kCell);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::subtitle, kCell);
    const auto& item = items_[indexPath.row];
    // Without a title the file name stands in: "/m/a.ogg" shows "a.ogg". With no slash, npos + 1
    // wraps to 0 and the whole path is kept.
    cell->textLabel()->setText(item->title.value_or(item->path.substr(item->path.rfind('/') + 1)));
    // Set even when empty, since a reused cell may still hold another row's artist.
    cell->detailTextLabel()->setText(item->artist.value_or(""));
    cell->setAccessoryType(picked_.count(indexPath.row) ? ui::TableViewCellAccessoryType::checkmark
                                                        : ui::TableViewCellAccessoryType::none);
    return cell;
}

void MediaPickerController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRowAtIndexPath(indexPath, false);
    toggleRow(indexPath.row);
}

} // namespace media
