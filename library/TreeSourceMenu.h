#pragma once
// The folder tree's source menu: a popover of the sources on the tablet, the option menu at the
// touched button on the phone. The row the user picks goes to the tree once the menu is away.

#include "library/CloudSorterViewController.h"
#include "platform/ui/PopoverController.h"
#include "shell/SGPopoverControllerDelegate.h"
#include "shell/SGPopoverModalOptionControllerDelegate.h"

#include <functional>
#include <memory>

class SGPopoverController;
namespace ui {
class Event;
class View;
class ViewController;
}

class TreeSourceMenu : public CloudSorterViewControllerDelegate,
                       public SGPopoverModalOptionControllerDelegate,
                       public SGPopoverControllerDelegate,
                       public ui::PopoverControllerDelegate,
                       public std::enable_shared_from_this<TreeSourceMenu> {
public:
    // `owner` shows the phone's menu over its view and outlives the menu.
    TreeSourceMenu(ui::ViewController& owner, std::function<void(int row)> chosen);
    ~TreeSourceMenu() override;
    TreeSourceMenu(const TreeSourceMenu&) = delete;
    TreeSourceMenu& operator=(const TreeSourceMenu&) = delete;

    // Opens the menu from `sender` (tablet) or at the event's touch (phone); `current` is the
    // source shown. Nothing opens while the phone's menu shows.
    void show(ui::View* sender, const ui::Event* event, int current);

    // The tablet's popover and the phone's menu while they show.
    ui::PopoverController* popover() const { return popover_.get(); }
    SGPopoverController* optionMenu() const { return optionMenu_.get(); }
    // The row the phone's menu reported last.
    int modalOption() const { return modalOption_; }

    void cloudSorterViewControllerDidUpdateStyle(CloudSorterViewController&, int row) override;
    void sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController&, int option) override;
    void popoverControllerDidDismissPopover2(SGPopoverController&) override;
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

private:
    void showPopover(ui::View* sender, int current);
    void closeOptionMenu();

    ui::ViewController& owner_;
    std::function<void(int row)> chosen_;
    std::shared_ptr<ui::PopoverController> popover_;
    std::shared_ptr<SGPopoverController> optionMenu_;
    int modalOption_ = 0;
};
