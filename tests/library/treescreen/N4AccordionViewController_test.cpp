// The folder tree pane in the real application, driven headless over a real Documents folder:
// taps on its rows, the source menu of both idioms, the sort menu, the private folder's lock,
// deletion of a row, and the edit list fed by the tree and the grid.

#include "library/AssetCollectionView.h"
#include "library/AssetCollectionViewNode.h"
#include "library/CloudSorterViewController.h"
#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "library/N4AccordionViewCell.h"
#include "library/N4AccordionViewController.h"
#include "library/N4FileSorterViewController.h"
#include "library/SlideCarrierView.h"
#include "library/SlidesShowController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"
#include "player/engine/CoreController.h"
#include "player/ui/ZVMovieViewController.h"
#include "shell/AppGlobals.h"
#include "shell/MGSplitViewController.h"
#include "shell/PathTable.h"
#include "shell/PrivateFolderPasscode.h"
#include "shell/SGPopoverController.h"
#include "shell/SGPopoverModalOptionController.h"
#include "shell/Settings.h"
#include "shell/SettingsViewController.h"
#include "shell/UIStrings.h"
#include "shell/app.h"
#include "tests/library/treescreen/OpenedScreens.h"
#include "tests/library/treescreen/TreeScreenApp.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using testsupport::kAfterSingleTap;
using namespace treescreen;

// ---- The tree and the detail pane ----

TEST(TreeScreenTest, ExpandsFoldersThroughTapsAndShowsTheTappedFolderInTheDetailPane)
{
    // The two PDF files become the items of the detail pane, while Old beside them should appear
    // as a tree row and not as an item.
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "Media/Films/Old", "PG" });
        testsupport::writeFile(std::string(documents_dir) + "/Media/Films/a.pdf", "%PDF-1.4");
        testsupport::writeFile(std::string(documents_dir) + "/Media/Films/b.pdf", "%PDF-1.4");
    });
    ASSERT_TRUE(app.pane);
    ASSERT_EQ(app.pane->masterMode(), 0);
    EXPECT_EQ(app.pane->titleItem().title(), uiStrings[50]);
    EXPECT_EQ(app.outline(), Names({ "Documents" }));
    // Creating needs a folder to create in, so the button stays off until the first row is tapped.
    EXPECT_FALSE(app.pane->createButton()->isEnabled());

    const std::string films = app.home + "/Media/Films";
    app.tapRow(app.home);
    EXPECT_TRUE(app.pane->createButton()->isEnabled());
    app.tapRow(app.home + "/Media");
    app.tapRow(films);
    Names outline = app.outline();
    // At least Documents, Media, Films, Old and PG. The lower bound leaves room for other folders
    // in Documents.
    ASSERT_GE(outline.size(), 5u);
    // outline() reads the tree's nodes and shownRows() the table, so equal sizes mean the table
    // was updated after the expansions. The outline indents by two spaces per level, hence four
    // before Films and six before Old.
    EXPECT_EQ(app.shownRows().size(), outline.size());
    EXPECT_NE(std::find(outline.begin(), outline.end(), "    Films"), outline.end());
    EXPECT_NE(std::find(outline.begin(), outline.end(), "      Old"), outline.end());
    EXPECT_NE(std::find(outline.begin(), outline.end(), "  PG"), outline.end()) << "unlocked: the private folder shows";
    EXPECT_FALSE(app.pane->activityIndicator()->isAnimating());

    // The detail pane shows the folder tapped last.
    EXPECT_EQ(app.detail->currentDir(), films);
    ASSERT_TRUE(app.detail->assetCollection());
    // The two files count; the subfolder Old does not.
    EXPECT_EQ(app.detail->assetCollection()->assets().size(), 2u);
    ASSERT_TRUE(app.cellOf(films));
    EXPECT_TRUE(app.cellOf(films)->expanded());
    EXPECT_EQ(app.cellOf(films)->cellType(), 1);

    // Fixed folders were tapped on the way but never entered the edit list.
    EXPECT_EQ(app.pane->editList(), Names({ films }));
    EXPECT_TRUE(app.pane->cutButton()->isEnabled());
    EXPECT_TRUE(app.pane->delButton()->isEnabled());
    EXPECT_FALSE(app.pane->pasteButton()->isEnabled());

    // A second tap collapses; the detail pane keeps the folder and the list holds it once.
    app.tapRow(films);
    // rowOf gives -1 for a path that has no row.
    EXPECT_EQ(app.rowOf(films + "/Old"), -1);
    EXPECT_FALSE(app.cellOf(films)->expanded());
    EXPECT_EQ(app.detail->currentDir(), films);
    EXPECT_EQ(app.pane->editList(), Names({ films }));
    EXPECT_EQ(app.shownRows().size(), app.outline().size());
}

