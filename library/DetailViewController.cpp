/*
 * Runs the media pane, which shows a local folder or a media server's items under a toolbar.
 * loadView makes the bars; viewDidLoad then publishes the screen through two globals and calls
 * setup, which builds the grid and the table, prepares the folders and playback records and
 * completes the toolbar items. From then on a change of folder goes through showCollection, and a
 * style picked in either menu ends in setGridStyle. The split toggles do nothing without a split
 * container and otherwise finish with configureView, so the pane and its bar follow the new
 * layout.
 */
#include "library/DetailViewController.h"

#include "library/DetailFolders.h"
#include "library/DetailSorterViewController.h"
#include "library/ImageAsset.h"
#include "library/LibraryLaunchers.h"
#include "library/N4File.h"
#include "library/PrivateFolderLock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "player/engine/CoreController.h"
#include "shell/MGSplitViewController.h"
#include "shell/OptionMenuPopover.h"
#include "shell/PathTable.h"
#include "shell/SGPopoverController.h"
#include "shell/SGPopoverModalOptionController.h"
#include "shell/Settings.h"
#include "shell/SettingsViewController.h"
#include "shell/UIStrings.h"
#include "shell/app.h"

namespace {
// Index into uiStrings, not a text; it must move along with that table.
constexpr int kSettingsTitleString = 9;
// Titles of the split-container toggles: divider style, split orientation, pane order.
constexpr const char* kDividerStyleTitle = "\u21D4";
constexpr const char* kVerticalTitle = "\u21C5";
constexpr const char* kMasterBeforeDetailTitle = "\u21C4";
} // namespace

DetailViewController* detail_screen = nullptr;

DetailViewController::DetailViewController() = default;

DetailViewController::~DetailViewController()
{
    // The popover can outlive this screen if something else holds it, so it must not keep a raw
    // pointer back here.
    if (sorterPopoverController_)
        sorterPopoverController_->setDelegate(nullptr);
    // Cleared only if it still points here: a later screen may have put itself in this global, and
    // its entry has to survive.
    if (detail_screen == this)
        detail_screen = nullptr;
    // Asset was given the raw pointer in moveSettingFiles, so it has to let go before fileInfo_ is
    // destroyed with the other members.
    Asset::forgetPlaybackRecords(fileInfo_.get());
    if (detail_playback_host == this)
        detail_playback_host = nullptr;
    // The observer block captures a bare `this`, so it must be gone before the object is.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void DetailViewController::loadView()
{
    ui::Rect frame = ui::Screen::mainScreen().bounds();
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(ui::Color::white());
    view->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);

    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect { 0, 0, frame.size.width, ui::Toolbar::kHeight });
    toolbar_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleBottomMargin);
    view->addSubview(toolbar_);
    searchBar_
        = std::make_shared<ui::SearchBar>(ui::Rect { 0, 0, barControlSizes().searchWidth, ui::Toolbar::kHeight });
    // setup gives both segmented controls their frames and targets. The list control starts with
    // blank titles because its segments get images there.
    sortingSegmentedControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string> { "\u25B2", "\u25BC" });
    listSegmentedControl_ = std::make_shared<ui::SegmentedControl>(std::vector<std::string> { "", "" });
    buildToolbarItems();
    setView(view);
}

// Makes the toolbar items once, during loadView. toggleItem_ and wrappedItem_ are created empty
// and get their image and button in setup, which therefore calls setBarItems a second time.
void DetailViewController::buildToolbarItems()
{
    // The items live in the toolbar, which this screen's view holds.
    auto item = [this](const char* title, void (DetailViewController::*action)()) {
        return ui::BarButtonItem::withTitle(
            title, ui::BarButtonItemStyle::bordered, [this, action](ui::BarButtonItem&) { (this->*action)(); });
    };
    toggleItem_ = ui::BarButtonItem::withImage(
        nullptr, ui::BarButtonItemStyle::plain, [this](ui::BarButtonItem&) { toggleMasterView(); });
    wrappedItem_ = ui::BarButtonItem::withCustomView(nullptr);
    settingsItem_ = ui::BarButtonItem::withTitle(uiStrings[kSettingsTitleString], ui::BarButtonItemStyle::bordered,
        [this](ui::BarButtonItem&) { showSettings(); });
    dividerItem_ = item(kDividerStyleTitle, &DetailViewController::toggleDividerStyle);
    verticalItem_ = item(kVerticalTitle, &DetailViewController::toggleVertical);
    orderItem_ = item(kMasterBeforeDetailTitle, &DetailViewController::toggleMasterBeforeDetail);
    searchItem_ = ui::BarButtonItem::withCustomView(searchBar_);
    sortItem_ = ui::BarButtonItem::withCustomView(sortingSegmentedControl_);
    listItem_ = ui::BarButtonItem::withCustomView(listSegmentedControl_);

    const LibraryLaunchers& launchers = library_launchers();
    // The rows pair up with launcherItems_ by position, so this table needs a row for every slot
    // of that array.
    const std::pair<const char*, LibraryLaunchers::Launcher> named[] = {
        { "wifitransfer.png", launchers.wifi },
        { "network2.png", launchers.browser },
        { "bmicon.png", launchers.bookmarks },
    };
    for (std::size_t i = 0; i < launcherItems_.size(); ++i) {
        const auto& [image, launcher] = named[i];
        // An unset launcher leaves a null slot instead of shifting the others. The launcher is
        // copied into the block because `named` is gone when this function returns.
        launcherItems_[i] = !launcher
            ? nullptr
            : ui::BarButtonItem::withImage(
                ImageAsset::imageWithImageScaledToSize(ui::Image::imageNamed(image).get(), kLauncherIconSize),
                ui::BarButtonItemStyle::plain, [this, launcher = launcher](ui::BarButtonItem&) { launch(launcher); });
    }
    setBarItems();
}

