#pragma once
// The shape the folder tree's small menus share: a fixed-size view holding one plain table. A
// tap deselects the row at once and acts 0.4 s later, so the highlight is seen to go before
// the popover closes.

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>

class TableMenuController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kReportDelay = 0.4;

    ~TableMenuController() override;

    ui::TableView* tableView() const { return tableView_.get(); }

    // The delayed action of a tap.
    virtual void cellChangedAtIndexPath(ui::IndexPath indexPath) = 0;

    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath) override
    {
        return ui::TableViewCellEditingStyle::none;
    }
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }

protected:
    // `tableFrame` lies inside a view of `size`.
    TableMenuController(ui::Size size, ui::Rect tableFrame, ui::TableViewStyle style);
    void loadView() override;
    // Run at the tap, before the delayed action.
    virtual void rowTapped(ui::IndexPath) { }

    ui::Size size_;

private:
    ui::Rect tableFrame_;
    ui::TableViewStyle style_;
    std::shared_ptr<ui::TableView> tableView_;
};
