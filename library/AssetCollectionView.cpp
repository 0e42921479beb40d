/*
 * Shows a collection as a grid that builds cells just for the places in or near view. Items gather
 * in items_, orderItems sorts them into ordered_ and carries their old places over, a layout
 * object then fills places_, and showVisibleCells turns places into cells. ordered_, places_,
 * positions_ and shown_ all speak of the same layout positions, so they have to change together. A
 * scroll runs the last step alone, while a change of items or layout style runs the whole path.
 * Cells that leave the view wait in spare_ for another item.
 */
#include "library/AssetCollectionView.h"

#include "library/AssetPreviews.h"
#include "library/DetailViewController.h"
#include "library/MyArrayController.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <unordered_map>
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
    // "asset.filename" becomes "filename", the key as the item itself knows it; a key without the
    // prefix passes unchanged.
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
    // The collection is shared and may outlive the grid, and it holds its observers as plain
    // pointers.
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
    // The reload takes what the collection holds now; what comes later is heard through the
    // observer calls.
    reloadData();
    if (assetCollection_)
        assetCollection_->addObserver(this);
}

void AssetCollectionView::reloadData()
{
    // A copy, because the reference from assets() lasts only until the collection next changes.
    items_ = assetCollection_ ? assetCollection_->assets() : std::vector<std::shared_ptr<ImageAsset>> {};
    layoutSubviews();
}

// The collection's indexes are raw scan positions; places follow the items themselves, so a
// filter or sort already set on the collection cannot put a cell on the wrong item.
bool AssetCollectionView::addItems(const AssetCollection& collection, std::size_t first, std::size_t count)
{
    const auto& raw = collection.rawAssets();
    const auto& filter = collection.arrayController().filterPredicate();
    // Items already held are known by address, so an item that a reload took in before its
    // insertion was announced does not get a second cell.
    std::unordered_set<const ImageAsset*> held;
    for (const auto& item : items_)
        held.insert(item.get());
    bool added = false;
    for (std::size_t i = first; i < first + count && i < raw.size(); ++i) {
        const auto& asset = raw[i];
        if ((filter && !filter(*asset)) || !held.insert(asset.get()).second)
            continue;
        // New items go to the end whatever the collection's own sort says; sortDescriptors_, when
        // set, puts them in order at the next layout.
        items_.push_back(asset);
        added = true;
    }
    return added;
}

void AssetCollectionView::assetInserted(AssetCollection& collection, std::size_t rawIndex)
{
    assetsInserted(collection, rawIndex, 1);
}

void AssetCollectionView::assetsInserted(AssetCollection& collection, std::size_t first, std::size_t count)
{
    // A batch costs one layout, and none at all when the filter hides every new item.
    if (&collection == assetCollection_.get() && addItems(collection, first, count))
        layoutSubviews();
}

void AssetCollectionView::assetRemoved(AssetCollection& collection, std::size_t)
{
    if (&collection != assetCollection_.get())
        return;
    // The index is of no use here, since items_ may be filtered and in another order. Whatever the
    // collection no longer holds is dropped instead.
    std::unordered_set<const ImageAsset*> present;
    for (const auto& asset : collection.rawAssets())
        present.insert(asset.get());
    auto gone
        = std::remove_if(items_.begin(), items_.end(), [&](const auto& item) { return !present.contains(item.get()); });
    if (gone == items_.end())
        return;
    items_.erase(gone, items_.end());
    layoutSubviews();
}

void AssetCollectionView::editListChanged(const EditListHolder& holder, const std::set<std::string>& touched)
{
    // Ticks mirror a single list, so news from any other holder is ignored.
    if (&holder != editListHolder())
        return;
    // Every item keeps its tick, built or not: a cell made later shows it, and the slideshow
    // reads it.
    for (const auto& item : items_)
        if (!item->upnp() && touched.contains(item->path()))
            takeTickFromList(*item, holder);
    // Runs after the items are updated, because the cells take their tick from the item's flag.
    for (const auto& node : nodes_)
        if (node->asset() && !node->asset()->upnp() && touched.contains(node->asset()->path()))
            node->setCheckboxImage(node->asset()->includedInSlideshow());
}

