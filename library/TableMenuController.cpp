/*
 * Hosts a subclass's table in a view of fixed starting size and splits each tap into two steps.
 * The row is deselected, the delayed action is queued, and rowTapped runs within the tap itself.
 * cellChangedAtIndexPath then follows after kReportDelay, provided the controller still exists.
 */
#include "library/TableMenuController.h"

#include "platform/foundation/Timer.h"

namespace {
constexpr const char* kReportKey = "cellChangedAtIndexPath";
} // namespace

TableMenuController::TableMenuController(ui::Size size, ui::Rect tableFrame, ui::TableViewStyle style)
    : size_(size)
    , tableFrame_(tableFrame)
    , style_(style)
{
    setContentSizeForViewInPopover(size_);
}

TableMenuController::~TableMenuController()
{
    // Drops a tap's action that has not run yet, since it belongs to this object.
    foundation::cancelPreviousPerformRequests(this);
}

void TableMenuController::loadView()
{
    auto view = std::make_shared<ui::View>(ui::Rect { 0, 0, size_.width, size_.height });
    view->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    view->setAutoresizesSubviews(true);
    tableView_ = std::make_shared<ui::TableView>(tableFrame_, style_);
    tableView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    tableView_->setBounces(false);
    tableView_->setAllowsSelectionDuringEditing(true);
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    view->addSubview(tableView_);
    setView(view);
}

void TableMenuController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRowAtIndexPath(indexPath, true);
    // Held weakly so that a queued action does not prolong the controller's life after its popover
    // is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::performAfterDelay(this, kReportKey, kReportDelay, [weak, indexPath] {
        if (auto self = std::static_pointer_cast<TableMenuController>(weak.lock()))
            self->cellChangedAtIndexPath(indexPath);
    });
    // Runs before the action queued above, which waits for its delay, so a subclass can record the
    // tap here for cellChangedAtIndexPath to use.
    rowTapped(indexPath);
}
