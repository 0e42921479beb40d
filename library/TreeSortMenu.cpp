/*
 * Opens the sort menu in a popover and tells the tree when the order changes. The menu gets the
 * caller's own shared descriptor list, so the change callback carries no data. The popover stays
 * in popover_ until it is dismissed or replaced.
 */
#include "library/TreeSortMenu.h"

#include "library/TreePopovers.h"

TreeSortMenu::TreeSortMenu(std::function<void()> changed)
    : changed_(std::move(changed))
{
}

TreeSortMenu::~TreeSortMenu()
{
    // The popover holds a plain pointer to this object and may have other owners, so it is
    // detached first.
    if (popover_)
        popover_->setDelegate(nullptr);
}

void TreeSortMenu::show(
    const std::shared_ptr<std::vector<SortDescriptor>>& descriptors, ui::BarButtonItem* sender, ui::View& view)
{
    auto menu = std::make_shared<N4FileSorterViewController>(ui::TableViewStyle::plain);
    menu->setDescriptorsDatasource(descriptors);
    menu->setSorterDelegate(this);
    replacePopover(popover_, menu, N4FileSorterViewController::kSize, this);
    presentFromBarItemOrView(popover_, sender, view);
}

void TreeSortMenu::fileSorterViewControllerDidUpdateDataSource(
    N4FileSorterViewController&, const std::shared_ptr<std::vector<SortDescriptor>>&)
{
    // The callback must have a target: calling an empty std::function throws.
    changed_();
}

void TreeSortMenu::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    // Only the popover now in the slot clears it; a report from another one leaves the current
    // popover alone.
    if (popover_.get() == &popover)
        popover_.reset();
}