// Each spelling is checked twice, through isFixedFolder and through addToEditlist, because the
// edit list is where a missed spelling would let a fixed folder be cut or deleted.
TEST(TreeScreenTest, FixedFoldersAreRecognisedHoweverTheyAreSpelt)
{
    App app;
    fs::create_directories(app.home + "/Media/Films");
    // The link resolves to Media, so it has to count as fixed although its own name is not one of
    // the fixed names.
    fs::create_symlink(app.home + "/Media", app.home + "/MediaLink");
    struct Case {
        std::string path;
        bool fixed;
    };
    // The fixed spellings vary by trailing and doubled slashes, a step back through "..", and a
    // link. The others guard against matching too much: a child of a fixed folder, a name
    // differing in case, and a name that merely begins like a fixed one.
    const Case cases[] = {
        { app.home, true },
        { app.home + "/", true },
        { "/" + app.home, true },
        { app.home + "/Downloads", true },
        { app.home + "/PG", true },
        { app.home + "/Media/Films/..", true },
        { app.home + "//Media/", true },
        { app.home + "/MediaLink", true },
        { app.home + "/Media/Films", false },
        { app.home + "/media", false },
        { app.home + "/Media2", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(app.pane->isFixedFolder(c.path), c.fixed);
        // Empties the list left by the case before. With no cut pending undoCutDel clears it, so
        // what the list holds below comes from this path alone.
        app.pane->undoCutDel();
        app.pane->addToEditlist(c.path);
        // A fixed folder leaves the list empty and any other path enters it, so emptiness must
        // equal the expected flag.
        EXPECT_EQ(app.pane->editList().empty(), c.fixed);
    }
}

TEST(TreeScreenTest, ThePrivateFolderStaysHiddenWhileLocked)
{
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "PG/secret", "Shows" });
        // The setting is written as part of the setup, so the tree is first listed with the lock
        // on.
        foundation::UserDefaults::standardUserDefaults().setBool(kPGEnbled, true);
    });
    ASSERT_TRUE(is_private_folder_locked());
    app.tapRow(app.home);
    Names rows = app.shownRows();
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "PG"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Shows"), rows.end());
    // The private folder must be missing from the nodes as well as from the table; a node without
    // a row would shift each row below it.
    EXPECT_EQ(rows.size(), app.outline().size());
}

// The lock switch as the settings screen has it, with a passcode stored: on at once.
void lockFromTheSettingsScreen()
{
    // A passcode is stored first, so turning the switch on locks at once instead of asking for a
    // new one.
    ASSERT_TRUE(store_passcode("1234"));
    auto settings = show_settings_screen();
    ASSERT_TRUE(settings);
    settings->switchAt(6)->setOn(true);
    // The change handler is called by hand after the switch is set, so the lock takes the settings
    // screen's own path and not a direct call to set_private_folder_locked.
    settings->switch6changed();
    ASSERT_TRUE(is_private_folder_locked());
    // Put away, so it does not take the next taps.
    if (settings->popover())
        settings->popover()->dismissPopoverAnimated(false);
}

// Finds a cell of the grid by file name, unlike App::cellOf, which finds a row of the tree. The
// grid owns the returned cell, so look it up again after the folder is reopened. The result is
// null when no built cell shows that name.
AssetCollectionViewNode* cellOf(App& app, const std::string& name)
{
    for (const auto& node : app.detail->assetCollectionView()->nodes())
        if (node->asset() && node->asset()->filename() == name)
            return node.get();
    return nullptr;
}