void DetailViewController::viewDidLoad()
{
    // Both globals are plain pointers to this object; the destructor takes them back.
    detail_screen = this;
    detail_playback_host = this;
    setup();
    // Files handed over by other screens and the URL scheme open here.
    register_file_openers(std::dynamic_pointer_cast<FileOpeners>(shared_from_this()));
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, kPrivateFolderLockedNotification, [this](const foundation::Notification&) { privateFolderLocked(); });
}

void DetailViewController::setEditListHolder(EditListHolder* holder)
{
    // Can be called before the views exist: the holder is remembered, and setup calls this again
    // with it once the table and the grid are made.
    editListHolder_ = holder;
    if (!assetCollectionView_)
        return;
    assetTableView_->setEditListHolder(holder);
    assetCollectionView_->setEditListHolder(holder);
}

// Builds everything below the toolbar and wires the controls that loadView created. It relies on
// loadView for toolbar_, searchBar_, the segmented controls and the bar items, and runs once, from
// viewDidLoad.
void DetailViewController::setup()
{
    ui::Rect frame = view()->bounds();
    float t = toolbar_->frame().size.height;
    // The area under the toolbar: in a view 1024 high with a toolbar of 44, it starts at y = 44
    // and is 980 high.
    ui::Rect content { 0, t, frame.size.width, frame.size.height - t };

    // The table is made ready but not added to the view here; only the grid's scroller is, which
    // agrees with listMode_ starting out false.
    assetTableView_ = std::make_shared<AssetTableView>(content);
    assetTableView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    assetTableView_->setDelegate(this);

    thumbScrollView_ = std::make_shared<ui::ScrollView>(content);
    thumbScrollView_->setBackgroundColor(ui::Color::black());
    thumbScrollView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    thumbScrollView_->setScrollEnabled(true);
    view()->addSubview(thumbScrollView_);
    // The origin is 0, 0 and not that of `content`, because the grid is placed in the scroller's
    // coordinates and the scroller already sits below the toolbar.
    assetCollectionView_ = std::make_shared<AssetCollectionView>(ui::Rect { 0, 0, frame.size.width, content.height() });
    // Until a folder sets its height the grid fills the scroller.
    assetCollectionView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    assetCollectionView_->setDelegate(this);
    thumbScrollView_->addSubview(assetCollectionView_);
    // Hands over a holder that was set before the two asset views existed.
    setEditListHolder(editListHolder_);

    searchBar_->setDelegate(this);
    searchBar_->setAutocorrection(false);
    searching_ = false;

    const BarControlSizes& sizes = barControlSizes();
    sortingSegmentedControl_->setFrame({ { 0, 0 }, sizes.sort });
    sortingSegmentedControl_->addTarget(
        this, [this](ui::Control&, const ui::Event*) { sortingValueChanged(); }, ui::ControlEventValueChanged);
    listSegmentedControl_->setFrame({ { 0, 0 }, sizes.list });
    listSegmentedControl_->setBackgroundColor(ui::Color::clear());
    listSegmentedControl_->setImage(ui::Image::imageNamed("playlist.png"), 0);
    listSegmentedControl_->setImage(ui::Image::imageNamed("playlist2-pressed.png"), 1);
    // Segment 1 goes with listMode_ false, set below; the two starting values have to agree.
    listSegmentedControl_->setSelectedSegmentIndex(1);
    listSegmentedControl_->addTarget(
        this, [this](ui::Control&, const ui::Event*) { listValueChanged(); }, ui::ControlEventValueChanged);
    listMode_ = false;

    wrappedItem_->setTitleFont(gfx::Font::boldSystemFont(kWrappedItemFontSize));

    // Stands after the creation of the asset views because it calls configureView2, which sizes
    // the pane and then runs resizeAssetView.
    moveSettingFiles();

    customBtn_ = ui::Button::buttonWithType(ui::ButtonType::custom);
    customBtn_->setBackgroundImage(ui::Image::imageNamed("popupButton.png"));
    customBtn_->setTitleColor(ui::Color::black());
    customBtn_->setTitle(grid_style_title(0));
    customBtn_->titleLabel()->setFont(gfx::Font::systemFont(kStyleButtonFontSize));
    // The touch event is passed on as well as the sender: the phone's menu is placed by the touch,
    // the tablet's popover by the button's frame.
    customBtn_->addTarget(
        this, [this](ui::Control& sender, const ui::Event* event) { toggleAssetStyleEvent(&sender, event); },
        ui::ControlEventTouchUpInside);
    customBtn_->setFrame({ { 0, 0 }, sizes.style });
    wrappedItem_->setCustomView(customBtn_);

    recognizer_ = std::make_shared<ui::SwipeGestureRecognizer>(
        [this](ui::GestureRecognizer& r) { handleSwipeFrom(static_cast<ui::SwipeGestureRecognizer&>(r)); });
    recognizer_->setDirection(ui::SwipeGestureRecognizerDirectionLeft | ui::SwipeGestureRecognizerDirectionRight);
    view()->addGestureRecognizer(recognizer_);

    toggleItem_->setImage(ui::Image::imageNamed("show_master.png"));

    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad && app_delegate)
        toolbar_->setTintColor(app_delegate->tintColor());
    // Lays the bar out again now that the style button and the toggle image are in their items.
    setBarItems();
}

