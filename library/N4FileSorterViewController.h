#pragma once
// The sort menu: the folder tree's sort descriptors in order of priority. A tap reverses a
// descriptor; dragging a row changes its priority. The menu edits the very array the local
// source sorts with, so its changes outlast it.

#include "library/SortDescriptor.h"
#include "library/TableMenuController.h"

#include <memory>
#include <string>
#include <vector>

class N4FileSorterViewController;

class N4FilerSorterViewControllerDelegate {
public:
    virtual ~N4FilerSorterViewControllerDelegate() = default;
    virtual void fileSorterViewControllerDidUpdateDataSource(
        N4FileSorterViewController&, const std::shared_ptr<std::vector<SortDescriptor>>& descriptors)
        = 0;
};

class N4FileSorterViewController : public TableMenuController {
public:
    static constexpr ui::Size kSize { 240, 220 };
    static constexpr float kHeaderHeight = 44;

    // initWithStyle:
    explicit N4FileSorterViewController(ui::TableViewStyle style = ui::TableViewStyle::plain);

    const std::shared_ptr<std::vector<SortDescriptor>>& descriptorsDatasource() const { return descriptors_; }
    void setDescriptorsDatasource(std::shared_ptr<std::vector<SortDescriptor>> d) { descriptors_ = std::move(d); }
    N4FilerSorterViewControllerDelegate* sorterDelegate() const { return sorterDelegate_; }
    // Not owned; the pane outlives its menus.
    void setSorterDelegate(N4FilerSorterViewControllerDelegate* d) { sorterDelegate_ = d; }

    // "Type", "Name", "Creation Date", and "Modification Date" for any other key.
    static std::string titleForKey(const std::string& key);

    void viewDidAppear(bool animated) override;
    // Reverses the row's descriptor and reports the array.
    void cellChangedAtIndexPath(ui::IndexPath indexPath) override;
    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool supportsMoving() const override { return true; }
    bool canMoveRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return true; }
    void moveRowAtIndexPath(ui::TableView&, ui::IndexPath from, ui::IndexPath to) override;

protected:
    void loadView() override;

private:
    std::shared_ptr<std::vector<SortDescriptor>> descriptors_;
    N4FilerSorterViewControllerDelegate* sorterDelegate_ = nullptr;
};
