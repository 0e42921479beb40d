/*
 * Runs the folder tree pane: a table over one of two node sources, the local files or a media
 * server, with bars for switching sources and changing files. The table asks datasourceManager_
 * for its rows, and the sources report inserted and removed rows back as its delegate. Tapping a
 * folder opens or closes it, tells the detail screen and, for local folders, sets the paste target
 * and the edit list. Cut, paste and delete work on that list, which changeEditList replaces while
 * keeping buttons and ticks in step. Cloud and SMB screens are laid over the pane instead of
 * becoming a source.
 */
#include "library/N4AccordionViewController.h"

#include "library/DetailViewController.h"
#include "library/LibraryLaunchers.h"
#include "library/N4AccordionViewCell.h"
#include "library/PrivateFolderLock.h"
#include "library/TreePopovers.h"
#include "library/UPnPFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "shell/AppGlobals.h"
#include "shell/MGSplitViewController.h"
#include "shell/PathTable.h"
#include "shell/Settings.h"
#include "shell/SettingsViewController.h"
#include "shell/UIStrings.h"
#include "shell/app.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

constexpr const char* kCellIdentifier = "MyCellIdentifier";
constexpr int kLocalFilesString = 50;

// One engine for the whole process, seeded on first use; createNewItem draws its name numbers from
// it.
std::mt19937& randomEngine()
{
    static std::mt19937 engine { std::random_device {}() };
    return engine;
}

bool isPad()
{
    return ui::currentIdiom() == ui::UserInterfaceIdiom::Pad;
}

std::shared_ptr<ui::Button> barButton(const char* image, std::function<void(ui::Control&, const ui::Event*)> action)
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::custom);
    button->setImage(ui::Image::imageNamed(image));
    button->setShowsTouchWhenHighlighted(true);
    button->setFrame(
        { 0, 0, N4AccordionViewController::kSourceButtonSize, N4AccordionViewController::kSourceButtonSize });
    button->addTarget(std::move(action), ui::ControlEventTouchUpInside);
    return button;
}

} // namespace

// The menus and alerts report back through callbacks that capture this: a chosen source goes to
// doOp, a changed order to sortChanged, and the alerts ask for the new-file menu to be closed.
N4AccordionViewController::N4AccordionViewController()
    : sourceMenu_(std::make_shared<TreeSourceMenu>(*this, [this](int row) { doOp(row); }))
    , sortMenu_(std::make_unique<TreeSortMenu>([this] { sortChanged(); }))
    , fileAlerts_([this] { closeNewFileMenu(); })
{
    setContentSizeForViewInPopover(kPopoverSize);
}

void N4AccordionViewController::setDetailViewController(DetailPane* detail)
{
    detail_ = detail;
    // Only a full detail screen learns who holds the edit list; another kind of pane is just
    // stored. The cast also turns a null pane into null.
    if (auto* screen = dynamic_cast<DetailViewController*>(detail))
        screen->setEditListHolder(this);
}

N4AccordionViewController::~N4AccordionViewController()
{
    // The bar may outlive the title item, which it watches.
    if (navigationBar_)
        navigationBar_->showItem(nullptr, nullptr, {});
    // The popover and the sources call back through plain delegate pointers. The media-server
    // source is shared, so it may live on after this controller and must not keep pointing at it.
    if (fileCreatorPopoverController_)
        fileCreatorPopoverController_->setDelegate(nullptr);
    if (localSource_)
        localSource_->setDelegate(nullptr);
    if (upnpSource_)
        upnpSource_->setDelegate(nullptr);
    // The lock notification's callback captures this, so it has to be gone before the object is.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void N4AccordionViewController::loadView()
{
    ui::Rect frame { 0, 0, kPopoverSize.width, ui::Screen::mainScreen().bounds().size.height };
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(ui::Color::white());
    view->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);

    float n = ui::NavigationBar::kHeight;
    navigationBar_ = std::make_shared<ui::NavigationBar>(ui::Rect { 0, 0, frame.width(), n });
    navigationBar_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleBottomMargin);
    view->addSubview(navigationBar_);

    // The table fills what the two bars leave. With a height of 480 and bars of 44 it starts at 44
    // and is 392 high, ending where the toolbar begins.
    tableView_ = std::make_shared<ui::TableView>(
        ui::Rect { 0, n, frame.width(), frame.height() - 2 * n }, ui::TableViewStyle::plain);
    tableView_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    view->addSubview(tableView_);

    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect { 0, frame.height() - n, frame.width(), n });
    toolbar_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleTopMargin);
    // The items are made for both idioms, even those the phone's toolbar does not show, so later
    // code can use the members without asking which idiom runs.
    cutButton_ = ui::BarButtonItem::withTitle(
        "Cut", ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { onCut(); });
    pasteButton_ = ui::BarButtonItem::withTitle(
        "Paste", ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { onPaste(); });
    delButton_ = ui::BarButtonItem::withTitle(
        "Del", ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem&) { onDel(); });
    createButton_ = ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::add, [this](ui::BarButtonItem&) { onNewFolder(); });
    sortButton_ = ui::BarButtonItem::withTitle(
        "Sort", ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem& item) { showSortingMenu(&item); });
    newFileButton_ = ui::BarButtonItem::withTitle(
        "New", ui::BarButtonItemStyle::bordered, [this](ui::BarButtonItem& item) { showCreateNewFileMenu(&item); });
    auto flexible = ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::flexibleSpace, {});
    // The sort and new-file menus are popovers, which the phone does not have.
    if (isPad())
        toolbar_->setItems(
            { cutButton_, pasteButton_, delButton_, createButton_, newFileButton_, flexible, sortButton_ });
    else
        toolbar_->setItems({ cutButton_, pasteButton_, delButton_, createButton_ });
    view->addSubview(toolbar_);
    setView(view);
}

