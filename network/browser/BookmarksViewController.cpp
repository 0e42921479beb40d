/*
 * Shows the saved bookmarks in a table and acts on the one that is touched. loadTheM3u copies the
 * store into two parallel vectors, and the table callbacks index both by row; it runs whenever the
 * list is about to appear and again after a deletion, so the store stays the authority. Whether
 * wvController() still yields a browser selects between two modes: with one, a touch loads the URL
 * there and closes the list; without one, the link is played. The same test picks the form variant
 * in addNew and the refresh in dismissSelf.
 */
#include "network/browser/BookmarksViewController.h"

#include "network/browser/BrowserViewController.h"
#include "network/browser/LinkPlayer.h"
#include "network/browser/NewPlaylistItem.h"
#include "platform/foundation/LoggableURL.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppGlobals.h"
#include "shell/SavedList.h"
#include "shell/UIStrings.h"
#include "shell/app.h"

namespace {

bool isPhone()
{
    return ui::currentIdiom() == ui::UserInterfaceIdiom::Phone;
}

// The long side of the screen, so that a label made once for a reused cell is wide enough in
// either orientation. With bounds of 1024 by 768 or 768 by 1024 the fallback gives 1024.
float labelWidth()
{
    if (screen_height > 0)
        return static_cast<float>(screen_height);
    const ui::Rect bounds = ui::Screen::mainScreen().bounds();
    return std::max(bounds.width(), bounds.height());
}

} // namespace

std::shared_ptr<BookmarksViewController> BookmarksViewController::create()
{
    std::shared_ptr<BookmarksViewController> list(new BookmarksViewController());
    // The button handlers capture a raw pointer because the list owns its navigation item and so
    // the buttons; a shared_ptr here would be a cycle that keeps the list alive.
    list->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(uiStrings[34],
        ui::BarButtonItemStyle::bordered, [raw = list.get()](ui::BarButtonItem&) { raw->dismissSelf(); }));
    list->navigationItem().setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::add, [raw = list.get()](ui::BarButtonItem&) { raw->addNew(); }));
    list->setTitle(uiStrings[40]);
    return list;
}

void BookmarksViewController::viewDidLoad()
{
    tableView()->setRowHeight(kRowHeight);
}

void BookmarksViewController::viewWillAppear(bool animated)
{
    ui::TableViewController::viewWillAppear(animated);
    loadTheM3u();
}

// Rebuilds both vectors from the store. They must stay equal in length and order, since row n
// takes its title from array2_ and its URL from array_.
void BookmarksViewController::loadTheM3u()
{
    array_.clear();
    array2_.clear();
    const int count = bookmark_count();
    for (int n = 0; n < count; ++n) {
        char title[SAVED_TITLE_SIZE];
        char url[SAVED_PATH_SIZE];
        // An entry that cannot be read is left out of both vectors, so a row number is not always
        // a store index: if entry 1 of three fails, row 1 shows entry 2.
        if (bookmark_at(n, title, url) != 0)
            continue;
        array2_.emplace_back(title);
        array_.emplace_back(url);
    }
    // Before the view is loaded there is no table to refresh, and asking for one here could load
    // it early.
    if (isViewLoaded())
        tableView()->reloadData();
}

void BookmarksViewController::addNew()
{
    auto form = NewPlaylistItem::create();
    if (wvController())
        form->isBookMark();
    else
        form->isBookMark2();
    // The form goes onto the list's own navigation stack, so returning from it brings
    // viewWillAppear and with it a fresh read of the store.
    if (auto* navigation = navigationController())
        navigation->pushViewController(form, true);
}

void BookmarksViewController::dismissSelf()
{
    // Both places that present the list wrap it in a navigation controller, so that wrapper is
    // what was presented and what must be asked for its presenter.
    ui::ViewController* shown
        = navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    if (ui::ViewController* presenter = shown->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
    // In launcher mode on a phone the detail screen is what comes back into view, so it is laid
    // out and configured again. With a browser the list closes onto that browser, and closeBrowser
    // does this refresh later.
    if (!wvController() && isPhone() && app_delegate) {
        if (auto* split = app_delegate->splitViewController())
            split->layoutSubviews();
        if (auto detail = app_delegate->detailViewController())
            detail->configureView();
    }
}

std::shared_ptr<ui::TableViewCell> BookmarksViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // The icon and both labels are built once per cell; a dequeued cell already has them, and the
    // code below finds the labels by tag. With the shown constants the title covers 5 to 25 and
    // the URL 30 to 50 of the 60 high row.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, kCellIdentifier);
        cell->imageView()->setImage(ui::Image::imageNamed(kIconImage));
        const float width = labelWidth();
        auto title = std::make_shared<ui::Label>(ui::Rect { kLabelLeft, kTitleTop, width, kLabelHeight });
        title->setTag(kTitleTag);
        title->setFont(gfx::Font::boldSystemFont(kTitleFontSize));
        title->setLineBreakMode(gfx::LineBreakMode::characterWrap);
        title->setBackgroundColor(ui::Color::clear());
        cell->contentView()->addSubview(title);
        auto url = std::make_shared<ui::Label>(ui::Rect { kLabelLeft, kURLTop, width, kLabelHeight });
        url->setTag(kURLTag);
        url->setFont(gfx::Font::italicSystemFont(kURLFontSize));
        url->setBackgroundColor(ui::Color::clear());
        cell->contentView()->addSubview(url);
    }
    // The cast turns a negative row into a huge number, so the single comparison with the size
    // rejects both ends of the range.
    const auto row = static_cast<std::size_t>(path.row);
    if (row < array_.size()) {
        static_cast<ui::Label*>(cell->contentView()->viewWithTag(kTitleTag))->setText(array2_[row]);
        static_cast<ui::Label*>(cell->contentView()->viewWithTag(kURLTag))->setText(array_[row]);
    }
    return cell;
}

void BookmarksViewController::commitEditingStyle(
    ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath path)
{
    const auto row = static_cast<std::size_t>(path.row);
    if (style != ui::TableViewCellEditingStyle::remove || row >= array_.size())
        return;
    // Deletes by URL rather than by row, because skipped entries can make the two numberings
    // differ; the reload then rebuilds the rows from what the store holds.
    remove_bookmark(array_[row].c_str());
    loadTheM3u();
}

void BookmarksViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    const auto row = static_cast<std::size_t>(path.row);
    if (row >= array_.size())
        return;
    // A copy, so the string does not depend on array_, which loadTheM3u clears.
    const std::string url = array_[row];
    // The locked pointer keeps the browser alive until the page has been requested and the list
    // dismissed.
    if (auto browser = wvController()) {
        browser->openURL(url);
        dismissSelf();
        return;
    }
    // As a launcher the list plays media; a page is opened from the browser's own list.
    play_listed_link(url, this);
}

// Leaves the browser unset, which is what puts the list in launcher mode.
std::shared_ptr<BookmarksViewController> show_bookmarks(ui::ViewController& from)
{
    auto list = BookmarksViewController::create();
    auto navigation = std::make_shared<ui::NavigationController>(list);
    if (isPhone() && app_delegate)
        navigation->navigationBar()->setTintColor(app_delegate->tintColor());
    from.presentViewController(navigation, true);
    return list;
}
