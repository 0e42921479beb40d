#pragma once
// The tablet's source menu: the eight sources the folder tree can switch to or open.

#include "library/TableMenuController.h"

#include <string>

class CloudSorterViewController;

class CloudSorterViewControllerDelegate {
public:
    virtual ~CloudSorterViewControllerDelegate() = default;
    virtual void cloudSorterViewControllerDidUpdateStyle(CloudSorterViewController&, int row) = 0;
};

class CloudSorterViewController : public TableMenuController {
public:
    static constexpr int kSourceCount = 8;
    static constexpr ui::Size kSize { 180, 176 };
    // The popover is taller than the menu's own view so that all eight rows show.
    static constexpr ui::Size kPopoverSize { 180, 352 };

    // initWithStyle: the row of the current source.
    explicit CloudSorterViewController(int currentSource);

    // The row of the source when opened, then the row tapped last.
    int subviewsLayoutType() const { return subviewsLayoutType_; }
    CloudSorterViewControllerDelegate* sorterDelegate() const { return sorterDelegate_; }
    // Not owned; the pane outlives its menus.
    void setSorterDelegate(CloudSorterViewControllerDelegate* d) { sorterDelegate_ = d; }

    // The text of a row; empty outside the menu.
    static std::string titleForRow(int row);

    void cellChangedAtIndexPath(ui::IndexPath indexPath) override;
    int numberOfRowsInSection(ui::TableView&, int) override { return kSourceCount; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

protected:
    void rowTapped(ui::IndexPath indexPath) override;

private:
    int subviewsLayoutType_;
    CloudSorterViewControllerDelegate* sorterDelegate_ = nullptr;
};
