#pragma once
// The tablet's grid-style menu: four rows, a checkmark on the current style. Choosing another
// row moves the checkmark at once and tells the delegate 0.4 s later.

#include "library/DetailSorterViewControllerDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>

class DetailSorterViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    static constexpr ui::Size kSize { 180, 176 };
    static constexpr int kStyleCount = 4;
    static constexpr double kReportDelay = 0.4;

    // initWithStyle:
    explicit DetailSorterViewController(int style);
    ~DetailSorterViewController() override;

    int subviewsLayoutType() const { return subviewsLayoutType_; }
    ui::TableView* tableView() const { return tableView_.get(); }
    // Not owned; the screen that opens the menu outlives it.
    void setSorterDelegate(DetailSorterViewControllerDelegate* d) { sorterDelegate_ = d; }

    void cellChangedAtIndexPath(ui::IndexPath indexPath);

    int numberOfRowsInSection(ui::TableView&, int) override { return kStyleCount; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath) override
    {
        return ui::TableViewCellEditingStyle::none;
    }

protected:
    void loadView() override;

private:
    int subviewsLayoutType_;
    std::shared_ptr<ui::TableView> tableView_;
    DetailSorterViewControllerDelegate* sorterDelegate_ = nullptr;
};