void N4AccordionViewController::viewDidLoad()
{
    tableView_->setRowHeight(kRowHeight);
    tableView_->setSeparatorColor(ui::Color::clear());
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);

    // Without an application delegate the tree falls back to the documents folder.
    homePath_ = app_delegate ? app_delegate->homePath() : std::string(documents_dir);
    foundation::NSLog("%s", homePath_.c_str());
    downPath_ = homePath_ + "/Downloads";
    mediaPath_ = homePath_ + "/Media";
    pgPath_ = homePath_ + "/PG";
    // Stored in normalized form because isFixedFolder normalizes the path it looks up; both sides
    // must be treated alike. Folders in this set never enter the edit list through addToEditlist.
    for (const std::string* folder : { &homePath_, &downPath_, &mediaPath_, &pgPath_ })
        fixedFolders_.insert(foundation::normalizedPath(*folder));

    sortDescriptors_ = N4FileAccordionDatasourceManager::defaultSortDescriptors();
    // The source is given the folder above home. For a home of "/data/files" that is "/data".
    std::string parent = std::filesystem::path(foundation::normalizedPath(homePath_)).parent_path().string();
    // The same descriptors go to the local source here and to the sort menu later, which is why
    // sortChanged only has to ask the source to sort again.
    localSource_ = std::make_unique<N4FileAccordionDatasourceManager>(parent, sortDescriptors_);
    localSource_->setDelegate(this);
    // With no launcher set the pointer stays null, and the code that uses the media-server source
    // has to allow for that.
    if (const auto& make = library_launchers().upnpSource)
        upnpSource_ = make(this);

    titleItem_.setTitle(uiStrings[kLocalFilesString]);
    refreshButton_ = barButton(
        "network2.png", [this](ui::Control& sender, const ui::Event* event) { switch2cloudEvent(&sender, event); });
    titleItem_.setRightBarButtonItem(ui::BarButtonItem::withCustomView(refreshButton_));
    modeButton_ = barButton("hide_master.png", [this](ui::Control&, const ui::Event*) { hideMaster(); });
    titleItem_.setLeftBarButtonItem(ui::BarButtonItem::withCustomView(modeButton_));
    navigationBar_->showItem(&titleItem_, nullptr, {});

    activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::gray);
    activityIndicator_->setHidesWhenStopped(true);
    activityIndicator_->setCenter({ view()->bounds().midX(), view()->bounds().midY() });
    view()->addSubview(activityIndicator_);

    cutPressed_ = false;
    // Nothing is ticked yet, so there is nothing to cut, paste or delete. From here on
    // updateButtons decides these three.
    for (auto* item : { cutButton_.get(), pasteButton_.get(), delButton_.get() })
        item->setEnabled(false);

    swipe_ = std::make_shared<ui::SwipeGestureRecognizer>([this](ui::GestureRecognizer&) { hideMaster(); });
    swipe_->setDirection(ui::SwipeGestureRecognizerDirectionLeft | ui::SwipeGestureRecognizerDirectionRight);
    view()->addGestureRecognizer(swipe_);

    currentCloud_ = 0;
    // Needs both sources to exist already, since it only picks one of the pointers made above.
    setDatasource(0);
    // Stays off until the first row is tapped; didSelectRowAtIndexPath turns it on.
    createButton_->setEnabled(false);
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, kPrivateFolderLockedNotification, [this](const foundation::Notification&) { privateFolderLocked(); });

    if (!isPad() && app_delegate) {
        toolbar_->setTintColor(app_delegate->tintColor());
        navigationBar_->setTintColor(app_delegate->tintColor());
    }
}

// --- Sources -----------------------------------------------------------------------------

void N4AccordionViewController::setDatasource(int mode)
{
    masterMode_ = mode;
    if (mode == 1)
        datasourceManager_ = upnpSource_.get();
    else if (mode == 0)
        datasourceManager_ = localSource_.get();
    // The cast gives null both when there is no media-server source and when it lacks these
    // controls. The source is told of every switch, so it also learns when it is no longer shown.
    if (auto* controls = dynamic_cast<UPnPSourceControls*>(upnpSource_.get()))
        controls->setShown(mode == 1);
}