// The lock is turned on twice, first over an open slideshow with a file ticked, then over a
// playing film, since each has its own screen to close and the film also has playback to stop.
TEST(TreeScreenTest, LockingClosesEveryViewOfThePrivateFolderAtOnce)
{
    // Long enough that it does not end by itself during the test.
    const std::string clip = testsupport::generatedMedia(
        "lock-clip.mkv", "-f lavfi -i color=c=blue:s=160x120:r=10:d=60 -c:v libx264 -pix_fmt yuv420p");
    const std::string picture
        = testsupport::generatedMedia("lock-photo.png", "-f lavfi -i color=c=red:s=64x48 -frames:v 1");
    // An empty path means the media could not be generated, and the test has nothing to open then.
    ASSERT_FALSE(clip.empty() || picture.empty());
    App app(ui::UserInterfaceIdiom::Pad, [&] {
        // The passcode goes to a keychain held in memory, so the test leaves nothing in the real
        // one.
        security::Keychain::setShared(security::Keychain::makeMemoryKeychain());
        // Starts unlocked, because the private rows and files must be open before locking can
        // close them.
        foundation::UserDefaults::standardUserDefaults().setBool(kPGEnbled, false);
        register_slideshow_layouts();
        makeFolders(documents_dir, { "PG/Inner", "Shows" });
        fs::copy_file(clip, std::string(documents_dir) + "/PG/clip.mkv");
        fs::copy_file(picture, std::string(documents_dir) + "/PG/photo.png");
    });
    const std::string pg = app.home + "/PG";
    // Searches the outline, whose names carry indentation, for a part of the text. Inner is looked
    // for too, so a child left behind without its parent is noticed.
    auto hasPrivateRows = [&] {
        for (const std::string& row : app.outline())
            if (row.find("PG") != std::string::npos || row.find("Inner") != std::string::npos)
                return true;
        return false;
    };
    auto openPrivateFolder = [&] {
        // This tap toggles Documents. The first time it opens the folder and PG is listed. After
        // the lock and unlock Documents is still open but without PG, so the tap closes it, rowOf
        // gives -1, and the second tap opens it with a fresh listing.
        app.tapRow(app.home);
        if (app.rowOf(pg) < 0)
            app.tapRow(app.home); // listed again when Documents opens afresh
        app.tapRow(pg);
        ASSERT_EQ(app.detail->currentDir(), pg);
        // The clip and the photo; the subfolder Inner gets no cell.
        ASSERT_EQ(app.detail->assetCollectionView()->nodes().size(), 2u);
    };
    openPrivateFolder();
    ASSERT_TRUE(hasPrivateRows());

    // A file ticked for a cut, and the slideshow open on a picture.
    AssetCollectionViewNode* ticked = cellOf(app, "clip.mkv");
    ASSERT_TRUE(ticked);
    // The point is in the cell's own coordinates and is converted to the window's, where the
    // harness taps. A single tap ticks while a double tap opens the item, so the tick is read
    // after the wait that follows.
    app.harness.tap(ticked->rootView()->convertPointToView({ 80, 130 }, nullptr));
    app.harness.advance(kAfterSingleTap);
    // PG was tapped on the way here, but as a fixed folder it stays off the list, so the clip
    // stands alone.
    ASSERT_EQ(app.pane->editList(), Names({ pg + "/clip.mkv" }));
    cellOf(app, "photo.png")->rootView()->doubleTap();
    app.harness.settle();
    // Confirms the slideshow is really up, so that its absence after the lock means something.
    ASSERT_TRUE(dynamic_cast<SlidesShowController*>(app.detail->presentedViewController()));

    lockFromTheSettingsScreen();
    app.harness.settle();
    EXPECT_EQ(app.detail->presentedViewController(), nullptr);
    EXPECT_FALSE(hasPrivateRows());
    EXPECT_EQ(app.shownRows().size(), app.outline().size());
    // The ticked clip must leave the list with its folder, or a later cut or delete could act on a
    // file that is no longer shown.
    EXPECT_TRUE(app.pane->editList().empty());
    EXPECT_FALSE(app.pane->delButton()->isEnabled());
    EXPECT_TRUE(app.detail->assetCollectionView()->nodes().empty());
    // The detail pane forgets the folder altogether; a remembered path would let the next reload
    // list it again.
    EXPECT_EQ(app.detail->currentDir(), "");
    // Nothing lists it while locked, however it is asked for.
    app.detail->folderChanged(N4File("PG", app.home));
    // Asking for the folder by name gives an empty collection, and so does the reload below, so
    // the lock is kept where the items are listed and not just in the tree.
    EXPECT_TRUE(app.detail->assetCollection()->assets().empty());
    app.detail->reloadAssetCollection();
    EXPECT_TRUE(app.detail->assetCollection()->assets().empty());

    // Unlocked again, a film of the folder plays; the lock stops it and closes the movie screen.
    set_private_folder_locked(false);
    // The cells from the first round went with the lock, so the folder is opened again and the
    // clip looked up afresh.
    openPrivateFolder();
    cellOf(app, "clip.mkv")->rootView()->doubleTap();
    app.harness.settle();
    ASSERT_TRUE(dynamic_cast<ZVMovieViewController*>(app.detail->presentedViewController()));
    // Playback has to be running before the lock, otherwise finding it stopped afterwards would
    // prove nothing.
    ASSERT_TRUE(app.detail->coreControl()->isPlaying());
    lockFromTheSettingsScreen();
    app.harness.settle();
    EXPECT_FALSE(app.detail->coreControl()->isPlaying());
    EXPECT_EQ(app.detail->presentedViewController(), nullptr);
    EXPECT_FALSE(hasPrivateRows());
    EXPECT_TRUE(app.detail->assetCollectionView()->nodes().empty());
    // Drops the in-memory keychain, so its passcode does not reach tests that run later in the
    // same process.
    security::Keychain::setShared(nullptr);
}

