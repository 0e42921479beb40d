#pragma once
// The tablet's small style menus (grid styles, slideshow transitions): four rows with a
// checkmark on the current style. Choosing another row moves the checkmark at once and
// reports the choice 0.4 s later.

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class StyleMenuController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr int kStyleCount = 4;
    static constexpr float kMenuHeight = 176;
    static constexpr double kReportDelay = 0.4;

    ~StyleMenuController() override;

    // The style carrying the checkmark.
    int currentStyle() const { return currentStyle_; }
    ui::TableView* tableView() const { return tableView_.get(); }

    // The delayed action: reloads and reports the row's style.
    void cellChangedAtIndexPath(ui::IndexPath indexPath);

    int numberOfRowsInSection(ui::TableView&, int) override { return kStyleCount; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath) override
    {
        return ui::TableViewCellEditingStyle::none;
    }

protected:
    StyleMenuController(int style, float width);
    void loadView() override;
    virtual std::string titleForStyle(int style) const = 0;
    virtual void reportStyle(int style) = 0;

private:
    int currentStyle_;
    ui::Size size_;
    std::shared_ptr<ui::TableView> tableView_;
};