void N4AccordionViewController::refreshUPnP2()
{
    if (auto* controls = dynamic_cast<UPnPSourceControls*>(upnpSource_.get()))
        controls->refreshUPnP2();
    if (tableView_)
        tableView_->reloadData();
}

void N4AccordionViewController::refreshUPnP()
{
    if (auto* controls = dynamic_cast<UPnPSourceControls*>(upnpSource_.get()))
        controls->refreshUPnP();
    if (tableView_)
        tableView_->reloadData();
}

void N4AccordionViewController::msAdded(const std::string& server)
{
    // Only forwarded: the source moves the work to the main thread.
    if (auto* controls = dynamic_cast<UPnPSourceControls*>(upnpSource_.get()))
        controls->msAdded(server);
}

void N4AccordionViewController::doOp(int n)
{
    // Remembered for the source menu, which receives it the next time it is shown.
    currentCloud_ = n;
    switch (n) {
    case local:
        titleItem_.setTitle(uiStrings[kLocalFilesString]);
        switch2Local();
        break;
    case music:
        if (const auto& open = library_launchers().music)
            open(presenter());
        break;
    case web:
        if (const auto& open = library_launchers().browser)
            open(presenter());
        break;
    case upnp:
        // Without a media-server source the menu's row leaves the tree as it is.
        if (!upnpSource_)
            break;
        titleItem_.setTitle("UPnP");
        switch2UPnP();
        break;
    case googleDocs:
    case dropbox:
    case box:
    case samba:
        // Counts from googleDocs, which becomes 1. switch2Cloud takes 4 as the SMB list and casts
        // the other numbers to CloudService, so the menu's order and that enumeration must stay in
        // step.
        selectServer_ = n - googleDocs + 1;
        switch2Cloud();
        break;
    default:
        break;
    }
}

// The phone presents from the split container once there is one; the tablet, or a phone without a
// container, presents from this pane.
ui::ViewController& N4AccordionViewController::presenter()
{
    if (!isPad() && split_)
        return *split_;
    return *this;
}

void N4AccordionViewController::switch2Local()
{
    // Choosing the source already shown must not reload the table or play the flip again.
    if (masterMode_ == 0)
        return;
    ui::Size size = view()->bounds().size;
    float n = navigationBar_->frame().height();
    // The source changes before the reload, because the table's row count and cells are read from
    // datasourceManager_.
    setDatasource(0);
    toolbar_->setHidden(false);
    tableView_->setFrame({ 0, n, size.width, size.height - 2 * n });
    tableView_->reloadData();
    animateMaster();
}

void N4AccordionViewController::switch2UPnP()
{
    if (masterMode_ == 1)
        return;
    ui::Size size = view()->bounds().size;
    float n = navigationBar_->frame().height();
    setDatasource(1);
    toolbar_->setHidden(true);
    refreshButton_->setHidden(false);
    // The toolbar is hidden for media servers, so the table gets its height too: with a view of
    // 480 and bars of 44 it grows from 392 to 436.
    tableView_->setFrame({ 0, n, size.width, size.height - n });
    tableView_->reloadData();
    animateMaster();
}

void N4AccordionViewController::switch2Cloud()
{
    const LibraryLaunchers& launchers = library_launchers();
    // The new screen is made before the old one is touched, so a launcher that is unset or returns
    // null leaves the pane as it was.
    std::shared_ptr<ui::ViewController> root;
    if (selectServer_ == 4 && launchers.smbServerList)
        root = launchers.smbServerList();
    else if (selectServer_ != 4 && launchers.cloudLogin)
        root = launchers.cloudLogin(static_cast<CloudService>(selectServer_));
    if (!root) {
        foundation::NSLog("No screen for source %d", selectServer_);
        return;
    }
    // Only one covering screen exists at a time; the earlier one leaves the view before its
    // pointer is replaced.
    if (navController_)
        removeCoveringScreen();
    navController_ = std::make_shared<ui::NavigationController>(root);
    if (!isPad() && app_delegate)
        navController_->navigationBar()->setTintColor(app_delegate->tintColor());
    navController_->view()->setFrame(view()->bounds());
    // Laid over the pane without a presentation: its screens hear that they appear all the same.
    navController_->viewWillAppear(true);
    view()->addSubview(navController_->view());
    navController_->viewDidAppear(true);
    animateMaster();
}

void N4AccordionViewController::removeCoveringScreen()
{
    if (!navController_)
        return;
    // The view is taken out while the controller still exists; after the reset there would be no
    // pointer left to reach it.
    navController_->view()->removeFromSuperview();
    navController_.reset();
    animateMaster();
}