// ---- Deletion ----

TEST(TreeDeleteTest, AFolderThatCouldNotBeRemovedKeepsItsRowAndARemovedOneLeaves)
{
    // The file that cannot be removed lies two levels down, so the removal of stuck fails inside
    // the folder and not at its top.
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "stuck/inner", "gone/inner" });
        testsupport::writeFile(std::string(documents_dir) + "/stuck/inner/locked.bin", "data");
    });
    const std::string stuck = app.home + "/stuck", gone = app.home + "/gone";
    app.tapRow(app.home);
    app.tapRow(stuck);
    ASSERT_GE(app.rowOf(stuck + "/inner"), 0);
    Undeletable guard(stuck + "/inner/locked.bin");
    // Making a file undeletable depends on the file system and on the rights of the user running
    // the test; without it the failing half cannot be shown.
    if (!guard.ok())
        GTEST_SKIP() << "this file system lets nothing here be made undeletable";

    // Rows are addressed by index, and indexes shift as folders open and close, so the row is
    // looked up right at the call.
    EXPECT_FALSE(app.pane->deleteRowAtIndex(app.rowOf(stuck)));
    app.harness.settle();
    // Collapsed on the way; the folder and its row stay.
    EXPECT_TRUE(fs::exists(stuck + "/inner/locked.bin"));
    EXPECT_GE(app.rowOf(stuck), 0);
    EXPECT_EQ(app.rowOf(stuck + "/inner"), -1);
    // Compares names and order, not just the count: after the failed deletion the table must still
    // match the nodes row for row.
    EXPECT_EQ(app.shownRows(), [&] {
        Names names;
        for (const auto& node : app.pane->datasourceManager()->mergedRootBranch())
            names.push_back(node->name());
        return names;
    }());

    // Counted after stuck was collapsed. The folder gone was never expanded, so its removal takes
    // exactly one row.
    size_t before = app.outline().size();
    EXPECT_TRUE(app.pane->deleteRowAtIndex(app.rowOf(gone)));
    app.harness.settle();
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(app.rowOf(gone), -1);
    EXPECT_EQ(app.outline().size(), before - 1);
    EXPECT_EQ(app.shownRows().size(), before - 1);
}

// ---- The edit list ----

TEST(TreeEditListTest, TicksInTheGridReachTheEditListBesideTheTappedFolder)
{
    // Ticks reach the list through real taps in the grid, so this covers the path from a cell
    // through the detail pane to the tree pane that owns the list.
    App app(ui::UserInterfaceIdiom::Pad, [] {
        makeFolders(documents_dir, { "Media/Films" });
        testsupport::writeFile(std::string(documents_dir) + "/Media/Films/a.pdf", "%PDF-1.4");
        testsupport::writeFile(std::string(documents_dir) + "/Media/Films/b.pdf", "%PDF-1.4");
    });
    const std::string films = app.home + "/Media/Films";
    app.tapRow(app.home);
    app.tapRow(app.home + "/Media");
    app.tapRow(films);
    ASSERT_EQ(app.pane->editList(), Names({ films }));

    // The tree lies over the grid's leading side until it is put away.
    app.detail->toggleMasterView();
    app.harness.settle();
    auto tick = [&](const std::string& name) { app.tapGridCell(name); };
    tick("a.pdf");
    tick("b.pdf");
    // The list keeps the order in which entries were added, with the tapped folder first.
    EXPECT_EQ(app.pane->editList(), Names({ films, films + "/a.pdf", films + "/b.pdf" }));

    // A second tap unticks: the file leaves the list.
    tick("a.pdf");
    EXPECT_EQ(app.pane->editList(), Names({ films, films + "/b.pdf" }));

    // A new tick drops a pending cut; a folder tap while a cut is pending keeps the list.
    app.pane->onCut();
    EXPECT_TRUE(app.pane->pasteButton()->isEnabled());
    EXPECT_FALSE(app.pane->cutButton()->isEnabled());
    tick("a.pdf");
    EXPECT_FALSE(app.pane->cutPressed());
    // Dropping the cut keeps the entries. The file unticked earlier returns at the end, after
    // b.pdf, because it is added anew.
    EXPECT_EQ(app.pane->editList(), Names({ films, films + "/b.pdf", films + "/a.pdf" }));
}

