/*
 * Builds a table of four styles and turns a tap into a delayed report. The subclass supplies the
 * row titles through titleForStyle and receives the result through reportStyle. A tap on a new row
 * schedules cellChangedAtIndexPath, then moves the checkmark by changing currentStyle_ and
 * reloading. Until the delay ends, currentStyle() is therefore ahead of what has been reported.
 */
#include "library/StyleMenuController.h"

#include "platform/foundation/Timer.h"
#include "platform/ui/TableViewCell.h"

namespace {
constexpr const char* kCellIdentifier = "Cell";
constexpr const char* kReportKey = "cellChangedAtIndexPath";
} // namespace

StyleMenuController::StyleMenuController(int style, float width)
    : currentStyle_(style)
    , size_ { width, kMenuHeight }
{
    setContentSizeForViewInPopover(size_);
}

StyleMenuController::~StyleMenuController()
{
    // Requests are filed under this object's address, so whatever is still pending is dropped with
    // the menu.
    foundation::cancelPreviousPerformRequests(this);
}

void StyleMenuController::loadView()
{
    ui::Rect frame { 0, 0, size_.width, size_.height };
    auto view = std::make_shared<ui::View>(frame);
    view->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    tableView_ = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::plain);
    tableView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    tableView_->setBounces(false);
    tableView_->setAllowsSelectionDuringEditing(true);
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    view->addSubview(tableView_);
    setView(view);
}

std::shared_ptr<ui::TableViewCell> StyleMenuController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
    // A reused cell keeps its last row's settings, so every property is written again, including
    // accessory type none, which clears an old checkmark.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::gray);
    cell->textLabel()->setText(titleForStyle(indexPath.row));
    cell->setAccessoryType(indexPath.row == currentStyle_ ? ui::TableViewCellAccessoryType::checkmark
                                                          : ui::TableViewCellAccessoryType::none);
    return cell;
}

void StyleMenuController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath)
{
    // Tapping the row that already has the checkmark schedules nothing and reports nothing.
    if (indexPath.row == currentStyle_)
        return;
    table.deselectRowAtIndexPath(indexPath, true);
    // The weak pointer keeps a pending report from holding the menu in memory; if the menu has
    // gone, the lock yields null and the report is skipped.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::performAfterDelay(this, kReportKey, kReportDelay, [weak, indexPath] {
        if (auto self = std::static_pointer_cast<StyleMenuController>(weak.lock()))
            self->cellChangedAtIndexPath(indexPath);
    });
    // This has to change before the reload, because cellForRowAtIndexPath reads it. With style 1
    // current, a tap on row 3 makes currentStyle() return 3 now, and reportStyle(3) follows 0.4 s
    // later.
    currentStyle_ = indexPath.row;
    table.reloadData();
}

void StyleMenuController::cellChangedAtIndexPath(ui::IndexPath indexPath)
{
    tableView_->reloadData();
    reportStyle(indexPath.row);
}