// Flips the pane to show a switch of source. The direction comes from masterMode_, so a caller
// that changes the mode has to do so first.
void N4AccordionViewController::animateMaster()
{
    if (!isViewLoaded())
        return;
    ui::View::beginAnimations();
    ui::View::setAnimationDuration(kFlipDuration);
    ui::View::setAnimationCurve(ui::AnimationCurve::easeInOut);
    ui::View::setAnimationTransition(
        masterMode_ == 1 ? ui::ViewAnimationTransition::flipFromLeft : ui::ViewAnimationTransition::flipFromRight,
        view().get(), true);
    ui::View::commitAnimations();
}

// --- Source menu -------------------------------------------------------------------------

void N4AccordionViewController::switch2cloudEvent(ui::View* sender, const ui::Event* event)
{
    sourceMenu_->show(sender, event, currentCloud_);
}

// --- Sort menu ---------------------------------------------------------------------------

void N4AccordionViewController::showSortingMenu(ui::BarButtonItem* sender)
{
    if (sortMenu_->isShown())
        return;
    // The selection is a row number, and sorting can put another node on that row, so it is
    // dropped before the menu opens.
    if (auto selected = tableView_->indexPathForSelectedRow())
        tableView_->deselectRowAtIndexPath(*selected, true);
    sortMenu_->show(sortDescriptors_, sender, *view());
}

void N4AccordionViewController::sortChanged()
{
    // The descriptors belong to the local tree; media servers keep their own order.
    localSource_->sort();
    // Sorting moves rows without changing their number, so reading the visible ones again is
    // enough; the others are read when they scroll in.
    if (datasourceManager_ == localSource_.get())
        tableView_->reloadRowsAtIndexPaths(tableView_->indexPathsForVisibleRows(), ui::TableViewRowAnimation::fade);
}

// --- Other bar actions -------------------------------------------------------------------

void N4AccordionViewController::hideMaster()
{
    // The button and the swipe share the detail screen's own swipe handler. The recognizer made
    // here has seen no touches and only fills the argument.
    auto* detail = dynamic_cast<DetailViewController*>(detail_);
    if (!detail)
        return;
    ui::SwipeGestureRecognizer none;
    detail->handleSwipeFrom(none);
}

void N4AccordionViewController::onrefresh()
{
    // The detail screen has nothing to refresh.
}

void N4AccordionViewController::showSettings()
{
    if (isPad())
        return;
    show_settings_screen();
}

// Each of the two modes installs the button that leads to the other, so Done and Edit alternate as
// the left item.
void N4AccordionViewController::changeToEditMode()
{
    editing_ = true;
    titleItem_.setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::done, [this](ui::BarButtonItem&) { changeToNormalMode(); }));
    tableView_->setEditing(true, true);
}

void N4AccordionViewController::changeToNormalMode()
{
    editing_ = false;
    titleItem_.setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
        ui::BarButtonSystemItem::edit, [this](ui::BarButtonItem&) { changeToEditMode(); }));
    tableView_->setEditing(false, true);
}

// --- Table -------------------------------------------------------------------------------

int N4AccordionViewController::numberOfRowsInSection(ui::TableView&, int)
{
    // Only rows of open branches count here, as the source merges them into one flat list;
    // nodeAtRow has to use the same numbering.
    return datasourceManager_ ? static_cast<int>(datasourceManager_->mergedRootBranch().size()) : 0;
}

std::optional<int> N4AccordionViewController::indentationLevelForRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath)
{
    N4FileRef node = datasourceManager_ ? datasourceManager_->nodeAtRow(indexPath.row) : nullptr;
    return node ? node->level() : 0;
}

std::shared_ptr<ui::TableViewCell> N4AccordionViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath)
{
    // A reused cell still carries the previous row's contents, so everything that differs between
    // rows is set again below. The indentation width and background are the same for all rows and
    // are set only once.
    auto cell
        = std::dynamic_pointer_cast<N4AccordionViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = std::make_shared<N4AccordionViewCell>(kCellIdentifier);
        cell->setIndentationWidth(kIndentationWidth);
        cell->setBackgroundColor(ui::Color::clear());
    }
    N4FileRef node = datasourceManager_ ? datasourceManager_->nodeAtRow(indexPath.row) : nullptr;
    if (!node)
        return cell;
    bool folder = node->isDirectory();
    cell->setCellType(folder ? 1 : 0);
    // A file row gets a null image, because the reused cell may have shown a folder's triangle.
    cell->directoryAccessoryImageView()->setImage(folder ? ui::Image::imageNamed("TriangleSmall.png") : nullptr);
    cell->imageView()->setImage(node->image());
    cell->textLabel()->setText(node->name());
    // Set at once and not animated: a reused cell has merely changed rows, and its triangle should
    // not be seen turning.
    cell->showExpanded(node->expanded());
    showTick(*cell, *node);
    return cell;
}

void N4AccordionViewController::showTick(ui::TableViewCell& cell, const N4File& node) const
{
    // Rows of the media servers never enter the list.
    bool ticked = datasourceManager_ == localSource_.get() && editListContains(node.fullName());
    cell.setAccessoryType(ticked ? ui::TableViewCellAccessoryType::checkmark : ui::TableViewCellAccessoryType::none);
}

