/*
 * Turns the first touch into an anchor rectangle, builds the option controller in the mode for the
 * menu and presents it in a popover. The caller has to keep the returned pointer: the popover's
 * own callbacks hold it weakly, and destroying it takes the view off the screen.
 */
#include "shell/OptionMenuPopover.h"

#include "platform/ui/PopoverController.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"
#include "shell/SGPopoverModalOptionController.h"

std::shared_ptr<SGPopoverController> present_option_menu_at_touch(ui::ViewController& owner, const ui::Event* event,
    OptionMenu menu, std::weak_ptr<SGPopoverModalOptionControllerDelegate> menuDelegate,
    std::weak_ptr<SGPopoverControllerDelegate> popoverDelegate)
{
    if (!event || event->allTouches().empty())
        return nullptr;
    ui::View* touched = event->allTouches().front()->view();
    if (!touched)
        return nullptr;
    // The touched view's bounds are in its own coordinates, while the popover is placed in the
    // owner's view.
    ui::Rect anchor = touched->convertRectToView(touched->bounds(), owner.view().get());
    // The grid styles menu calls neither mode method and uses the controller as constructed.
    auto options = std::make_shared<SGPopoverModalOptionController>();
    if (menu == OptionMenu::sources)
        options->mode1();
    else if (menu == OptionMenu::transitions)
        options->mode2();
    options->setDelegate(std::move(menuDelegate));
    auto popover = SGPopoverController::create(options);
    popover->setDelegate(std::move(popoverDelegate));
    popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        anchor, owner.view().get(), ui::PopoverArrowDirectionAny, true);
    return popover;
}
