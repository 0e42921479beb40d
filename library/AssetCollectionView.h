#pragma once
// The grid of the detail screen: one cell per arranged item of a collection, arranged in one
// of four animated layouts (0 wrapped, 1 loop, 2 scatter, 3 circular). It follows the
// collection's insertions and removals while a scan runs. A local item's cell is ticked exactly
// while the item is on the folder tree's edit list, whoever changes the list.

#include "library/AssetCollection.h"
#include "library/AssetCollectionViewDelegate.h"
#include "library/AssetCollectionViewNode.h"
#include "library/SortDescriptor.h"
#include "library/ViewLayout.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class AssetCollectionView : public ui::View, public AssetsObserver, public ui::ScrollingContent {
public:
    static constexpr float kCornerRadius = 12;
    static constexpr double kLayoutDuration = 1.0;
    static constexpr double kStoredLayoutDuration = 2.5;
    static constexpr double kLayoutCycleInterval = 3.0;
    static constexpr int kLayoutTypeCount = 4;

    explicit AssetCollectionView(ui::Rect frame = {});
    ~AssetCollectionView() override;

    const std::shared_ptr<AssetCollection>& assetCollection() const { return assetCollection_; }
    // A different collection (or none) replaces every cell.
    void setAssetCollection(std::shared_ptr<AssetCollection> collection);
    // The cells built now, in layout order: those of the items that show.
    const std::vector<std::shared_ptr<AssetCollectionViewNode>>& nodes() const { return nodes_; }
    // The items in layout order, each with its place, built or not.
    const std::vector<std::shared_ptr<ImageAsset>>& itemsInLayoutOrder() const { return ordered_; }
    // The box the item's cell covers, or an empty rectangle for an item the grid does not hold.
    ui::Rect frameOfItem(const ImageAsset& item) const;
    // The cell of the item when it is built, or null.
    AssetCollectionViewNode* nodeForItem(const ImageAsset& item) const;

    // Takes every arranged item afresh, then lays out.
    void reloadData();
    // The playback record of the file at `path` changed: its cells show it.
    void reloadAssetInfo(const std::string& path);

    void layoutSubviews() override;
    int subviewsLayoutType() const { return subviewsLayoutType_; }
    void setSubviewsLayoutType(int type);
    // Keys "asset.filename" and the like order the cells in a layout; null keeps subview order.
    const std::optional<std::vector<SortDescriptor>>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::optional<std::vector<SortDescriptor>> descriptors);
    // Seconds of every layout animation.
    double layoutDuration() const;
    double layoutCycleInterval() const { return layoutCycleInterval_; }
    bool autoCyclesLayout() const { return autoCyclesLayout_; }

    // Who opens items and shows the title: the detail screen unless set. Not owned.
    AssetCollectionViewDelegate* delegate() const;
    void setDelegate(AssetCollectionViewDelegate* delegate) { delegate_ = delegate; }
    // Who keeps the edit list whose ticks the cells show (null: none). Not owned.
    EditListHolder* editListHolder() const { return editListHolder_; }
    void setEditListHolder(EditListHolder* holder) { editListHolder_ = holder; }

    void drawRect(gfx::Context& context, ui::Rect rect) override;

    void assetInserted(AssetCollection& collection, std::size_t rawIndex) override;
    void assetsInserted(AssetCollection& collection, std::size_t first, std::size_t count) override;
    void assetRemoved(AssetCollection& collection, std::size_t rawIndex) override;
    // Builds the cells that came into view and lets go of those that left.
    void scrollerDidScroll(ui::ScrollView&) override;

    // Cells kept for reuse beyond those that show.
    static constexpr std::size_t kSpareCells = 8;

private:
    // Adds the raw items that pass the filter and have no place yet; answers whether any did.
    bool addItems(const AssetCollection& collection, std::size_t first, std::size_t count);
    // The items in layout order, with the places they had.
    void orderItems();
    // The part of the grid that shows, and the margin around it that is built ahead.
    ui::Rect visibleRect() const;
    // Builds, places and lets go of cells for what shows now. Cells that were built already
    // move with the running animation, if any; new cells appear at their place.
    void showVisibleCells();
    std::shared_ptr<AssetCollectionViewNode> cellForItem(const std::shared_ptr<ImageAsset>& item);
    void recycle(std::shared_ptr<AssetCollectionViewNode> node);
    // The cells of the paths that entered or left the list show it.
    void editListChanged(const EditListHolder& holder, const std::set<std::string>& touched);

    std::shared_ptr<AssetCollection> assetCollection_;
    // The items in the order they came (the arranged order at a reload, then insertions).
    std::vector<std::shared_ptr<ImageAsset>> items_;
    // The items in the order of the last layout, and their places.
    std::vector<std::shared_ptr<ImageAsset>> ordered_;
    std::vector<CellPlacement> places_;
    // Each item's position in ordered_, so its place is found without a walk.
    std::unordered_map<const ImageAsset*, std::size_t> positions_;
    // The built cells by layout position, and the same in a list for nodes().
    std::map<std::size_t, std::shared_ptr<AssetCollectionViewNode>> shown_;
    std::vector<std::shared_ptr<AssetCollectionViewNode>> nodes_;
    std::vector<std::shared_ptr<AssetCollectionViewNode>> spare_;
    int subviewsLayoutType_ = 0;
    std::optional<std::vector<SortDescriptor>> sortDescriptors_;
    double layoutCycleInterval_ = kLayoutCycleInterval;
    bool autoCyclesLayout_ = false;
    std::shared_ptr<foundation::Timer> layoutTimer_;
    AssetCollectionViewDelegate* delegate_ = nullptr;
    EditListHolder* editListHolder_ = nullptr;
    EditListWatcher editListWatcher_;
    // Previews that arrive after the grid went find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};