// A file is only shown in the detail pane. A folder is opened or closed first, and then the edit
// list follows: a local folder becomes the current directory and, unless a cut is pending or the
// folder is fixed, the one ticked entry.
void N4AccordionViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath)
{
    indexPath_ = indexPath;
    createButton_->setEnabled(true);
    // Held in a local, so all the steps below work on the same source.
    DatasourceManager* source = datasourceManager_;
    N4FileRef node = source ? source->nodeAtRow(indexPath.row) : nullptr;
    if (!node)
        return;
    // Null when the row has no cell at the moment; the branch still opens or closes, only without
    // the turning triangle.
    auto* cell = dynamic_cast<N4AccordionViewCell*>(table.cellForRowAtIndexPath(indexPath));
    auto* detail = dynamic_cast<DetailViewController*>(detail_);

    if (!node->isDirectory()) {
        if (auto* display = dynamic_cast<DetailItemDisplay*>(detail_)) {
            display->setDetailItem(std::string(node->name()));
            display->showBackgroundImage(node->imageBig());
        }
        return;
    }

    if (node->expanded()) {
        if (cell)
            cell->setExpanded(false);
        source->collapseBranchAtIndex(indexPath.row);
        node->setExpanded(false);
    } else {
        if (cell)
            cell->setExpanded(true);
        activityIndicator_->setCenter({ view()->bounds().midX(), view()->bounds().midY() });
        activityIndicator_->startAnimating();
        // Drawn now, without serving events: a queued event could change the rows under the
        // expansion.
        if (ui::Window* window = view()->window())
            window->display();
        // Synchronous: the detail screen hears of the folder only once its rows exist.
        source->expandBranchAtIndex(indexPath.row);
        activityIndicator_->stopAnimating();
        node->setExpanded(true);
        // A media server's folder has no local path to hand over, so the detail screen gets the
        // source's item array, and only when it holds something. A local folder is passed as the
        // node itself.
        if (dynamic_cast<UPnPFile*>(node.get())) {
            if (detail && !source->upnpArray().empty())
                detail->upnpFolderChanged(source->upnpArray());
        } else if (detail) {
            detail->folderChanged(*node);
        }
    }

    // Clears the earlier choice unless a cut is pending. With "/a" ticked, tapping "/b" leaves
    // only "/b" ticked; after Cut, the same tap keeps "/a" in the list and just makes "/b" the
    // place to paste into.
    undoCutDel();
    if (source != localSource_.get())
        return;
    currentDir_ = node->fullName();
    foundation::NSLog("%s", currentDir_.c_str());
    if (cutPressed_ || isFixedFolder(currentDir_))
        return;
    addToEditlist(currentDir_);
}

void N4AccordionViewController::datasourceManagerDidInsertRowsAtIndexPaths(
    DatasourceManager& source, const std::vector<ui::IndexPath>& paths)
{
    // A source not shown is read afresh when it is switched to.
    if (!tableView_ || &source != datasourceManager_ || paths.empty())
        return;
    tableView_->insertRowsAtIndexPaths(paths, ui::TableViewRowAnimation::left);
    // A single new row moves the selection back to the row tapped last. After a longer insertion,
    // or before any tap, the selection is left alone.
    if (paths.size() == 1 && indexPath_)
        tableView_->selectRowAtIndexPath(indexPath_, true, ui::TableViewScrollPosition::none);
}

void N4AccordionViewController::datasourceManagerDidRemoveRowsAtIndexPaths(
    DatasourceManager& source, const std::vector<ui::IndexPath>& paths)
{
    if (!tableView_ || &source != datasourceManager_ || paths.empty())
        return;
    tableView_->deleteRowsAtIndexPaths(paths, ui::TableViewRowAnimation::left);
}

void N4AccordionViewController::datasourceManagerDidMSAdded(DatasourceManager&, const std::string&)
{
    if (tableView_)
        tableView_->reloadData();
}

// The source deletes first and the table follows, so the table's rows and the source's list keep
// the same length. On false neither the table nor its selection has been touched by this method.
bool N4AccordionViewController::deleteRowAtIndex(int row)
{
    if (!datasourceManager_ || !datasourceManager_->deleteFileAtIndex(row))
        return false;
    tableView_->deleteRowsAtIndexPaths({ ui::IndexPath::forRow(row, 0) }, ui::TableViewRowAnimation::right);
    return true;
}

// --- Edit list ---------------------------------------------------------------------------

bool N4AccordionViewController::isFixedFolder(const std::string& path) const
{
    return fixedFolders_.count(foundation::normalizedPath(path)) > 0;
}

