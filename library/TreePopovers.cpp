/*
 * Manages popovers held in a caller's slot, so that the slot and the delegate agree on which one
 * is current. An owner fills the slot with replacePopover, then presents it, and later empties it
 * with dismissPopover. Delegates are detached before a popover is let go, so it cannot report back
 * to its owner.
 */
#include "library/TreePopovers.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/View.h"

void replacePopover(std::shared_ptr<ui::PopoverController>& slot, std::shared_ptr<ui::ViewController> content,
    ui::Size size, ui::PopoverControllerDelegate* delegate)
{
    if (slot)
        slot->setDelegate(nullptr);
    slot = std::make_shared<ui::PopoverController>(std::move(content));
    slot->setPopoverContentSize(size);
    slot->setDelegate(delegate);
}

void dismissPopover(std::shared_ptr<ui::PopoverController>& slot)
{
    if (!slot)
        return;
    // Moving it out empties the slot before the dismissal starts, while the local pointer keeps
    // the popover alive until the call returns.
    auto popover = std::move(slot);
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(true);
}

// The slot must already hold a popover. For view bounds of 320 by 480 at the origin, the fallback
// anchor is a 1 by 1 box at (160, 480).
void presentFromBarItemOrView(std::shared_ptr<ui::PopoverController>& slot, ui::BarButtonItem* item, ui::View& view)
{
    bool shown = false;
    if (item && item->view())
        shown = slot->presentPopoverFromBarButtonItem(*item, ui::PopoverArrowDirectionAny, true);
    else
        shown = slot->presentPopoverFromRect(
            { view.bounds().midX(), view.bounds().maxY(), 1, 1 }, &view, ui::PopoverArrowDirectionAny, true);
    if (!shown) {
        slot->setDelegate(nullptr);
        slot.reset();
    }
}
