#include "library/AssetCollectionView.h"

#include "library/DetailViewController.h"
#include "library/MyArrayController.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr float kTopWhite = 0.08f;
constexpr float kBottomWhite = 0.37f;
constexpr const char* kLayoutDurationKey = "layoutDuration";
constexpr const char* kAssetKeyPrefix = "asset.";

gfx::Color white(float level)
{
    return { level, level, level, 1 };
}

// The cells' descriptors name the item's keys through the cell ("asset.filename").
SortDescriptor itemDescriptor(SortDescriptor descriptor)
{
    if (descriptor.key.starts_with(kAssetKeyPrefix))
        descriptor.key.erase(0, std::char_traits<char>::length(kAssetKeyPrefix));
    return descriptor;
}

// A local item is ticked exactly while it is on the list; answers whether it is.
bool takeTickFromList(ImageAsset& asset, const EditListHolder& list)
{
    bool ticked = list.editListContains(asset.path());
    asset.setIncludedInSlideshow(ticked);
    return ticked;
}

} // namespace

AssetCollectionView::AssetCollectionView(ui::Rect frame)
    : ui::View(frame)
    , editListWatcher_([this](const EditListHolder& holder, const std::set<std::string>& touched) {
        editListChanged(holder, touched);
    })
{
    setBackgroundColor(ui::Color::black());
    setNeedsDisplay();
}

AssetCollectionView::~AssetCollectionView()
{
    if (assetCollection_)
        assetCollection_->removeObserver(this);
    if (layoutTimer_)
        layoutTimer_->invalidate();
}

void AssetCollectionView::setAssetCollection(std::shared_ptr<AssetCollection> collection)
{
    if (collection == assetCollection_)
        return;
    if (assetCollection_)
        assetCollection_->removeObserver(this);
    assetCollection_ = std::move(collection);
    reloadData();
    if (assetCollection_)
        assetCollection_->addObserver(this);
}

void AssetCollectionView::reloadData()
{
    while (!nodes_.empty())
        removeNodeForAssetAtIndex(nodes_.size() - 1);
    if (assetCollection_) {
        auto assets = assetCollection_->assets();
        for (auto& asset : assets)
            addNodeForAsset(asset);
    }
    layoutSubviews();
}

void AssetCollectionView::insertNodeForAssetAtIndex(std::size_t index)
{
    if (!assetCollection_)
        return;
    auto assets = assetCollection_->assets();
    if (index < assets.size())
        addNodeForAsset(assets[index]);
}

void AssetCollectionView::removeNodeForAssetAtIndex(std::size_t index)
{
    if (index < nodes_.size())
        removeNodeAt(index);
}

void AssetCollectionView::addNodeForAsset(std::shared_ptr<ImageAsset> asset)
{
    // However often its cell is made again (a search, a grid/list switch, the folder shown
    // afresh), the tick follows the list.
    if (asset && !asset->upnp())
        if (EditListHolder* list = editListHolder())
            takeTickFromList(*asset, *list);
    auto node = std::make_shared<AssetCollectionViewNode>();
    node->setAsset(std::move(asset));
    addSubview(node);
    nodes_.push_back(std::move(node));
}

void AssetCollectionView::removeNodeAt(std::size_t index)
{
    auto node = nodes_[index];
    node->rootView()->cancelPendingTaps();
    node->removeFromSuperview();
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(index));
}

// The collection's indexes are raw scan positions; cells follow the items themselves, so a
// filter or sort already set on the collection cannot put a cell on the wrong item.
void AssetCollectionView::assetInserted(AssetCollection& collection, std::size_t rawIndex)
{
    if (&collection != assetCollection_.get() || rawIndex >= collection.rawAssets().size())
        return;
    const auto& asset = collection.rawAssets()[rawIndex];
    const auto& filter = collection.arrayController().filterPredicate();
    if (filter && !filter(*asset))
        return;
    if (std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& node) { return node->asset() == asset; }))
        return;
    addNodeForAsset(asset);
    layoutSubviews();
}

