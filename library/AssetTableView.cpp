/*
 * Shows a collection's arranged items as table rows and turns a tap into a play request to the
 * delegate. Each reload makes the table ask for its row count, and that call copies the
 * collection's items into tableContents_; drawing, tapping and ticking then index this copy and
 * not the live collection. Edit list changes take a shorter path and update only the ticks of
 * visible rows.
 */
#include "library/AssetTableView.h"

#include "library/MediaNames.h"

#include "shell/FileTypes.h"

#include <algorithm>

AssetTableView::AssetTableView(ui::Rect frame)
    : ui::View(frame)
    , editListWatcher_([this](const EditListHolder& holder, const std::set<std::string>& touched) {
        editListChanged(holder, touched);
    })
{
    tableView_ = std::make_shared<ui::TableView>(ui::Rect { 0, 0, frame.width(), frame.height() });
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::none);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    addSubview(tableView_);

    // One tap plays: there is no selection step before it.
    tap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& r) { doubleTap(r); });
    tap_->setNumberOfTapsRequired(1);
    tap_->setNumberOfTouchesRequired(1);
    tableView_->addGestureRecognizer(tap_);
}

AssetTableView::~AssetTableView()
{
    // The collection is shared and may live on, so it must not keep a pointer to this observer.
    if (assetCollection_)
        assetCollection_->removeObserver(this);
    // The table may outlive the list in someone else's hands.
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
    tableView_->removeGestureRecognizer(tap_.get());
}

void AssetTableView::resizeFrame(ui::Rect rect)
{
    setFrame(rect);
    tableView_->setFrame({ 0, 0, rect.width(), rect.height() });
}

void AssetTableView::setAssetCollection(std::shared_ptr<AssetCollection> collection)
{
    // Setting the same collection again returns early, so this list is not registered with it
    // twice.
    if (collection == assetCollection_)
        return;
    if (assetCollection_)
        assetCollection_->removeObserver(this);
    assetCollection_ = std::move(collection);
    reloadData();
    if (assetCollection_)
        assetCollection_->addObserver(this);
}

void AssetTableView::reloadData()
{
    tableView_->reloadData();
}

void AssetTableView::setSortDescriptors(std::optional<std::vector<SortDescriptor>> descriptors)
{
    // Without descriptors the value is only stored, and the collection keeps the order it has.
    sortDescriptors_ = std::move(descriptors);
    if (!sortDescriptors_)
        return;
    // The order has to be set before the reload, because the reload copies the arranged items. The
    // reload is explicit since the observer methods here answer only insertions and removals.
    if (assetCollection_)
        assetCollection_->setSort(*sortDescriptors_);
    reloadData();
}

bool AssetTableView::isPlayable(const std::string& extension)
{
    // The application's list of audio and video types.
    return is_playable_extension(extension);
}

void AssetTableView::doubleTap(ui::GestureRecognizer& recognizer)
{
    // The recognizer may call in other states too; acting only on the ended one gives one play
    // request for each tap.
    if (recognizer.state() != ui::GestureRecognizerState::ended)
        return;
    // A tap below the last row has no index path and is dropped.
    auto indexPath = tableView_->indexPathForRowAtPoint(recognizer.locationInView(tableView_.get()));
    if (!indexPath)
        return;
    doubleClick(indexPath->row);
}

void AssetTableView::doubleClick(int row)
{
    // Public, so the row is checked against the copy: with 5 items, rows 0 to 4 pass, while -1 and
    // 5 are ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= tableContents_.size())
        return;
    const ImageAsset& asset = *tableContents_[static_cast<std::size_t>(row)];
    // Pictures and documents do not open from the list.
    if (!isPlayable(asset.typeExtension()))
        return;
    // A server item is played from its url entry, a local one from its path. The row is an index
    // into the copied items.
    if (delegate_)
        delegate_->playVideoListRow(asset.upnp() ? upnp_entry_text(asset.upnp(), "url") : asset.path(), row);
}

int AssetTableView::numberOfRowsInSection(ui::TableView&, int)
{
    // This is where the copy is renewed, so it must run before the rows are drawn. With no
    // collection it becomes empty and the table has no rows.
    tableContents_ = assetCollection_ ? assetCollection_->assets() : std::vector<std::shared_ptr<ImageAsset>> {};
    return static_cast<int>(tableContents_.size());
}

std::shared_ptr<ui::TableViewCell> AssetTableView::makeCell() const
{
    // The labels are filled later through their tags, so a reused cell needs no new views.
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
    float width = bounds().width();

    auto name = std::make_shared<ui::Label>(ui::Rect { kTextInset, 0, width, kNameHeight });
    name->setTag(kNameTag);
    name->setFont(gfx::Font::boldSystemFont(kNameFontSize));
    name->setBackgroundColor(ui::Color::clear());
    cell->contentView()->addSubview(name);

    auto detail = std::make_shared<ui::Label>(ui::Rect { kTextInset, kDetailTop, width, kDetailHeight });
    detail->setTag(kDetailTag);
    detail->setFont(gfx::Font::italicSystemFont(kDetailFontSize));
    detail->setTextColor(kDetailTextColor);
    // The name spans 0 to 30 and the detail 22 to 47, so they overlap by 8; clear backgrounds keep
    // one from covering the other's text.
    detail->setBackgroundColor(ui::Color::clear());
    cell->contentView()->addSubview(detail);
    return cell;
}

std::shared_ptr<ui::TableViewCell> AssetTableView::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = makeCell();
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= tableContents_.size())
        return cell;
    const ImageAsset& asset = *tableContents_[static_cast<std::size_t>(indexPath.row)];
    // Read now, so a row shows the record as it stands when it is drawn.
    const std::string& codec = asset.vcodec().empty() ? asset.acodec() : asset.vcodec();
    static_cast<ui::Label*>(cell->viewWithTag(kNameTag))->setText(asset.name());
    // With a time of 3:20, no video codec and the audio codec mp3, the row reads "3:20  mp3".
    static_cast<ui::Label*>(cell->viewWithTag(kDetailTag))->setText(asset.time() + "  " + codec);
    showTick(*cell, asset);
    return cell;
}

void AssetTableView::showTick(ui::TableViewCell& cell, const ImageAsset& asset) const
{
    // Server items have no tick, and neither has any row while no holder is set.
    bool ticked = !asset.upnp() && editListHolder_ && editListHolder_->editListContains(asset.path());
    cell.setAccessoryType(ticked ? ui::TableViewCellAccessoryType::checkmark : ui::TableViewCellAccessoryType::none);
}

void AssetTableView::editListChanged(const EditListHolder& holder, const std::set<std::string>& touched)
{
    // Changes from another holder are ignored. With no holder set nothing matches, as the address
    // of a reference is not null.
    if (&holder != editListHolder_)
        return;
    for (const ui::IndexPath& path : tableView_->indexPathsForVisibleRows()) {
        if (path.row < 0 || static_cast<std::size_t>(path.row) >= tableContents_.size())
            continue;
        const ImageAsset& asset = *tableContents_[static_cast<std::size_t>(path.row)];
        // Rows out of view need nothing here, since their tick is worked out when their cell is
        // next filled.
        if (!asset.upnp() && touched.contains(asset.path()))
            if (ui::TableViewCell* cell = tableView_->cellForRowAtIndexPath(path))
                showTick(*cell, asset);
    }
}

void AssetTableView::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath indexPath)
{
    // Set at each display because a reused cell may come from a row of the other parity.
    cell.setBackgroundColor(indexPath.row % 2 == 0 ? kEvenRowColor : ui::Color::white());
}