// Drives the pane by direct calls, without taps, so each change of the list is seen on its own.
TEST(TreeEditListTest, ButtonsFollowTheListAndThePendingCut)
{
    App app;
    // The test creates neither file; the list and its buttons work on paths alone.
    const std::string a = app.home + "/Media/a.mp4", b = app.home + "/Media/b.mp4";
    struct Step {
        std::function<void(N4AccordionViewController&)> action;
        Names list;
        bool cut, paste, del;
    };
    // Three states show in the flags. Entries without a pending cut enable cut and delete, a
    // pending cut enables paste alone, and an empty list disables all three. Adding a path twice
    // keeps one entry, and removing one that is not there changes nothing.
    const Step steps[] = {
        { [](auto&) {}, {}, false, false, false },
        { [&](auto& p) { p.addToEditlist(a); }, { a }, true, false, true },
        { [&](auto& p) { p.addToEditlist(a); }, { a }, true, false, true },
        { [&](auto& p) { p.addToEditlist(b); }, { a, b }, true, false, true },
        { [](auto& p) { p.onCut(); }, { a, b }, false, true, false },
        // A pending cut survives a folder tap.
        { [](auto& p) { p.undoCutDel(); }, { a, b }, false, true, false },
        { [&](auto& p) { p.removeFromEditlist(a); }, { b }, false, true, false },
        // The last entry gone: nothing to paste, and the cut is dropped.
        { [&](auto& p) { p.removeFromEditlist(b); }, {}, false, false, false },
        { [&](auto& p) { p.removeFromEditlist(b); }, {}, false, false, false },
    };
    int i = 0;
    // The steps build on each other: each starts from the list and the cut the step before it
    // left, so their order matters.
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        s.action(*app.pane);
        EXPECT_EQ(app.pane->editList(), s.list);
        EXPECT_EQ(app.pane->cutButton()->isEnabled(), s.cut);
        EXPECT_EQ(app.pane->pasteButton()->isEnabled(), s.paste);
        EXPECT_EQ(app.pane->delButton()->isEnabled(), s.del);
    }
    // onCut set this flag; removing the last entry cleared it, with no paste or explicit cancel.
    EXPECT_FALSE(app.pane->cutPressed());
}

// ---- Source menu ----