void AssetCollectionView::assetRemoved(AssetCollection& collection, std::size_t)
{
    if (&collection != assetCollection_.get())
        return;
    std::unordered_set<const ImageAsset*> present;
    for (const auto& asset : collection.rawAssets())
        present.insert(asset.get());
    bool removed = false;
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        if (!present.contains(nodes_[i]->asset().get())) {
            removeNodeAt(i);
            removed = true;
        }
    }
    if (removed)
        layoutSubviews();
}

void AssetCollectionView::editListChanged(const EditListHolder& holder, const std::set<std::string>& touched)
{
    if (&holder != editListHolder())
        return;
    for (const auto& node : nodes_) {
        const auto& asset = node->asset();
        if (asset && !asset->upnp() && touched.contains(asset->path()))
            node->setCheckboxImage(takeTickFromList(*asset, holder));
    }
}

void AssetCollectionView::reloadAssetInfo(const std::string& path)
{
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        auto& node = nodes_[i];
        if (!node->asset() || node->asset()->path() != path)
            continue;
        node->asset()->getInfo();
        node->reload();
    }
}

void AssetCollectionView::setSubviewsLayoutType(int type)
{
    subviewsLayoutType_ = type;
    layoutSubviews();
}

void AssetCollectionView::setSortDescriptors(std::optional<std::vector<SortDescriptor>> descriptors)
{
    sortDescriptors_ = std::move(descriptors);
    if (sortDescriptors_)
        layoutSubviews();
}

double AssetCollectionView::layoutDuration() const
{
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    if (!defaults.hasKey(kLayoutDurationKey))
        defaults.setDouble(kLayoutDurationKey, kStoredLayoutDuration);
    // The stored value is a preference no screen offers yet; layouts keep one pace.
    return kLayoutDuration;
}

std::vector<ui::View*> AssetCollectionView::cellsInLayoutOrder() const
{
    std::vector<AssetCollectionViewNode*> cells;
    for (const auto& view : subviews())
        if (auto* node = dynamic_cast<AssetCollectionViewNode*>(view.get()); node && node->asset())
            cells.push_back(node);
    if (sortDescriptors_) {
        std::vector<SortDescriptor> descriptors;
        for (const auto& d : *sortDescriptors_)
            descriptors.push_back(itemDescriptor(d));
        std::stable_sort(cells.begin(), cells.end(), [&](const auto* a, const auto* b) {
            for (const auto& descriptor : descriptors)
                if (int order = compare_assets(*a->asset(), *b->asset(), descriptor))
                    return order < 0;
            return false;
        });
    }
    return { cells.begin(), cells.end() };
}

void AssetCollectionView::layoutSubviews()
{
    std::unique_ptr<ViewLayout> layout;
    switch (subviewsLayoutType_) {
    case 0:
        layout = ViewLayout::viewLayout<WrappedViewLayout>();
        break;
    case 1:
        layout = ViewLayout::viewLayout<LoopViewLayout>();
        break;
    case 2:
        layout = ViewLayout::viewLayout<ScatterViewLayout>();
        break;
    case 3:
        layout = ViewLayout::viewLayout<CircularViewLayout>();
        break;
    default:
        return;
    }
    auto cells = cellsInLayoutOrder();
    ui::View::animateWithDuration(layoutDuration(), [&] { layout->layoutSubviewsOfView(cells, *this); });
}

AssetCollectionViewDelegate* AssetCollectionView::delegate() const
{
    if (delegate_)
        return delegate_;
    return dynamic_cast<AssetCollectionViewDelegate*>(detail_screen);
}

EditListHolder* AssetCollectionView::editListHolder() const
{
    return editListHolder_ ? editListHolder_ : EditListHolder::shared();
}

void AssetCollectionView::drawRect(gfx::Context& context, ui::Rect)
{
    ui::Rect b = bounds();
    context.saveGState();
    context.beginPath();
    context.addRoundedRect(b, kCornerRadius);
    context.clip();
    context.drawLinearGradient(
        { { 0, white(kTopWhite) }, { 1, white(kBottomWhite) } }, { b.midX(), b.minY() }, { b.midX(), b.maxY() });
    context.restoreGState();
}
