#pragma once
// The small one-column menu the phone shows in a popover: the grid styles (mode 0), the
// sources (mode 1) or the slideshow transitions (mode 2). Touching a row reports its index.

#include "platform/ui/TableViewController.h"
#include "shell/SGPopoverContentViewController.h"
#include "shell/SGPopoverModalOptionControllerDelegate.h"

#include <memory>
#include <string>

// The mode last given to a menu. Each menu keeps its own mode; this only records the last one set.
extern int option_menu_mode;

// The title of grid style 0 to 3 ("❏ " + the style word + "1" ...); empty for any other style.
std::string grid_style_title(int style);

class SGPopoverModalOptionController : public ui::TableViewController, public SGPopoverContentViewController {
public:
    static constexpr int kNoOption = 11;
    static constexpr float kMenuWidth = 120;
    static constexpr float kRowHeight = 44;
    static constexpr unsigned kShortMenuRows = 4;
    static constexpr unsigned kSourceMenuRows = 8;
    static constexpr float kFontSize = 13;

    // init: the grid-style menu (mode 0), four rows.
    SGPopoverModalOptionController();

    // The source menu: eight rows.
    void mode1();
    // The transition menu: four rows.
    void mode2();
    int mode() const { return mode_; }

    // Held weakly.
    SGPopoverModalOptionControllerDelegate* delegate() const { return delegate_.lock().get(); }
    void setDelegate(std::weak_ptr<SGPopoverModalOptionControllerDelegate> d) { delegate_ = std::move(d); }
    int option() const { return option_; }
    void setOption(int option) { option_ = option; }
    unsigned numOptions() const { return numOptions_; }
    unsigned selectedRow() const { return selectedRow_; }

    // The text of `row` in this menu's mode; empty for a row outside the menu.
    std::string optionTextForOption(int row) const;

    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(numOptions_); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<float> heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }

protected:
    void viewDidLoad() override;

private:
    void setMode(int mode, unsigned rows);

    std::weak_ptr<SGPopoverModalOptionControllerDelegate> delegate_;
    int option_ = kNoOption;
    unsigned numOptions_ = kShortMenuRows;
    unsigned selectedRow_ = 0;
    int mode_ = 0;
};