TEST(TreeSourceMenuTest, TheTabletMenuSwitchesSourcesOpensScreensAndCoversThePane)
{
    // Each step opens the menu with a tap, picks a row, waits out the delay, and then checks the
    // source, the title, the toolbar, the table's height and the screen that was asked for.
    App app;
    float navHeight = app.pane->navigationBar()->frame().height();
    ui::Size paneSize = app.pane->view()->bounds().size;
    ui::ViewController* pane = app.pane.get();
    struct Step {
        int row;
        // The source the tree shows: 0 for the local folders, 1 for the media servers. It differs
        // from getCurrentMode, which takes the number of the row picked.
        int mode;
        std::string title;
        bool toolbarHidden;
        // For the screens laid over the pane this is the row less 3: rows 4, 5 and 7 give 1, 2 and
        // 4. It is 0 in the other steps.
        int selectServer;
        // The screen opened, if any: presented by the pane, or laid over it.
        std::string opened;
        // Music and the browser are handed the pane to present from. The login and server screens
        // are returned to the pane, which lays them over itself.
        bool covers;
    };
    // The order carries state. Rows 1 and 2 are picked while the media servers are shown and must
    // leave them there, and row 0 is picked twice to show that choosing the current source again
    // changes nothing.
    const Step steps[] = {
        { 3, 1, "UPnP", true, 0, "", false },
        // Other screens record the choice; the tree keeps its source and title.
        { 1, 1, "UPnP", true, 0, "music", false },
        { 2, 1, "UPnP", true, 0, "browser", false },
        { 3, 1, "UPnP", true, 0, "", false },
        { 0, 0, uiStrings[50], false, 0, "", false },
        { 0, 0, uiStrings[50], false, 0, "", false },
        { 5, 0, uiStrings[50], false, 2, "login 2", true },
        { 7, 0, uiStrings[50], false, 4, "smb", true },
        { 4, 0, uiStrings[50], false, 1, "login 1", true },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("row " + std::to_string(s.row));
        // Cleared for each step, so the count of one below refers to this step's choice.
        opened_screens.clear();
        app.harness.tap(app.centreOf(app.pane->refreshButton()));
        app.harness.settle();
        ui::PopoverController* popover = app.pane->cloudPopover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        EXPECT_EQ(popover->popoverContentSize(), CloudSorterViewController::kPopoverSize);
        auto* menu = dynamic_cast<CloudSorterViewController*>(popover->contentViewController());
        ASSERT_TRUE(menu);
        // The menu is opened with the mode left by the step before, so it can show the current
        // choice.
        EXPECT_EQ(menu->subviewsLayoutType(), app.pane->getCurrentMode());
        ASSERT_EQ(menu->tableView()->numberOfRowsInSection(0), 8);
        app.tapMenuRow(menu->tableView(), s.row);
        // The choice acts 0.4 s after the tap.
        EXPECT_EQ(app.pane->cloudPopover(), popover);
        // Stops one frame short of the delay, when the menu must still be open; the two frames
        // after it go one past the delay.
        app.harness.advance(CloudSorterViewController::kReportDelay - UiHarness::kFrameSeconds);
        EXPECT_EQ(app.pane->cloudPopover(), popover) << "acted before its delay";
        app.harness.advance(2 * UiHarness::kFrameSeconds);
        // Waits for both effects, the recorded row and the closed menu. Row 5, for example, makes
        // getCurrentMode 5 while masterMode stays 0.
        ASSERT_TRUE(app.harness.settleUntil(
            [&] { return app.pane->getCurrentMode() == s.row && !app.pane->cloudPopover(); }, 10));
        app.harness.settle();
        EXPECT_EQ(app.pane->masterMode(), s.mode);
        EXPECT_EQ(app.pane->titleItem().title(), s.title);
        EXPECT_EQ(app.pane->toolbar()->isHidden(), s.toolbarHidden);
        EXPECT_EQ(app.pane->selectServer(), s.selectServer);
        // The navigation bar and the toolbar are equally high. With the toolbar hidden the table
        // loses one bar's height, otherwise two.
        float tableHeight = paneSize.height - (s.mode == 1 ? navHeight : 2 * navHeight);
        EXPECT_EQ(app.pane->tableView()->frame().height(), tableHeight);
        // The table has to follow the source now in use; rows kept from the previous source would
        // ask for nodes that are not there.
        EXPECT_EQ(app.pane->tableView()->numberOfRowsInSection(0),
            static_cast<int>(app.pane->datasourceManager()->mergedRootBranch().size()));

        if (s.opened.empty()) {
            EXPECT_TRUE(opened_screens.empty());
        } else {
            ASSERT_EQ(opened_screens.size(), 1u);
            EXPECT_EQ(opened_screens[0].name, s.opened);
            // A covering screen is recorded without a presenter, since its launcher gets none and
            // returns the screen instead.
            EXPECT_EQ(opened_screens[0].presenter, s.covers ? nullptr : pane);
        }
        ui::NavigationController* cover = app.pane->navController();
        ASSERT_EQ(cover != nullptr, s.covers);
        if (cover) {
            // Laid over the whole pane; its own close takes it away again.
            std::shared_ptr<ui::View> coverView = cover->view();
            EXPECT_EQ(coverView->superview(), app.pane->view().get());
            EXPECT_EQ(coverView->frame(), app.pane->view()->bounds());
            // The local shared pointer keeps the view alive, so its superview can still be read
            // once the pane has let go of the navigation controller.
            app.pane->removeCoveringScreen();
            app.harness.settle();
            EXPECT_EQ(app.pane->navController(), nullptr);
            EXPECT_EQ(coverView->superview(), nullptr);
        }
    }
    // Coming back to the local folders brings the pane's own local source into use again, not
    // another one built for the switch.
    EXPECT_EQ(app.pane->datasourceManager(), app.pane->localSource());
}

