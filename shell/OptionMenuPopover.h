#pragma once
// The phone's option menu, opened in a popover at the control the user touched.

#include "shell/SGPopoverController.h"
#include "shell/SGPopoverModalOptionControllerDelegate.h"

#include <memory>

namespace ui {
class Event;
class ViewController;
}

enum class OptionMenu { gridStyles, sources, transitions };

// Shows `menu` over `owner`'s view with its arrow at the view under the event's first touch;
// null when the event touches no view.
std::shared_ptr<SGPopoverController> present_option_menu_at_touch(ui::ViewController& owner, const ui::Event* event,
    OptionMenu menu, std::weak_ptr<SGPopoverModalOptionControllerDelegate> menuDelegate,
    std::weak_ptr<SGPopoverControllerDelegate> popoverDelegate);