// The one place that replaces the edit list. Buttons, visible ticks and the announcement all
// follow from here, so code that assigned editList_ directly would leave them stale.
void N4AccordionViewController::changeEditList(std::vector<std::string> list)
{
    // Finds the paths whose tick changes. Going from {a, b} to {b, c} touches a and c, while b
    // keeps its tick and is not redrawn. The sets give std::set_symmetric_difference the sorted
    // input it needs.
    std::set<std::string> before(editList_.begin(), editList_.end()), after(list.begin(), list.end()), touched;
    std::set_symmetric_difference(
        before.begin(), before.end(), after.begin(), after.end(), std::inserter(touched, touched.end()));
    editList_ = std::move(list);
    // Runs even when no path changed, since the cut flag may have.
    updateButtons();
    if (touched.empty())
        return;
    if (tableView_ && datasourceManager_) {
        // Rows outside the visible part need no work: cellForRowAtIndexPath sets their tick when
        // they appear.
        for (const ui::IndexPath& path : tableView_->indexPathsForVisibleRows()) {
            N4FileRef node = datasourceManager_->nodeAtRow(path.row);
            if (node && touched.contains(node->fullName()))
                if (ui::TableViewCell* cell = tableView_->cellForRowAtIndexPath(path))
                    showTick(*cell, *node);
        }
    }
    // Announced last, so a listener that asks back finds the new list, buttons and ticks in place.
    announceChange(touched);
}

void N4AccordionViewController::addToEditlist(const std::string& path)
{
    // A new choice drops a pending cut.
    if (pasteButton_ && pasteButton_->isEnabled())
        cutPressed_ = false;
    // Fixed folders and paths already listed are not added, which keeps duplicates out. The
    // buttons are still updated, as the cut flag may just have been dropped.
    if (isFixedFolder(path) || editListContains(path)) {
        updateButtons();
        return;
    }
    // A copy is extended, because changeEditList compares the new list with the old one still held
    // in editList_.
    std::vector<std::string> list = editList_;
    list.push_back(path);
    changeEditList(std::move(list));
}

void N4AccordionViewController::removeFromEditlist(const std::string& path)
{
    std::vector<std::string> list = editList_;
    // Removes the last match. In a, b, a the search from the back finds the second a. A reverse
    // iterator's base() lies one past its element, so std::next(it).base() is the position erase
    // needs, here index 2.
    auto it = std::find(list.rbegin(), list.rend(), path);
    if (it != list.rend())
        list.erase(std::next(it).base());
    changeEditList(std::move(list));
}

void N4AccordionViewController::privateFolderLocked()
{
    // The rows go first; the selection, the paste target and the edit list are then cleared of
    // what the lock has hidden.
    if (localSource_)
        localSource_->removeLockedRows();
    // The selected row may be gone or another folder's now.
    if (auto selected = tableView_->indexPathForSelectedRow())
        tableView_->deselectRowAtIndexPath(*selected, false);
    indexPath_.reset();
    // Nothing inside the private folder stays chosen for a cut or a delete, nor as the target.
    if (is_locked_away(currentDir_)) {
        currentDir_.clear();
        cutPressed_ = false;
    }
    std::vector<std::string> list = editList_;
    // Entries outside the private folder keep their ticks.
    std::erase_if(list, [](const std::string& path) { return is_locked_away(path); });
    changeEditList(std::move(list));
}

bool N4AccordionViewController::editListContains(const std::string& path) const
{
    return std::find(editList_.begin(), editList_.end(), path) != editList_.end();
}

// Empties the choice when the user moves on to another folder. A pending cut keeps its entries,
// since walking to the target folder is how they get pasted.
void N4AccordionViewController::undoCutDel()
{
    if (cutPressed_)
        return;
    changeEditList({});
}

void N4AccordionViewController::onCut()
{
    // Nothing moves on disk yet. The entries stay in the list and onPaste moves them into whatever
    // folder is current by then.
    cutPressed_ = true;
    updateButtons();
}

void N4AccordionViewController::updateButtons()
{
    // A cut without entries means nothing, so an empty list drops it. Three states remain: with no
    // entries all buttons are off, with entries Cut and Del are on, and with a pending cut only
    // Paste is on.
    if (editList_.empty())
        cutPressed_ = false;
    bool any = !editList_.empty();
    // One test covers all three buttons, because loadView makes them together. The list may change
    // before the view exists.
    if (cutButton_) {
        cutButton_->setEnabled(any && !cutPressed_);
        pasteButton_->setEnabled(any && cutPressed_);
        delButton_->setEnabled(any && !cutPressed_);
    }
}

// --- File operations ---------------------------------------------------------------------

void N4AccordionViewController::reloadDetail()
{
    if (auto* detail = dynamic_cast<DetailViewController*>(detail_))
        detail->reloadAssetCollection();
}

// Finds the tree row of a local folder. The result is -1 for a file, for a folder that has no row
// at present, and while another source is shown.
int N4AccordionViewController::localRowOf(const std::string& path) const
{
    if (!localSource_ || datasourceManager_ != localSource_.get())
        return -1;
    // Both sides are brought to the canonical form, so two spellings of the same path still match.
    const std::string wanted = canonicalEntryPath(path);
    const auto& rows = localSource_->mergedRootBranch();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->isDirectory() && canonicalEntryPath(rows[i]->fullName()) == wanted)
            return static_cast<int>(i);
    return -1;
}

