/*
 * Offers the folder tree's sources and passes the chosen row to one callback. On the tablet a
 * popover reports through cloudSorterViewControllerDidUpdateStyle, and on the phone an option menu
 * reports through sgPopoverModalOptionControllerOptionSelected. Each kind has its own slot,
 * popover_ or optionMenu_, which is emptied when the menu closes.
 */
#include "library/TreeSourceMenu.h"

#include "library/TreePopovers.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "shell/OptionMenuPopover.h"
#include "shell/SGPopoverController.h"

TreeSourceMenu::TreeSourceMenu(ui::ViewController& owner, std::function<void(int row)> chosen)
    : owner_(owner)
    , chosen_(std::move(chosen))
{
}

TreeSourceMenu::~TreeSourceMenu()
{
    if (popover_)
        popover_->setDelegate(nullptr);
}

void TreeSourceMenu::show(ui::View* sender, const ui::Event* event, int current)
{
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Pad) {
        showPopover(sender, current);
        return;
    }
    if (optionMenu_)
        return;
    // The option menu is given weak pointers, so this object must be owned by a shared_ptr;
    // otherwise weak_from_this is empty and no choice arrives.
    optionMenu_ = present_option_menu_at_touch(owner_, event, OptionMenu::sources, weak_from_this(), weak_from_this());
}

void TreeSourceMenu::showPopover(ui::View* sender, int current)
{
    if (!sender)
        return;
    auto menu = std::make_shared<CloudSorterViewController>(current);
    menu->setSorterDelegate(this);
    replacePopover(popover_, menu, CloudSorterViewController::kPopoverSize, this);
    // The sender's frame is in its superview's coordinates, hence the superview as the reference
    // view.
    popover_->presentPopoverFromRect(sender->frame(), sender->superview(), ui::PopoverArrowDirectionAny, true);
}

void TreeSourceMenu::cloudSorterViewControllerDidUpdateStyle(CloudSorterViewController&, int row)
{
    // Here the popover leaves its slot before the callback runs, so the callback may open another.
    dismissPopover(popover_);
    chosen_(row);
}

void TreeSourceMenu::sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController&, int option)
{
    modalOption_ = option;
    // On the phone the callback runs while optionMenu_ is still set, so a call to show() from
    // inside it opens nothing.
    chosen_(option);
    closeOptionMenu();
}

void TreeSourceMenu::popoverControllerDidDismissPopover2(SGPopoverController&)
{
    closeOptionMenu();
}

void TreeSourceMenu::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    if (popover_.get() == &popover)
        popover_.reset();
}

void TreeSourceMenu::closeOptionMenu()
{
    if (!optionMenu_)
        return;
    // Emptying the slot first makes a nested call return at the check above, should the dismissal
    // report back through popoverControllerDidDismissPopover2.
    auto menu = std::move(optionMenu_);
    menu->dismissPopoverAnimated(true);
}
