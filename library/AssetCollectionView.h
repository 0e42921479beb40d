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
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AssetCollectionView : public ui::View, public AssetsObserver {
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
    const std::vector<std::shared_ptr<AssetCollectionViewNode>>& nodes() const { return nodes_; }

    // Drops every cell, makes one per arranged item, then lays out.
    void reloadData();
    void insertNodeForAssetAtIndex(std::size_t index);
    void removeNodeForAssetAtIndex(std::size_t index);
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
    // Who keeps the edit list: the folder tree unless set. Not owned.
    EditListHolder* editListHolder() const;
    void setEditListHolder(EditListHolder* holder) { editListHolder_ = holder; }

    void drawRect(gfx::Context& context, ui::Rect rect) override;

    void assetInserted(AssetCollection& collection, std::size_t rawIndex) override;
    void assetRemoved(AssetCollection& collection, std::size_t rawIndex) override;

private:
    void addNodeForAsset(std::shared_ptr<ImageAsset> asset);
    void removeNodeAt(std::size_t index);
    std::vector<ui::View*> cellsInLayoutOrder() const;
    // The cells of the paths that entered or left the list show it.
    void editListChanged(const EditListHolder& holder, const std::set<std::string>& touched);

    std::shared_ptr<AssetCollection> assetCollection_;
    std::vector<std::shared_ptr<AssetCollectionViewNode>> nodes_;
    int subviewsLayoutType_ = 0;
    std::optional<std::vector<SortDescriptor>> sortDescriptors_;
    double layoutCycleInterval_ = kLayoutCycleInterval;
    bool autoCyclesLayout_ = false;
    std::shared_ptr<foundation::Timer> layoutTimer_;
    AssetCollectionViewDelegate* delegate_ = nullptr;
    EditListHolder* editListHolder_ = nullptr;
    EditListWatcher editListWatcher_;
};
