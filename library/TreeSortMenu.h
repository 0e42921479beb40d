#pragma once
// The folder tree's sort menu: a popover of the sort descriptors, which the user re-orders and
// reverses in place; each change is reported to the tree.

#include "library/N4FileSorterViewController.h"
#include "platform/ui/PopoverController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class BarButtonItem;
class View;
}

class TreeSortMenu : public N4FilerSorterViewControllerDelegate, public ui::PopoverControllerDelegate {
public:
    explicit TreeSortMenu(std::function<void()> changed);
    ~TreeSortMenu() override;
    TreeSortMenu(const TreeSortMenu&) = delete;
    TreeSortMenu& operator=(const TreeSortMenu&) = delete;

    bool isShown() const { return popover_ && popover_->isPopoverVisible(); }
    // Shows `descriptors` for editing from `sender`, or from `view` when the button is off screen.
    void show(
        const std::shared_ptr<std::vector<SortDescriptor>>& descriptors, ui::BarButtonItem* sender, ui::View& view);
    ui::PopoverController* popover() const { return popover_.get(); }

    void fileSorterViewControllerDidUpdateDataSource(
        N4FileSorterViewController&, const std::shared_ptr<std::vector<SortDescriptor>>&) override;
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

private:
    std::function<void()> changed_;
    std::shared_ptr<ui::PopoverController> popover_;
};
