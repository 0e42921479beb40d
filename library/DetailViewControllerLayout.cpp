// The media pane's layout: its toolbar, grid or list, the search filter and the sort order.

#include "library/DetailViewController.h"
#include "library/LibraryLaunchers.h"
#include "library/SearchFilter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationItem.h"
#include "shell/MGSplitViewController.h"
#include "shell/app.h"

#include <algorithm>
#include <cmath>

const DetailViewController::BarControlSizes& DetailViewController::barControlSizes()
{
    return ui::currentIdiom() == ui::UserInterfaceIdiom::Pad ? kTabletBarControls : kPhoneBarControls;
}

void DetailViewController::setBarItems()
{
    if (!toolbar_)
        return;
    auto flexible = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::flexibleSpace, {});
    const auto& [wifi, browser, bookmarks] = launcherItems_;
    std::vector<std::shared_ptr<ui::BarButtonItem>> items, dropOrder;
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Pad) {
        // Right-aligned: the master pane lies over the pane's leading side while it shows.
        items = { flexible, searchItem_, sortItem_, listItem_, wrappedItem_, wifi, browser, bookmarks, dividerItem_,
            verticalItem_, orderItem_, settingsItem_, toggleItem_ };
        // Beside a master that covers part of the pane, what does not fit stays out rather than
        // running off the bar, first what other screens also open (the browser, the bookmarks)
        // and what is seldom used; the Wi-Fi transfer opens from nowhere else, so it outlasts
        // the wide search field.
        dropOrder = { bookmarks, browser, verticalItem_, orderItem_, dividerItem_, sortItem_, listItem_, searchItem_,
            wifi, wrappedItem_, settingsItem_ };
    } else {
        // The phone's places, most needed first (the folder tree opens its own settings): held
        // sideways the bar leaves out the last, upright six more, so what stays is the master's
        // toggle, the search field, the sort arrows and the list switch.
        items = { toggleItem_, flexible, searchItem_, sortItem_, listItem_, wrappedItem_, wifi, settingsItem_, browser,
            bookmarks, orderItem_, dividerItem_ };
        bool upright = !ui::isLandscape(ui::Application::sharedApplication()->statusBarOrientation());
        items.resize(items.size() - kPhoneDroppedPlaces - (upright ? kPhoneUprightDroppedPlaces : 0));
        // Beside the master, or held sideways, what does not fit goes from the end.
        dropOrder.assign(items.rbegin(), items.rend() - 2);
    }
    // A launcher no screen registered leaves its place empty.
    std::erase(items, nullptr);
    toolbarItems_ = items;
    toolbar_->setItems(items, true);
    // The master's toggle always stays.
    for (const auto& dropped : dropOrder) {
        if (toolbar_->widthNeeded() <= toolbar_->bounds().width())
            break;
        auto at = std::find(items.begin(), items.end(), dropped);
        if (!dropped || at == items.end())
            continue;
        items.erase(at);
        toolbar_->setItems(items, true);
    }
}

void DetailViewController::launch(const std::function<void(ui::ViewController&)>& launcher)
{
    launcher(*presenter());
}

float DetailViewController::masterCover()
{
    if (!splitController_ || !isViewLoaded())
        return 0;
    return std::clamp(splitController_->masterCoverOfDetail(), 0.0f, view()->bounds().width());
}

void DetailViewController::resizeAssetView()
{
    if (!isViewLoaded())
        return;
    ui::Size size = view()->bounds().size;
    // Everything starts where the master ends while it lies over the pane, so no column, row
    // or bar item is hidden under it.
    float x = masterCover();
    float t = toolbar_->frame().size.height;
    toolbar_->setFrame({ x, 0, size.width - x, t });
    ui::Rect content { x, t, size.width - x, size.height - t };
    if (listMode_) {
        assetTableView_->resizeFrame(content);
    } else {
        thumbScrollView_->setFrame(content);
        calcThumbScrollView();
    }
}

void DetailViewController::calcThumbScrollView()
{
    if (listMode_ || !assetCollectionView_)
        return;
    // The width the grid has beside the master; the height is the pane's.
    ui::Size size { view()->bounds().width() - masterCover(), view()->bounds().height() };
    float step = ui::currentIdiom() == ui::UserInterfaceIdiom::Pad ? kTabletGridStep : kPhoneGridStep;
    std::size_t count = assetCollection_ ? assetCollection_->assets().size() : 0;
    if (count == 0) {
        assetCollectionView_->setFrame({ 0, 0, size.width, size.height });
        return;
    }
    // A pane narrower than one cell still holds one column.
    std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(size.width / step));
    std::size_t rows = count / columns;
    float needed = step * static_cast<float>(rows) + step;
    float height = size.height > needed ? size.height : needed + 20;
    assetCollectionView_->setFrame({ 0, 0, size.width, height });
    assetCollectionView_->setNeedsLayout();
    thumbScrollView_->setContentSize({ size.width, height });
}

