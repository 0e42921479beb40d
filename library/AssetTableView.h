#pragma once
// The list mode of the detail screen: the arranged items of a collection as two-line rows of a
// plain table (the name, then the playback record's time and codec), following every change
// of the collection. A single tap on a playable row asks the screen to play it. A local item's
// row carries a tick exactly while the item is on the folder tree's edit list.

#include "library/AssetCollection.h"
#include "library/AssetTableViewDelegate.h"
#include "library/EditListHolder.h"
#include "library/SortDescriptor.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AssetTableView : public ui::View,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public AssetsObserver {
public:
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr int kNameTag = 1;
    static constexpr int kDetailTag = 2;
    static constexpr float kTextInset = 10;
    static constexpr float kNameHeight = 30;
    static constexpr float kDetailTop = 22;
    static constexpr float kDetailHeight = 25;
    static constexpr float kNameFontSize = 22;
    static constexpr float kDetailFontSize = 17;
    // Even rows, the first one included; odd rows are white.
    static constexpr ui::Color kEvenRowColor { 0.933f, 0.949f, 0.988f, 1.0f };
    static constexpr ui::Color kDetailTextColor = ui::Color::gray(1.0f / 3);

    // initWithFrame: no collection yet.
    explicit AssetTableView(ui::Rect frame);
    ~AssetTableView() override;

    // The list takes the rectangle; its table fills it.
    void resizeFrame(ui::Rect rect);

    const std::shared_ptr<AssetCollection>& assetCollection() const { return assetCollection_; }
    // Follows the new collection's changes from now on and shows its items.
    void setAssetCollection(std::shared_ptr<AssetCollection> collection);
    void reloadData();

    // Kept for the screen to read back; a set of descriptors also goes to the collection, whose
    // arranged array carries the order.
    const std::optional<std::vector<SortDescriptor>>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::optional<std::vector<SortDescriptor>> descriptors);

    // Not owned; the detail screen lives for the whole run.
    AssetTableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(AssetTableViewDelegate* delegate) { delegate_ = delegate; }
    // Who keeps the edit list whose ticks the rows show (null: none). Not owned.
    EditListHolder* editListHolder() const { return editListHolder_; }
    void setEditListHolder(EditListHolder* holder) { editListHolder_ = holder; }

    // Whether a lower-cased extension names something the player plays.
    static bool isPlayable(const std::string& extension);

    // The tap recognizer's action: the tapped row, if any, goes to doubleClick.
    void doubleTap(ui::GestureRecognizer& recognizer);
    // Plays the row when its item is playable; anything else is ignored.
    void doubleClick(int row);

    ui::TableView* tableView() const { return tableView_.get(); }

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView&, int) override { return std::string(); }
    void willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath indexPath) override;

    // The collection changed: one reload, also for a whole folder's items at once.
    void assetInserted(AssetCollection&, std::size_t) override { reloadData(); }
    void assetsInserted(AssetCollection&, std::size_t, std::size_t) override { reloadData(); }
    void assetRemoved(AssetCollection&, std::size_t) override { reloadData(); }

private:
    std::shared_ptr<ui::TableViewCell> makeCell() const;
    void showTick(ui::TableViewCell& cell, const ImageAsset& asset) const;
    // The shown rows of the paths that entered or left the list show it.
    void editListChanged(const EditListHolder& holder, const std::set<std::string>& touched);

    std::shared_ptr<AssetCollection> assetCollection_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    std::optional<std::vector<SortDescriptor>> sortDescriptors_;
    // The arranged items as the table last counted them, so a row drawn or tapped is the row
    // shown even when the filter or order changed without a reload yet.
    std::vector<std::shared_ptr<ImageAsset>> tableContents_;
    AssetTableViewDelegate* delegate_ = nullptr;
    EditListHolder* editListHolder_ = nullptr;
    EditListWatcher editListWatcher_;
};