// Sets the screen's paths, then creates what should stand there, then opens the stores that live
// in those folders. The order matters: each path is built from the one before, and the record
// store needs savePath_. A folder that cannot be made does not stop the rest, since the results of
// ensure_folder_at are not used here.
void DetailViewController::moveSettingFiles()
{
    using foundation::stringByAppendingPathComponent;
    homePath_ = app_delegate ? app_delegate->homePath() : std::string(documents_dir);
    ensure_folder_at(homePath_);
    upnpPath_ = stringByAppendingPathComponent(homePath_, "Media");
    ensure_folder_at(upnpPath_);
    // This path alone keeps a trailing slash; ensure_folder_at strips it before looking at the
    // entry.
    downloadPath_ = stringByAppendingPathComponent(homePath_, "Downloads") + "/";
    ensure_folder_at(downloadPath_);
    uploadPath_ = upnpPath_;
    savePath_ = stringByAppendingPathComponent(upnpPath_, ".Thumbnails");
    ensure_folder_at(savePath_);

    // Runs at every start, yet a file already in place is kept, so changes made to these copies
    // survive.
    copy_bundle_resource_if_missing("upload", "html", stringByAppendingPathComponent(homePath_, "upload.html"));
    copy_bundle_resource_if_missing("weblogo", "jpg", stringByAppendingPathComponent(savePath_, "weblogo.jpg"));
    for (const char* name : { "Files", "Videos", "Music", "Pictures" })
        copy_bundle_resource_if_missing(
            name, "dict", stringByAppendingPathComponent(savePath_, name + std::string(".dict")));

    fileInfo_ = std::make_unique<FileInfoStore>(savePath_);
    // Loaded before Asset gets the pointer, so that Asset does not start from an empty store.
    // fileInfo_ remains the owner.
    fileInfo_->load();
    Asset::setPlaybackRecords(fileInfo_.get());

    coreControl_ = std::make_unique<CoreController>();
    configureView2();
    // Despite the name, files travel from the caches folder to Documents. Subfolders merge:
    // Downloads/a.mp3 below the source ends up as Downloads/a.mp3 below the target.
    doc2CacheTo(caches_media_dir, documents_dir);
}

void DetailViewController::doc2CacheTo(const std::string& source, const std::string& target)
{
    doc2Cache(source, target);
}

void DetailViewController::folderChanged(const N4File& folder)
{
    // Remembered so that reloadAssetCollection can read the same folder again.
    currentDir_ = folder.fullName();
    showCollection(std::make_shared<AssetCollection>(currentDir_));
}