void DetailViewController::giveCollectionToShownView()
{
    if (listMode_) {
        if (assetTableView_->assetCollection() != assetCollection_)
            assetTableView_->setAssetCollection(assetCollection_);
        assetTableView_->reloadData();
    } else {
        if (assetCollectionView_->assetCollection() != assetCollection_)
            assetCollectionView_->setAssetCollection(assetCollection_);
        assetCollectionView_->reloadData();
    }
}

void DetailViewController::showCollection(std::shared_ptr<AssetCollection> collection)
{
    // A filter of the old collection does not carry over: the new one shows everything.
    assetCollection_ = std::move(collection);
    if (isViewLoaded()) {
        if (listMode_)
            assetTableView_->setAssetCollection(assetCollection_);
        else
            assetCollectionView_->setAssetCollection(assetCollection_);
        // The new collection shows in the order the lit arrow says, from its first item on.
        updateSortDescriptors();
    }
    if (assetCollection_)
        assetCollection_->startRefresh();
    resizeAssetView();
}

void DetailViewController::listValueChanged()
{
    int segment = listSegmentedControl_->selectedSegmentIndex();
    if (segment == -1)
        return;
    if (segment == 1) {
        listSegmentedControl_->setImage(ui::Image::imageNamed("playlist2-pressed.png"), 1);
        listSegmentedControl_->setImage(ui::Image::imageNamed("playlist.png"), 0);
    } else if (segment == 0) {
        listSegmentedControl_->setImage(ui::Image::imageNamed("playlist-pressed.png"), 0);
        listSegmentedControl_->setImage(ui::Image::imageNamed("playlist2.png"), 1);
    } else {
        foundation::NSLog("No option for: %d", segment);
        return;
    }
    // The control shows the mode it asks for; a tap on the mode already shown changes nothing.
    if ((segment == 0) != listMode_)
        switchUiMode();
}

void DetailViewController::switchUiMode()
{
    listMode_ = !listMode_;
    ui::View::animateWithDuration(kModeSwitchDuration, [this] {
        if (listMode_) {
            thumbScrollView_->setHidden(true);
            assetTableView_->setHidden(false);
            thumbScrollView_->removeFromSuperview();
            view()->addSubview(assetTableView_);
            customBtn_->setHidden(true);
        } else {
            assetTableView_->setHidden(true);
            thumbScrollView_->setHidden(false);
            assetTableView_->removeFromSuperview();
            view()->addSubview(thumbScrollView_);
            customBtn_->setHidden(false);
        }
    });
    giveCollectionToShownView();
    resizeAssetView();
}

void DetailViewController::sortingValueChanged()
{
    int segment = sortingSegmentedControl_->selectedSegmentIndex();
    if (segment == kAscendingSegment)
        setSortsAscending(true);
    else if (segment == kDescendingSegment)
        setSortsAscending(false);
    else if (segment != -1)
        foundation::NSLog("No option for: %d", segment);
}

void DetailViewController::setSortsAscending(bool ascending)
{
    // From the first choice on, the lit arrow and the order shown go together.
    sorted_ = true;
    sortsAscending_ = ascending;
    sortingSegmentedControl_->setSelectedSegmentIndex(ascending ? kAscendingSegment : kDescendingSegment);
    updateSortDescriptors();
}

void DetailViewController::updateSortDescriptors()
{
    // Until an arrow is chosen the items keep their scan order.
    if (!sorted_)
        return;
    // Both views, and the collection shown, whichever view shows it now: the other one shows
    // it after the next switch, in the same order.
    SortDescriptor byName { "name", sortsAscending_, SortDescriptor::Comparison::standard };
    assetTableView_->setSortDescriptors(std::vector<SortDescriptor> { byName });
    if (assetCollection_)
        assetCollection_->setSort({ byName });
    assetCollectionView_->setSortDescriptors(std::vector<SortDescriptor> {
        { "asset." + sortKey_, sortsAscending_, SortDescriptor::Comparison::caseInsensitive } });
}

void DetailViewController::searchBarTextDidBeginEditing(ui::SearchBar&)
{
    if (searching_)
        return;
    searching_ = true;
    letUserSelectRow_ = false;
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::done, [this](ui::BarButtonItem&) { doneSearchingClicked(); }));
}

void DetailViewController::searchBarTextDidChange(ui::SearchBar&, const std::string& text)
{
    searching_ = letUserSelectRow_ = !text.empty();
    filterSongs();
}

void DetailViewController::doneSearchingClicked()
{
    searchBar_->setText("");
    searchBar_->resignFirstResponder();
    letUserSelectRow_ = true;
    searching_ = false;
    navigationItem().setRightBarButtonItem(nullptr);
    if (listMode_)
        assetTableView_->reloadData();
}

void DetailViewController::filterSongs()
{
    applyPrediate(name_filter_for_search_text(searchBar_->text()));
}

void DetailViewController::applyPrediate(AssetPredicate predicate)
{
    if (!assetCollection_)
        return;
    assetCollection_->setFilterPredicate(std::move(predicate));
    if (listMode_) {
        assetTableView_->reloadData();
    } else {
        assetCollectionView_->reloadData();
        calcThumbScrollView();
    }
}
