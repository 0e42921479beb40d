#pragma once
// The folder tree's popovers: each lives in one slot of its owner, a new one replacing the last.

#include "platform/ui/Geometry.h"

#include <memory>

namespace ui {
class BarButtonItem;
class PopoverController;
class PopoverControllerDelegate;
class View;
class ViewController;
}

// Puts a popover of `content`, sized `size` and reporting to `delegate`, in `slot`; the one it
// replaces reports no more.
void replacePopover(std::shared_ptr<ui::PopoverController>& slot, std::shared_ptr<ui::ViewController> content,
    ui::Size size, ui::PopoverControllerDelegate* delegate);

// Takes the popover out of `slot`, if any, and puts it away without telling its delegate.
void dismissPopover(std::shared_ptr<ui::PopoverController>& slot);

// Presents the popover in `slot` from `item`, or from the middle of `view`'s bottom edge when the
// item has no view on screen; one that cannot be shown leaves the slot.
void presentFromBarItemOrView(std::shared_ptr<ui::PopoverController>& slot, ui::BarButtonItem* item, ui::View& view);
