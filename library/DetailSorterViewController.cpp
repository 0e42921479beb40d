#include "library/DetailSorterViewController.h"

#include "platform/foundation/Timer.h"
#include "platform/ui/TableViewCell.h"
#include "shell/SGPopoverModalOptionController.h"

namespace {
constexpr const char* kCellIdentifier = "Cell";
constexpr const char* kReportKey = "cellChangedAtIndexPath";
} // namespace

DetailSorterViewController::DetailSorterViewController(int style)
    : subviewsLayoutType_(style)
{
    setContentSizeForViewInPopover(kSize);
}

DetailSorterViewController::~DetailSorterViewController()
{
    foundation::cancelPreviousPerformRequests(this);
}

void DetailSorterViewController::loadView()
{
    ui::Rect frame { 0, 0, kSize.width, kSize.height };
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

std::shared_ptr<ui::TableViewCell> DetailSorterViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::gray);
    cell->textLabel()->setText(grid_style_title(indexPath.row));
    cell->setAccessoryType(indexPath.row == subviewsLayoutType_ ? ui::TableViewCellAccessoryType::checkmark
                                                                 : ui::TableViewCellAccessoryType::none);
    return cell;
}

void DetailSorterViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath)
{
    if (indexPath.row == subviewsLayoutType_)
        return;
    table.deselectRowAtIndexPath(indexPath, true);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::performAfterDelay(this, kReportKey, kReportDelay, [weak, indexPath] {
        if (auto self = std::static_pointer_cast<DetailSorterViewController>(weak.lock()))
            self->cellChangedAtIndexPath(indexPath);
    });
    subviewsLayoutType_ = indexPath.row;
    table.reloadData();
}

void DetailSorterViewController::cellChangedAtIndexPath(ui::IndexPath indexPath)
{
    tableView_->reloadData();
    if (sorterDelegate_)
        sorterDelegate_->detailSorterViewControllerDidUpdateStyle(*this, indexPath.row);
}