// The phone lists the same sources as the tablet but in an option menu, held in systemPopover and
// not in cloudPopover.
TEST(TreeSourceMenuTest, ThePhoneUsesTheOptionMenuOfSources)
{
    App app(ui::UserInterfaceIdiom::Phone);
    // The phone shows the tree when asked for it.
    if (!app_delegate->splitViewController()->isShowingMaster()) {
        // The call toggles, so it is made just when the tree is hidden; otherwise it would put the
        // tree away and the button with it.
        app.detail->toggleMasterView();
        app.harness.settle();
    }
    ui::Button* source = app.pane->refreshButton();
    ASSERT_FALSE(source->isHidden());
    app.harness.tap(app.centreOf(source));
    app.harness.settle();
    SGPopoverController* popover = app.pane->systemPopover();
    ASSERT_TRUE(popover);
    auto* menu = dynamic_cast<SGPopoverModalOptionController*>(popover->contentViewController().get());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->mode(), 1);
    ASSERT_EQ(menu->numOptions(), 8u);
    EXPECT_EQ(menu->optionTextForOption(3), CloudSorterViewController::titleForRow(3));
    // A second tap while it shows opens no other menu.
    app.pane->switch2cloudEvent(source, nullptr);
    // The same popover object must remain, so the repeated call neither replaced nor stacked a
    // menu.
    EXPECT_EQ(app.pane->systemPopover(), popover);

    app.tapMenuRow(menu->tableView(), 3);
    // The choice acts once the menu has gone, so the test runs frames until the pane lets go of
    // the popover.
    ASSERT_TRUE(app.harness.runUntil([&] { return app.pane->systemPopover() == nullptr; }));
    app.harness.settle();
    // The picked option ends in the same state as on the tablet: the row is recorded, the media
    // servers become the source and the toolbar is hidden.
    EXPECT_EQ(app.pane->modalOption(), 3);
    EXPECT_EQ(app.pane->getCurrentMode(), 3);
    EXPECT_EQ(app.pane->masterMode(), 1);
    EXPECT_EQ(app.pane->titleItem().title(), "UPnP");
    EXPECT_TRUE(app.pane->toolbar()->isHidden());

    // The phone's screens are presented by the split container.
    opened_screens.clear();
    // Calls the operation directly, past the menu. Row 2 opens the browser, which the tablet
    // presents from the pane itself.
    app.pane->doOp(2);
    ASSERT_EQ(opened_screens.size(), 1u);
    EXPECT_EQ(opened_screens[0].presenter, app_delegate->splitViewController());
}

TEST(TreeSourceMenuTest, MenuRowsReadAsTheSources)
{
    App app;
    // One title per menu row, in row order. The loop below indexes this by row up to kSourceCount,
    // so a new source needs its title here too.
    const Names expected = { uiStrings[50], "iPod " + uiStrings[81], uiStrings[24], "UPnP", "Google Docs", "Dropbox",
        "box.net", "Samba" };
    for (int row = 0; row < CloudSorterViewController::kSourceCount; ++row)
        EXPECT_EQ(CloudSorterViewController::titleForRow(row), expected[static_cast<size_t>(row)]) << row;
    // The rows run from 0 to 7, so 8 is the first one past the end and gives an empty title.
    EXPECT_EQ(CloudSorterViewController::titleForRow(8), "");
    // A row past the menu only records the number.
    app.pane->doOp(9);
    // The number is stored even though no source matches it, and the tree keeps the local folders.
    EXPECT_EQ(app.pane->getCurrentMode(), 9);
    EXPECT_EQ(app.pane->masterMode(), 0);
}

// ---- Sort menu ----