void N4AccordionViewController::onPaste()
{
    cutPressed_ = false;
    // The folder being viewed stays where it is when files ticked inside it are moved.
    std::vector<std::string> targets = editListTargets(editList_);
    std::vector<EditListOutcome> outcomes = moveEntriesIntoFolder(targets, currentDir_);
    // Emptied whatever the outcome, so an entry that could not be moved has to be ticked again.
    // The failures are gathered and shown once, after the detail screen has been reloaded.
    changeEditList({});
    reloadDetail();
    std::string failures = describeFailures(outcomes);
    if (!failures.empty())
        fileAlerts_.reportFailure("Not moved", failures);
}

void N4AccordionViewController::onDel()
{
    std::vector<std::string> kept;
    // Nothing is deleted here. The paths left out of the targets come back in kept for the
    // question to the user, and the targets reach performDeletion only through the confirmation
    // callback.
    std::vector<std::string> targets = editListTargets(editList_, &kept);
    if (targets.empty())
        return;
    fileAlerts_.confirmDeletion(std::move(targets), kept, homePath_,
        [this](const std::vector<std::string>& confirmed) { performDeletion(confirmed); });
}

// Deletes the confirmed paths one by one and goes on after a failure, so one stubborn entry does
// not keep the others. The failures are reported together at the end.
void N4AccordionViewController::performDeletion(const std::vector<std::string>& targets)
{
    std::vector<EditListOutcome> outcomes;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        EditListOutcome outcome;
        outcome.path = *it;
        bool isFolder = false;
        // An entry that has already gone is skipped and not counted as a failure. The link test is
        // there because an existence check that follows links misses one whose target is gone, and
        // the link itself should still be deleted.
        if (!foundation::FileManager::defaultManager().fileExistsAtPath(*it, &isFolder)
            && !std::filesystem::is_symlink(*it)) {
            continue;
        }
        // Looked up anew for each target, because a deleted row shifts those below it: once row 3
        // has gone, the former row 7 is row 6. Folders with a row go through the source, to keep
        // the tree in step; the rest are removed straight from disk.
        int row = localRowOf(*it);
        if (row >= 0) {
            // The table drops the row only when the folder really left the disk.
            if (!deleteRowAtIndex(row)) {
                outcome.result = EditListOutcome::Result::failed;
                outcome.reason = "it could not be removed";
            }
        } else {
            foundation::FileError error;
            if (!foundation::FileManager::defaultManager().removeItemAtPath(*it, &error)) {
                foundation::NSLog("Error %s :%s", "onDel", error.description.c_str());
                outcome.result = EditListOutcome::Result::failed;
                outcome.reason = error.description;
            }
        }
        outcomes.push_back(std::move(outcome));
    }
    // The ticked paths are gone or have failed, and neither kind stays chosen.
    changeEditList({});
    reloadDetail();
    std::string failures = describeFailures(outcomes);
    if (!failures.empty())
        fileAlerts_.reportFailure("Not deleted", failures);
}

void N4AccordionViewController::onNewFolder()
{
    foundation::NSLog("Create Folder");
    fileAlerts_.askFolderName([this](const std::string& name) { createFolderNamed(name); });
}

void N4AccordionViewController::createFolderNamed(const std::string& name)
{
    // An empty name ends the matter quietly, without an alert.
    if (name.empty())
        return;
    // A name such as "a/b" is a path and would reach into another folder, so it is refused before
    // the disk is touched.
    if (!N4FileAccordionDatasourceManager::isSingleComponent(name)) {
        fileAlerts_.reportFailure("Folder not created", "\"" + name + "\" is not a folder name");
        return;
    }
    if (!localSource_ || datasourceManager_ != localSource_.get())
        return;
    // -1 tells the source that no row is selected. The row number is read before the selection is
    // cleared.
    int row = -1;
    if (auto selected = tableView_->indexPathForSelectedRow()) {
        row = selected->row;
        tableView_->deselectRowAtIndexPath(*selected, true);
    }
    // Cleared first, so that a value found after a failure comes from this attempt. If it is still
    // 0, the general text is used.
    errno = 0;
    if (!localSource_->createDirectoryAtIndexWithName(row, name)) {
        int code = errno;
        fileAlerts_.reportFailure(
            "Folder not created", name + ": " + (code ? std::strerror(code) : "the folder cannot be written"));
        return;
    }
    reloadDetail();
}

// --- New-file menu -----------------------------------------------------------------------