void AssetCollectionView::reloadAssetInfo(const std::string& path)
{
    // There is no early exit, as several items may share a path. Items without a cell are read
    // again too, so a cell built later starts with the new values.
    for (std::size_t i = ordered_.size(); i-- > 0;) {
        if (ordered_[i]->path() != path)
            continue;
        ordered_[i]->getInfo();
        auto shown = shown_.find(i);
        if (shown != shown_.end())
            shown->second->reload();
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
    // Clearing the descriptors moves nothing by itself; the cells return to the order of items_ at
    // the next layout.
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

void AssetCollectionView::orderItems()
{
    // Cells are set aside by item while ordered_ still has the old order that shown_ refers to.
    // ordered_ also keeps the old items alive up to its reassignment below, so an address here or
    // in positions_ cannot belong to a different, newer item.
    std::unordered_map<const ImageAsset*, std::shared_ptr<AssetCollectionViewNode>> built;
    for (auto& [position, node] : shown_)
        built[ordered_[position].get()] = std::move(node);

    ordered_ = items_;
    if (sortDescriptors_) {
        std::vector<SortDescriptor> descriptors;
        for (const auto& d : *sortDescriptors_)
            descriptors.push_back(itemDescriptor(d));
        sort_assets(ordered_, descriptors);
    }
    // An item new to the grid sits at the origin, as a cell just made does.
    float side = AssetCollectionViewNode::cellSide();
    const CellPlacement fresh { { side / 2, side / 2 }, { side, side } };
    std::vector<CellPlacement> placed = std::move(places_);
    places_.assign(ordered_.size(), fresh);
    std::unordered_map<const ImageAsset*, std::size_t> positions;
    positions.reserve(ordered_.size());
    shown_.clear();
    for (std::size_t k = 0; k < ordered_.size(); ++k) {
        const ImageAsset* item = ordered_[k].get();
        positions[item] = k;
        // positions_ still describes the previous layout and must not be replaced before the loop
        // ends. An item that moved from position 5 to 2 gets places_[2] = placed[5], so its
        // animation starts where it was.
        if (auto it = positions_.find(item); it != positions_.end())
            places_[k] = placed[it->second];
        if (auto it = built.find(item); it != built.end()) {
            shown_[k] = std::move(it->second);
            built.erase(it);
        }
    }
    positions_ = std::move(positions);
    // What is left in built belongs to items the grid no longer holds.
    for (auto& [item, node] : built)
        recycle(std::move(node));
}

ui::Rect AssetCollectionView::visibleRect() const
{
    ui::Rect shown = bounds();
    // Outside a scroll view, or while the scroller has no size yet, the grid's whole bounds count
    // as visible.
    if (auto* scroller = dynamic_cast<const ui::ScrollView*>(superview());
        scroller && scroller->bounds().width() > 0 && scroller->bounds().height() > 0) {
        // The scroller's bounds in the grid's own coordinates.
        ui::Rect b = scroller->bounds();
        // With the scroller's bounds starting at y 500 and the grid at y 100 inside it, the
        // visible part starts at 400 in the grid. A height of 800 then grows by 400 at both ends,
        // so cells from 0 to 1600 are built.
        shown = b.offsetBy(-frame().x(), -frame().y());
    }
    // Half a screen ahead either way, so a steady scroll finds its cells built.
    return shown.insetBy(0, -shown.height() / 2);
}

std::shared_ptr<AssetCollectionViewNode> AssetCollectionView::cellForItem(const std::shared_ptr<ImageAsset>& item)
{
    std::shared_ptr<AssetCollectionViewNode> node;
    if (!spare_.empty()) {
        node = std::move(spare_.back());
        spare_.pop_back();
    } else {
        node = std::make_shared<AssetCollectionViewNode>();
    }
    // However often its cell is made again (a scroll, a search, a grid/list switch, the folder
    // shown afresh), the tick follows the list.
    if (!item->upnp())
        if (EditListHolder* list = editListHolder())
            takeTickFromList(*item, *list);
    node->setAsset(item);
    // The preview may arrive after the grid or the item is gone, hence the weak pointers. The cell
    // is looked up on arrival rather than captured, because by then it may have been recycled for
    // another item.
    std::weak_ptr<int> alive = lifetime_;
    AssetPreviews::shared().request(item, [this, alive, weak = std::weak_ptr<ImageAsset>(item)] {
        auto shown = weak.lock();
        if (alive.expired() || !shown)
            return;
        if (AssetCollectionViewNode* cell = nodeForItem(*shown))
            cell->previewArrived();
    });
    return node;
}

void AssetCollectionView::recycle(std::shared_ptr<AssetCollectionViewNode> node)
{
    // A tap pending on the cell belongs to the item it showed.
    node->rootView()->cancelPendingTaps();
    node->removeFromSuperview();
    // The pool may pass kSpareCells here; showVisibleCells trims it at its end.
    spare_.push_back(std::move(node));
}

void AssetCollectionView::showVisibleCells()
{
    // Works in three steps: keep the cells still in view, recycle the rest, then build the missing
    // ones. Recycling comes before building so that freed cells are reused at once: three cells
    // out and three in need no new cell.
    ui::Rect area = visibleRect();
    std::map<std::size_t, std::shared_ptr<AssetCollectionViewNode>> wanted;
    std::vector<std::size_t> coming;
    for (std::size_t k = 0; k < places_.size(); ++k) {
        if (!places_[k].frame().intersects(area))
            continue;
        auto it = shown_.find(k);
        if (it == shown_.end()) {
            coming.push_back(k);
            continue;
        }
        // Built already: it moves with the layout's animation, and its preview stays.
        places_[k].applyTo(*it->second);
        AssetPreviews::shared().touch(ordered_[k]);
        wanted[k] = std::move(it->second);
        shown_.erase(it);
    }
    // Kept cells were taken out of shown_ above, so those that remain have left the view.
    for (auto& [position, node] : shown_)
        recycle(std::move(node));
    // This may run inside the layout's animation, where a reused cell would otherwise glide in
    // from the place of its former item.
    ui::View::performWithoutAnimation([&] {
        for (std::size_t k : coming) {
            auto node = cellForItem(ordered_[k]);
            places_[k].applyTo(*node);
            addSubview(node);
            wanted[k] = std::move(node);
        }
    });
    shown_ = std::move(wanted);
    // shown_ is a map keyed by position, which gives nodes_ its layout order.
    nodes_.clear();
    for (const auto& [position, node] : shown_)
        nodes_.push_back(node);
    // The size check matters: resizing a smaller pool would fill it up with null cells.
    if (spare_.size() > kSpareCells)
        spare_.resize(kSpareCells);
}

void AssetCollectionView::scrollerDidScroll(ui::ScrollView&)
{
    // Scrolling changes no place, so there is no need to sort or lay out again.
    showVisibleCells();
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
        break;
    }
    // Has to come before layoutCells, which needs places_ to match the new items in number and
    // order.
    orderItems();
    if (!layout) {
        // No style to follow: every place stays as the last layout left it.
        showVisibleCells();
        return;
    }
    layout->layoutCells(places_, bounds());
    // The places are final before the animation starts; just the move of the cells towards them is
    // animated.
    ui::View::animateWithDuration(layoutDuration(), [this] { showVisibleCells(); });
}

ui::Rect AssetCollectionView::frameOfItem(const ImageAsset& item) const
{
    auto it = positions_.find(&item);
    // Answers from the layout, so it works for items without a cell and gives the end position
    // while a cell is still moving.
    return it == positions_.end() ? ui::Rect {} : places_[it->second].frame();
}

AssetCollectionViewNode* AssetCollectionView::nodeForItem(const ImageAsset& item) const
{
    for (const auto& node : nodes_)
        if (node->asset().get() == &item)
            return node.get();
    return nullptr;
}

AssetCollectionViewDelegate* AssetCollectionView::delegate() const
{
    if (delegate_)
        return delegate_;
    // May be null, when there is no detail screen or it does not implement the delegate.
    return dynamic_cast<AssetCollectionViewDelegate*>(detail_screen);
}

void AssetCollectionView::drawRect(gfx::Context& context, ui::Rect)
{
    ui::Rect b = bounds();
    // The rounded clip would otherwise stay in force for whatever is drawn next in this context.
    context.saveGState();
    context.beginPath();
    context.addRoundedRect(b, kCornerRadius);
    context.clip();
    context.drawLinearGradient(
        { { 0, white(kTopWhite) }, { 1, white(kBottomWhite) } }, { b.midX(), b.minY() }, { b.midX(), b.maxY() });
    context.restoreGState();
}