TEST(TreeSortMenuTest, ReorderingAndReversingDescriptorsResortsTheTree)
{
    // With names and creation dates in different orders, each sort gives its own result: b, c, a
    // by date, c, b, a by name descending and a, b, c by name ascending.
    App app(ui::UserInterfaceIdiom::Pad, [] {
        // Created in an order unlike their names', so creation date and name disagree.
        for (const char* name : { "b", "c", "a" }) {
            fs::create_directories(fs::path(documents_dir) / "Media/Sorted" / name);
            // The pause keeps the creation times apart, so sorting by date has no ties to settle.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string sorted = app.home + "/Media/Sorted";
    app.tapRow(app.home);
    app.tapRow(app.home + "/Media");
    app.tapRow(sorted);
    // Reads the order from the tree's nodes by placing each letter at its row's distance from the
    // first child. With Sorted at row 2 the first child is row 3, so an "a" found at row 5 goes to
    // index 2.
    auto children = [&] {
        Names byRow(3);
        int first = app.rowOf(sorted) + 1;
        for (int i = 0; i < 3; ++i)
            byRow[static_cast<size_t>(app.rowOf(sorted + "/" + "abc"[i]) - first)] = std::string(1, "abc"[i]);
        return byRow;
    };
    // Reads the same three rows from the table, so a tree that was sorted without its table being
    // refreshed is noticed.
    auto shownChildren = [&] {
        Names rows = app.shownRows();
        int first = app.rowOf(sorted) + 1;
        return Names(rows.begin() + first, rows.begin() + first + 3);
    };
    // The starting order is by creation date, the first descriptor, oldest first.
    ASSERT_EQ(children(), Names({ "b", "c", "a" }));

    app.harness.tap(app.centreOf(app.pane->sortButton()->view()));
    app.harness.settle();
    ui::PopoverController* popover = app.pane->sortPopover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), N4FileSorterViewController::kSize);
    auto* menu = dynamic_cast<N4FileSorterViewController*>(popover->contentViewController());
    ASSERT_TRUE(menu);
    // The menu edits the pane's own list of descriptors and not a copy, which is how a change made
    // in the menu reaches the tree.
    EXPECT_EQ(menu->descriptorsDatasource(), app.pane->sortDescriptors());
    ui::TableView* table = menu->tableView();
    // Asks the menu for each row's cell directly, so the labels reflect the descriptors even for
    // rows the table has not drawn.
    auto labels = [&] {
        Names out;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            out.push_back(menu->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0))->textLabel()->text());
        return out;
    };
    EXPECT_EQ(labels(), Names({ "Creation Date", "Type", "Name", "Modification Date" }));
    // The table stays in editing mode because that is what lets its rows be dragged.
    EXPECT_TRUE(table->isEditing());

    // "Name" (descending) dragged to the top decides first; the others keep their order.
    menu->moveRowAtIndexPath(*table, ui::IndexPath::forRow(2, 0), ui::IndexPath::forRow(0, 0));
    table->reloadData();
    app.harness.settle();
    EXPECT_EQ(labels(), Names({ "Name", "Creation Date", "Type", "Modification Date" }));
    EXPECT_EQ(children(), Names({ "c", "b", "a" }));
    EXPECT_EQ(shownChildren(), Names({ "c", "b", "a" }));

    // A tap reverses it 0.4 s later.
    app.tapMenuRow(table, 0);
    // The tap alone changes nothing yet; the direction flips when the delay has run out.
    EXPECT_FALSE(app.pane->sortDescriptors()->front().ascending);
    app.harness.advance(N4FileSorterViewController::kReportDelay - UiHarness::kFrameSeconds);
    EXPECT_FALSE(app.pane->sortDescriptors()->front().ascending) << "reversed before its delay";
    app.harness.advance(2 * UiHarness::kFrameSeconds);
    ASSERT_TRUE(app.pane->sortDescriptors()->front().ascending);
    app.harness.settle();
    // The row's picture follows the direction of its descriptor.
    EXPECT_EQ(menu->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0))->imageView()->image(),
        ui::Image::imageNamed("ascending.png"));
    EXPECT_EQ(children(), Names({ "a", "b", "c" }));
    EXPECT_EQ(shownChildren(), Names({ "a", "b", "c" }));
    // The popover stays open for further changes.
    EXPECT_EQ(app.pane->sortPopover(), popover);

    // Changed while the media servers are shown, the order holds for the local tree when it
    // comes back.
    app.pane->doOp(N4AccordionViewController::upnp);
    ASSERT_EQ(app.pane->masterMode(), 1);
    app.tapMenuRow(table, 0);
    // The delay and two more frames, enough for the second reversal, from ascending back to
    // descending.
    app.harness.advance(N4FileSorterViewController::kReportDelay + 2 * UiHarness::kFrameSeconds);
    ASSERT_FALSE(app.pane->sortDescriptors()->front().ascending);
    app.pane->doOp(N4AccordionViewController::local);
    app.harness.settle();
    // The local tree was out of view when the direction changed, so this order shows that the
    // change was applied to it and not just to the source on screen.
    EXPECT_EQ(children(), Names({ "c", "b", "a" }));
    EXPECT_EQ(shownChildren(), Names({ "c", "b", "a" }));
}

} // namespace