void N4AccordionViewController::showCreateNewFileMenu(ui::BarButtonItem* sender)
{
    // A second tap while the menu is open does nothing.
    if (fileCreatorPopoverController_ && fileCreatorPopoverController_->isPopoverVisible())
        return;
    N4FileRef selected;
    if (auto path = tableView_->indexPathForSelectedRow(); path && datasourceManager_)
        selected = datasourceManager_->nodeAtRow(path->row);
    auto menu = std::make_shared<ui::ViewController>();
    auto content = std::make_shared<ui::View>(ui::Rect { 0, 0, kNewFileMenuSize.width, kNewFileMenuSize.height });
    // Drops the buttons of an earlier menu; otherwise index 2 below would still mean the old
    // Duplicate button.
    newFileButtons_.clear();
    // The duplicate entry has to stay third, since newFileButtons_[2] is switched by position.
    const std::pair<const char*, NewItem> entries[] = { { "New Directory ... ", NewItem::directory },
        { "New File ... ", NewItem::file }, { "Duplicate File ... ", NewItem::duplicate } };
    // Each button is 44 high and y grows by as much, which puts the three at 44, 88 and 132.
    float y = 44;
    for (const auto& [title, kind] : entries) {
        auto button = ui::Button::buttonWithType(ui::ButtonType::roundedRect);
        button->setFrame({ 0, y, kNewFileMenuSize.width, 44 });
        button->setTitle(title);
        // Copied out for the handler, which runs long after this loop has ended.
        NewItem chosen = kind;
        button->addTarget([this, chosen](ui::Control&, const ui::Event*) { showNewItemAlert(chosen); },
            ui::ControlEventTouchUpInside);
        content->addSubview(button);
        newFileButtons_.push_back(button);
        y += 44;
    }
    // Only a file can be duplicated.
    newFileButtons_[2]->setEnabled(selected && !selected->isDirectory());
    menu->setView(content);
    replacePopover(fileCreatorPopoverController_, menu, kNewFileMenuSize, this);
    presentFromBarItemOrView(fileCreatorPopoverController_, sender, *view());
}

// Says where the item will go and waits for the user. The selection is read here only for the
// message; createNewItem reads it again when the user confirms.
void N4AccordionViewController::showNewItemAlert(NewItem kind)
{
    N4FileRef selected;
    if (auto path = tableView_->indexPathForSelectedRow(); path && datasourceManager_)
        selected = datasourceManager_->nodeAtRow(path->row);
    bool duplicate = kind == NewItem::duplicate;
    std::string message;
    if (!selected)
        message
            = duplicate ? "File will be duplicated at the top level" : "New directory will be created at the top level";
    else if (selected->isDirectory())
        message = (duplicate ? "File will be duplicated inside of " : "New directory will be created inside of ")
            + std::string(selected->name());
    else
        message = (duplicate ? "File will be duplicated at same level of "
                             : "New directory will be created at same level of ")
            + std::string(selected->name());
    fileAlerts_.confirmNewItem(message, [this, kind] { createNewItem(kind); });
}

void N4AccordionViewController::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    // The pointer is dropped only for this controller's own popover; another one's dismissal must
    // not clear it.
    if (fileCreatorPopoverController_.get() == &popover)
        fileCreatorPopoverController_.reset();
}

void N4AccordionViewController::closeNewFileMenu()
{
    dismissPopover(fileCreatorPopoverController_);
}

void N4AccordionViewController::createNewItem(NewItem kind)
{
    // Items are created only in the local tree and only while it is shown, because the row number
    // below refers to the table's present source.
    if (!localSource_ || datasourceManager_ != localSource_.get())
        return;
    int row = -1;
    if (auto selected = tableView_->indexPathForSelectedRow()) {
        row = selected->row;
        tableView_->deselectRowAtIndexPath(*selected, true);
    }
    // Both ends are included, so the number runs from 0 to 999. A draw of 42 for a duplicate gives
    // "Duplicate42".
    int n = static_cast<int>(std::uniform_int_distribution<int>(0, 999)(randomEngine()));
    std::string name = (kind == NewItem::duplicate ? "Duplicate" : "Directory") + std::to_string(n);
    bool done = false;
    // Cleared for the same reason as in createFolderNamed: an old value must not pass for this
    // attempt's error.
    errno = 0;
    switch (kind) {
    case NewItem::directory:
        done = localSource_->createDirectoryAtIndexWithName(row, name);
        break;
    case NewItem::file:
        done = localSource_->createFileAtIndexWithName(row, name);
        break;
    case NewItem::duplicate:
        done = localSource_->duplicateFileAtIndexWithName(row, name);
        break;
    }
    if (!done) {
        // Copied at once, because building the message may change errno.
        int code = errno;
        fileAlerts_.reportFailure(
            "Not created", name + ": " + (code ? std::strerror(code) : "it cannot be created here"));
        return;
    }
    // Reached only on success; after a failure the detail screen is left as it was.
    reloadDetail();
}

// Creates the item at once, without the question showNewItemAlert asks first; createFile and
// duplicateFile do the same for their kinds.
void N4AccordionViewController::createDirectory()
{
    createNewItem(NewItem::directory);
}

void N4AccordionViewController::createFile()
{
    createNewItem(NewItem::file);
}

void N4AccordionViewController::duplicateFile()
{
    createNewItem(NewItem::duplicate);
}