void DetailViewController::upnpFolderChanged(std::vector<UPnPMediaItem> items)
{
    // Leaves currentDir_ alone, since these items come from a server and have no local folder to
    // read again.
    showCollection(std::make_shared<AssetCollection>(std::move(items)));
}

void DetailViewController::reloadAssetCollection()
{
    // An empty currentDir_ means no folder is chosen, and the pane is then emptied.
    showCollection(currentDir_.empty() ? nullptr : std::make_shared<AssetCollection>(currentDir_));
}

// Takes locked content off the screen in two independent steps: first a viewer showing a file from
// the locked folder, then the pane itself if its collection is rooted there. Content from
// elsewhere is left alone.
void DetailViewController::privateFolderLocked()
{
    // viewer_ does not keep the viewer alive, so it may already be gone. One that is no longer
    // presented needs no dismissal and is skipped too.
    auto viewer = viewer_.lock();
    if (viewer && viewer->presentingViewController() && is_locked_away(viewedPath_)) {
        // Not animated: nothing of the folder stays on screen, not even fading out.
        if (ui::ViewController* on = viewer->presentingViewController())
            on->dismissViewControllerAnimated(false);
        endPlayback();
    }
    const auto* root = assetCollection_ ? &assetCollection_->rootURL() : nullptr;
    // The root is tested for being set before it is read, as a collection may have none; such a
    // collection stays on show.
    if (root && *root && is_locked_away(**root)) {
        // Cleared first, or the next reloadAssetCollection would bring the locked folder back.
        currentDir_.clear();
        showCollection(nullptr);
    }
}

void DetailViewController::writeSnapshotToFileImg(foundation::Dictionary record, const gfx::Image* img)
{
    // The record is filed under lastPlayedPath_, so that must still name the file the snapshot was
    // taken from. Before fileInfo_ exists the call does nothing.
    if (fileInfo_)
        fileInfo_->writeSnapshot(lastPlayedPath_, std::move(record), img);
}

const foundation::Array& DetailViewController::getFileInfo() const
{
    // Returned by reference, so the empty array has to be static to outlive the call.
    static const foundation::Array none;
    return fileInfo_ ? fileInfo_->records() : none;
}

// Sets the pane's frame from the screen size and the split. Without a split container the frame
// stays as it is and only the asset view is resized.
void DetailViewController::configureView2()
{
    if (splitController_ && ui::isLandscape(ui::Application::sharedApplication()->statusBarOrientation())) {
        float p = splitController_->getSplitPosition();
        // screen_height is the long side here, so it serves as the width in landscape. With a
        // split at 320 on a 1024 by 768 screen, the pane starts at x = 321 and is 1024 - 320 - 1 =
        // 703 wide and 768 high.
        view()->setFrame({ p + 1, 0, static_cast<float>(screen_height) - p - 1, static_cast<float>(screen_width) });
    } else if (splitController_) {
        view()->setFrame({ 0, 0, static_cast<float>(screen_width), static_cast<float>(screen_height) });
    }
    resizeAssetView();
}

void DetailViewController::viewDidAppear(bool)
{
    if (app_delegate)
        app_delegate->showTut(0);
}

void DetailViewController::configureView()
{
    resizeAssetView();
    setBarItems();
}

// Shows or hides the master pane. The direction of the swipe is not looked at: left and right both
// flip the current state.
void DetailViewController::handleSwipeFrom(ui::SwipeGestureRecognizer&)
{
    if (!splitController_)
        return;
    if (splitController_->isShowingMaster()) {
        splitController_->toggleMasterView();
        splitController_->setShowing(false);
    } else {
        splitController_->setShowing(true);
        splitController_->toggleMasterView();
        splitController_->setShowing(true);
    }
}

void DetailViewController::toggleMasterView()
{
    if (!splitController_)
        return;
    splitController_->setShowing(true);
    splitController_->toggleMasterView();
    configureView();
}

void DetailViewController::toggleVertical()
{
    if (!splitController_)
        return;
    splitController_->toggleSplitOrientation();
    configureView();
}

void DetailViewController::toggleDividerStyle()
{
    if (!splitController_)
        return;
    // Flips between two styles; any style other than thin turns into thin.
    int style = splitController_->dividerStyle() == MGSplitViewController::MGSplitViewDividerStyleThin
        ? MGSplitViewController::MGSplitViewDividerStylePaneSplitter
        : MGSplitViewController::MGSplitViewDividerStyleThin;
    splitController_->setDividerStyleAnimated(style, true);
    configureView();
}

void DetailViewController::toggleMasterBeforeDetail()
{
    if (!splitController_)
        return;
    splitController_->toggleMasterBeforeDetail();
    configureView();
}

void DetailViewController::showSettings()
{
    show_settings_screen(settingsItem_.get());
}

void DetailViewController::toggleAssetStyleEvent(ui::View* sender, const ui::Event* event)
{
    // The phone gets the option menu and the tablet a popover; both lead to setGridStyle.
    if (ui::currentIdiom() != ui::UserInterfaceIdiom::Pad) {
        configureArrowDirectionOptionEvent(sender, event);
        return;
    }
    auto sorter = std::make_shared<DetailSorterViewController>(subviewsLayoutType());
    sorter->setSorterDelegate(this);
    // An earlier popover may still be held here. It is detached before being replaced, so its late
    // dismissal no longer reaches this screen.
    if (sorterPopoverController_)
        sorterPopoverController_->setDelegate(nullptr);
    sorterPopoverController_ = std::make_shared<ui::PopoverController>(sorter);
    sorterPopoverController_->setPopoverContentSize(DetailSorterViewController::kSize);
    sorterPopoverController_->presentPopoverFromRect(
        sender->frame(), sender->superview(), ui::PopoverArrowDirectionAny, true);
    sorterPopoverController_->setDelegate(this);
}

void DetailViewController::configureArrowDirectionOptionEvent(ui::View*, const ui::Event* event)
{
    // While a menu is held, further taps are ignored. closeSystemPopover empties the pointer and
    // so allows the next one.
    if (systemPopover_)
        return;
    auto self = std::static_pointer_cast<DetailViewController>(shared_from_this());
    // The screen is passed twice because it fills two roles: it receives the chosen option and
    // hears of the popover's dismissal.
    systemPopover_ = present_option_menu_at_touch(*this, event, OptionMenu::gridStyles, self, self);
}

// Keeps the grid and the button's title in step. It needs both to exist, so it cannot be called
// before setup has run.
void DetailViewController::setGridStyle(int style)
{
    assetCollectionView_->setSubviewsLayoutType(style);
    customBtn_->setTitle(grid_style_title(style));
}

void DetailViewController::closeSystemPopover()
{
    if (!systemPopover_)
        return;
    // The member is emptied before the dismissal. If dismissing calls
    // popoverControllerDidDismissPopover2, that comes back to this method, finds nothing held and
    // returns, so the popover is dismissed only once.
    auto popover = std::move(systemPopover_);
    popover->dismissPopoverAnimated(true);
}

void DetailViewController::sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController&, int option)
{
    // Valid options run from 0 to kStyleCount - 1; anything else is dropped and the menu stays
    // open.
    if (option < 0 || option >= DetailSorterViewController::kStyleCount)
        return;
    modalOption_ = option;
    setGridStyle(option);
    closeSystemPopover();
}

void DetailViewController::popoverControllerDidDismissPopover2(SGPopoverController&)
{
    closeSystemPopover();
}

void DetailViewController::detailSorterViewControllerDidUpdateStyle(DetailSorterViewController&, int style)
{
    if (sorterPopoverController_)
        sorterPopoverController_->dismissPopoverAnimated(true);
    setGridStyle(style);
}

void DetailViewController::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    // Compared by identity, so word from a popover that has since been replaced does not release
    // the current one.
    if (sorterPopoverController_.get() == &popover)
        sorterPopoverController_.reset();
}

void DetailViewController::splitViewControllerPopoverControllerWillPresentViewController(
    MGSplitViewController&, ui::PopoverController*, ui::ViewController*)
{
    foundation::NSLog("splitViewController:popoverController:willPresentViewController:");
}

void DetailViewController::splitViewControllerWillChangeSplitOrientationToVertical(MGSplitViewController&, bool)
{
    foundation::NSLog("splitViewController:willChangeSplitOrientationToVertical:");
}

void DetailViewController::splitViewControllerWillMoveSplitToPosition(MGSplitViewController&, float)
{
    foundation::NSLog("splitViewController:willMoveSplitToPosition:");
}

void DetailViewController::splitViewControllerDidLayoutSubviews(MGSplitViewController&)
{
    // What configureView does, without asking the screens that refresh the pane to do it.
    resizeAssetView();
    setBarItems();
}

std::optional<float> DetailViewController::splitViewControllerConstrainSplitPositionSplitViewSize(
    MGSplitViewController&, float proposed, ui::Size)
{
    foundation::NSLog("splitViewController:constrainSplitPosition:splitViewSize:");
    // Accepts the proposed position as it is; this screen sets no limit on the split.
    return proposed;
}
