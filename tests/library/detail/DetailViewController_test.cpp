// The detail pane in the real application, driven headless: its toolbar's split-container
// actions, the grid-style menus of both idioms and the settings launcher.

#include "library/AssetCollectionView.h"
#include "library/AssetCollectionViewNode.h"
#include "library/DetailSorterViewController.h"
#include "library/DetailViewController.h"
#include "library/LibraryLaunchers.h"
#include "library/LibraryLayouts.h"
#include "library/N4AccordionViewController.h"
#include "library/N4File.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toolbar.h"
#include "player/engine/CoreController.h"
#include "player/ui/ControlUIView.h"
#include "player/ui/PlayerLayouts.h"
#include "player/ui/RootLayerView.h"
#include "player/ui/ZVMovieViewController.h"
#include "shell/AppGlobals.h"
#include "shell/FileOpeners.h"
#include "shell/PathTable.h"
#include "shell/SGPopoverController.h"
#include "shell/SGPopoverModalOptionController.h"
#include "shell/Settings.h"
#include "shell/SettingsViewController.h"
#include "shell/app.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

using testsupport::kAfterSingleTap;
using testsupport::UiHarness;

// Launches the real application and keeps handles to its split container and detail pane. The
// handles are filled in the constructor body because the delegate has them only after the harness
// has launched the application. harness is declared first, so it is built first and destroyed
// last, after detail has let go of the pane.
struct App {
    // prepare runs during the launch, once the path table is filled but before the detail pane
    // sets up its folders, so it can read documents_dir and plant files for that setup to find.
    explicit App(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad, std::function<void()> prepare = {})
        : harness(testsupport::onStoppedClock(testsupport::libraryAppOptions(idiom, std::move(prepare))))
    {
        split = app_delegate->splitViewController();
        detail = std::dynamic_pointer_cast<DetailViewController>(app_delegate->detailViewController());
    }

    // Gives window coordinates, which is what the harness taps take. A view at (10, 20) in the
    // window, 40 wide and 20 high, gives (30, 30). The view must not be null.
    ui::Point centreOf(const ui::View* view) const
    {
        ui::Rect r = view->frameInWindow();
        return { r.midX(), r.midY() };
    }
    ui::Point centreOfItem(const ui::BarButtonItem* item) const { return centreOf(item->view()); }
    // The toolbar button whose title is `title`.
    ui::View* toolbarButton(const std::string& title) const
    {
        // Gives null when no item bears the title. centreOf dereferences what it gets, so assert
        // on the result first where the button may be absent.
        auto* toolbar = detail->toolbar();
        for (std::size_t i = 0; i < toolbar->items().size(); ++i)
            if (toolbar->items()[i]->title() == title)
                return toolbar->viewForItem(i);
        return nullptr;
    }
    // The master's own frame tells whether it is shown: x is 0 when it is, and minus the split
    // position and divider width when it has been slid off the leading side, -333 for the tablet's
    // launch layout of 332 + 1.
    float masterX() const { return split->masterViewController()->view()->frame().x(); }

    UiHarness harness;
    MGSplitViewController* split = nullptr;
    std::shared_ptr<DetailViewController> detail;
};

TEST(DetailSetupTest, PreparesTheFoldersAndFilesAndMovesCachesMediaIntoDocuments)
{
    std::string documents, caches;
    // The two paths are copied out inside the callback because they are known only once the launch
    // has filled the path table. The file is planted there too, so that it is waiting when the
    // pane moves the folder.
    App app(ui::UserInterfaceIdiom::Pad, [&] {
        documents = documents_dir;
        caches = caches_media_dir;
        // A download waiting.
        testsupport::writeFile(caches + "/Shows/pilot.mkv", "pilot");
    });
    ASSERT_EQ(detail_screen, app.detail.get());
    namespace fs = std::filesystem;
    EXPECT_EQ(app.detail->upnpPath(), documents + "/Media");
    EXPECT_EQ(app.detail->uploadPath(), app.detail->upnpPath());
    // The download path ends in a slash while the media path does not, so code that appends a file
    // name must treat the two differently.
    EXPECT_EQ(app.detail->downloadPath(), documents + "/Downloads/");
    EXPECT_TRUE(fs::is_directory(app.detail->downloadPath()));
    EXPECT_TRUE(fs::is_directory(app.detail->savePath()));
    EXPECT_TRUE(fs::is_regular_file(documents + "/upload.html"));
    for (const char* file : { "weblogo.jpg", "Files.dict", "Videos.dict", "Music.dict", "Pictures.dict" })
        EXPECT_TRUE(fs::is_regular_file(app.detail->savePath() + "/" + file)) << file;
    // What lay in the caches' media folder lands directly under Documents, with its subfolder
    // kept: Shows/pilot.mkv goes to Documents/Shows and not to Documents/Media/Shows.
    EXPECT_EQ(testsupport::readFile(documents + "/Shows/pilot.mkv"), "pilot");
    EXPECT_TRUE(app.detail->getFileInfo().empty());
    // The one playback controller.
    ASSERT_NE(app.detail->coreControl(), nullptr);
    EXPECT_EQ(core_controller_instance.load(), app.detail->coreControl());

    // A stop of the last played file lands in Files.dict.
    app.detail->setLastPlayedPath(app.detail->upnpPath() + "/clip.mp4");
    // The call names no file: the record is filed under the last played path, which is why that is
    // set just before. The test then looks for clip.mp4 both in the memory copy, one entry, and in
    // the file on disk.
    app.detail->writeSnapshotToFileImg({ { "acodec", "AAC" }, { "vcodec", "" }, { "dur", 5 }, { "pos", 2 } }, nullptr);
    ASSERT_EQ(app.detail->getFileInfo().size(), 1u);
    EXPECT_NE(testsupport::readFile(app.detail->savePath() + "/Files.dict").find("clip.mp4"), std::string::npos);
}

TEST(DetailSetupTest, ShowsAFolderAndShowsItAgainAfterItChanged)
{
    App app;
    std::string media = app.detail->upnpPath();
    testsupport::writeFile(media + "/Films/a.mp4", "x");
    // An N4File is given as a name and the folder that holds it, so this one stands for media +
    // "/Films", as the next check confirms.
    app.detail->folderChanged(N4File("Films", media));
    EXPECT_EQ(app.detail->currentDir(), media + "/Films");
    ASSERT_TRUE(app.detail->assetCollection());
    EXPECT_EQ(app.detail->assetCollection()->assets().size(), 1u);

    testsupport::writeFile(media + "/Films/b.mkv", "x");
    // The old collection is kept for comparison: a reload has to replace the object and not add to
    // it. The count then goes from 1 to 2 because the folder is read again from disk.
    auto before = app.detail->assetCollection();
    app.detail->reloadAssetCollection();
    EXPECT_NE(app.detail->assetCollection(), before);
    EXPECT_EQ(app.detail->assetCollection()->assets().size(), 2u);

    // A server's entries show in a collection of their own; the local folder stays current.
    auto entry = std::make_shared<foundation::Dictionary>(
        foundation::Dictionary { { "NAME", "song.mp3" }, { "TYPE", 1 }, { "url", "http://127.0.0.1:9/s.mp3" } });
    // The dictionary stands for one entry of a media server. Its collection replaces the one
    // shown, 1 item instead of 2, but currentDir still names the local folder, so a server listing
    // must not overwrite it.
    app.detail->upnpFolderChanged({ entry });
    EXPECT_EQ(app.detail->assetCollection()->assets().size(), 1u);
    EXPECT_EQ(app.detail->currentDir(), media + "/Films");
}

TEST(DetailToolbarTest, ToggleButtonHidesAndShowsTheMasterAndStaysReachable)
{
    App app;
    ASSERT_TRUE(app.detail);
    EXPECT_EQ(app.masterX(), 0);
    ui::Point toggle = app.centreOfItem(app.detail->toggleItem());
    // The master lies over the pane's leading side; the button is beside it.
    EXPECT_GT(toggle.x, app.split->splitPosition() + app.split->splitWidth());

    app.harness.tap(toggle);
    app.harness.settle();
    // Hiding slides the master out by its own width and the divider's together, so that no strip
    // of the divider stays in view, and the pane still fills all 1024 points of the window.
    EXPECT_EQ(app.masterX(), -(app.split->splitPosition() + app.split->splitWidth()));
    EXPECT_EQ(app.detail->view()->frame().width(), 1024);

    // The button's place is worked out again because the bar now starts at the window's edge and
    // its items have moved. The point used for the first tap may no longer hit the toggle.
    app.harness.tap(app.centreOfItem(app.detail->toggleItem()));
    app.harness.settle();
    EXPECT_EQ(app.masterX(), 0);
}

TEST(DetailToolbarTest, SwipeOnThePaneTogglesTheMaster)
{
    App app;
    // Both drags start right of the master's 333 points, so the pane receives them. Leftwards, 900
    // to 700, hides the master and rightwards, 500 to 800, brings it back.
    app.harness.drag({ 900, 400 }, { 700, 400 }, 6, 0.01);
    app.harness.settle();
    EXPECT_LT(app.masterX(), 0);
    app.harness.drag({ 500, 400 }, { 800, 400 }, 6, 0.01);
    app.harness.settle();
    EXPECT_EQ(app.masterX(), 0);
}

TEST(DetailToolbarTest, PaneSplitterStyleLetsTheDividerBeDraggedToAnyPosition)
{
    App app;
    // The position before the style change serves as the base for the sums below, so the change of
    // divider style has to leave the split position where it was.
    float p = app.split->splitPosition();
    ASSERT_FALSE(app.split->allowsDraggingDivider());
    // Toolbar buttons without an accessor of their own are found by their title, here a double
    // arrow. The same button switches the splitter style on and, at the end of the test, off
    // again.
    ui::View* dividerButton = app.toolbarButton("\u21D4");
    ASSERT_NE(dividerButton, nullptr);
    app.harness.tap(app.centreOf(dividerButton));
    app.harness.settle();
    EXPECT_EQ(app.split->dividerStyle(), MGSplitViewController::MGSplitViewDividerStylePaneSplitter);
    EXPECT_EQ(app.split->splitWidth(), 25);
    ASSERT_TRUE(app.split->allowsDraggingDivider());

    // The pane answers every proposed position unchanged, so even one under the container's
    // own 200-point bound is taken.
    app.harness.drag({ p + 12, 400 }, { p + 12 - 182, 400 });
    app.harness.settle();
    // The grab at p + 12 lies inside the 25-point divider, and what counts is the distance
    // dragged, not the end point. From 332 a drag of -182 gives 150, below the container's bound
    // of 200, and the master's width has to follow.
    EXPECT_NEAR(app.split->splitPosition(), p - 182, 1);
    EXPECT_NEAR(app.split->masterViewController()->view()->frame().width(), p - 182, 1);

    app.harness.tap(app.centreOf(app.toolbarButton("\u21D4")));
    app.harness.settle();
    // Back in the thin style the divider is 1 point wide and cannot be dragged, as at launch.
    EXPECT_EQ(app.split->splitWidth(), 1);
    EXPECT_FALSE(app.split->allowsDraggingDivider());
}

TEST(DetailToolbarTest, OrientationAndSideTogglesReachTheSplitContainer)
{
    App app;
    ASSERT_TRUE(app.split->isVertical());
    app.harness.tap(app.centreOf(app.toolbarButton("\u21C5")));
    app.harness.settle();
    EXPECT_FALSE(app.split->isVertical());
    ASSERT_TRUE(app.split->isMasterBeforeDetail());
    // The button is looked up only now, since the change of orientation has laid the bar out anew
    // and a point taken before it could miss.
    app.harness.tap(app.centreOf(app.toolbarButton("\u21C4")));
    app.harness.settle();
    EXPECT_FALSE(app.split->isMasterBeforeDetail());
}

// Follows one choice through the menu on a clock that moves only when the harness advances it. The
// check mark moves with the tap, while the pane's style, the button's title and the closing of the
// popover wait for the report. The test therefore looks at the same things just before and just
// after the delay.
TEST(DetailStyleMenuTest, TabletMenuMovesTheCheckAtOnceAndReportsTheChoiceAfterItsDelay)
{
    App app;
    ui::Button* button = app.detail->customBtn();
    EXPECT_EQ(button->currentTitle(), grid_style_title(0));
    app.harness.tap(app.centreOf(button));
    app.harness.settle();
    ui::PopoverController* popover = app.detail->sorterPopoverController();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isPopoverVisible());
    auto* sorter = dynamic_cast<DetailSorterViewController*>(popover->contentViewController());
    ASSERT_NE(sorter, nullptr);
    ui::TableView* table = sorter->tableView();
    // The cell is fetched anew at each call, so the answer is the table's state at that moment
    // even if the table has replaced its cells in between.
    auto accessory = [&](int row) { return table->cellForRowAtIndexPath({ 0, row })->accessoryType(); };
    EXPECT_EQ(accessory(0), ui::TableViewCellAccessoryType::checkmark);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 2 })->textLabel()->text(), grid_style_title(2));

    // The current row does nothing.
    app.harness.tap(app.centreOf(table->cellForRowAtIndexPath({ 0, 0 })));
    // Waits two frames longer than a report would take. Had the tap on the current row started
    // one, the popover would be closed by now, so finding it visible shows that nothing was
    // started.
    app.harness.advance(StyleMenuController::kReportDelay + 2 * UiHarness::kFrameSeconds);
    EXPECT_TRUE(popover->isPopoverVisible());

    app.harness.tap(app.centreOf(table->cellForRowAtIndexPath({ 0, 2 })));
    EXPECT_EQ(accessory(2), ui::TableViewCellAccessoryType::checkmark);
    EXPECT_EQ(accessory(0), ui::TableViewCellAccessoryType::none);
    // The button still carries the old title here. It changes with the report and not with the
    // tap, so the check mark and the title disagree for the length of the delay.
    EXPECT_EQ(button->currentTitle(), grid_style_title(0));
    // Stops one frame short of the delay, and the next advance of two frames ends one frame past
    // it. The report must fall between the two, which pins the delay to within a frame on either
    // side.
    app.harness.advance(StyleMenuController::kReportDelay - UiHarness::kFrameSeconds);
    EXPECT_NE(app.detail->subviewsLayoutType(), 2) << "reported before its delay";
    app.harness.advance(2 * UiHarness::kFrameSeconds);
    ASSERT_EQ(app.detail->subviewsLayoutType(), 2);
    app.harness.settle();
    EXPECT_EQ(button->currentTitle(), grid_style_title(2));
    EXPECT_FALSE(popover->isPopoverVisible());

    // A new menu starts on the style now shown.
    app.harness.tap(app.centreOf(button));
    app.harness.settle();
    // The popover and its content are asked for again and not reused from above, because the first
    // popover closed with the choice and a new tap makes its own menu.
    auto* again
        = dynamic_cast<DetailSorterViewController*>(app.detail->sorterPopoverController()->contentViewController());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->subviewsLayoutType(), 2);
}

TEST(DetailStyleMenuTest, PhoneMenuOpensOncePerTouchAndClosesOnAChoiceOrATapOutside)
{
    App app(ui::UserInterfaceIdiom::Phone);
    // The style button is on the bar of a phone held sideways, with the master hidden.
    app.harness.pressKey(SDLK_r, KMOD_CTRL);
    app.harness.settle();
    // Hiding the tree gives the bar the whole width of the turned phone. The two checks below make
    // sure that the button really lies within the 480 points before it is tapped, for a tap
    // outside the window would prove nothing.
    app.harness.tap(app.centreOfItem(app.detail->toggleItem()));
    app.harness.settle();
    ui::Button* button = app.detail->customBtn();
    ui::Rect buttonFrame = button->frameInWindow();
    ASSERT_GE(buttonFrame.x(), 0);
    ASSERT_LE(buttonFrame.maxX(), 480);

    app.harness.tap(app.centreOf(button));
    app.harness.settle();
    SGPopoverController* popover = app.detail->systemPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());
    // On the phone the menu is a general option list in a bubble of the application's own kind,
    // not the tablet's sorter in a system popover, so the content is cast to another type and
    // counted: 4 options, rows 0 to 3.
    auto* menu = dynamic_cast<SGPopoverModalOptionController*>(popover->contentViewController().get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->mode(), 0);
    EXPECT_EQ(menu->numOptions(), 4u);

    app.harness.tap(app.centreOf(menu->tableView()->cellForRowAtIndexPath({ 0, 3 })));
    app.harness.settle();
    // Choosing a row both closes the bubble and clears the pane's pointer to it. The pointer is
    // what the next tap on the button goes by, so a bubble that closed without clearing it would
    // leave the button dead.
    EXPECT_EQ(app.detail->systemPopover(), nullptr);
    EXPECT_EQ(app.detail->modalOption(), 3);
    EXPECT_EQ(button->currentTitle(), grid_style_title(3));

    // A tap outside the bubble closes it and forgets it, so the button opens a new one.
    app.harness.tap(app.centreOf(button));
    app.harness.settle();
    ASSERT_NE(app.detail->systemPopover(), nullptr);
    app.harness.tap({ 10, 310 });
    app.harness.settle();
    EXPECT_EQ(app.detail->systemPopover(), nullptr);
    app.harness.tap(app.centreOf(button));
    app.harness.settle();
    EXPECT_NE(app.detail->systemPopover(), nullptr);
}

TEST(DetailToolbarTest, SettingsButtonOpensOneSettingsPopoverAtTheButton)
{
    App app;
    ui::View* settingsButton = app.detail->settingsItem()->view();
    ASSERT_NE(settingsButton, nullptr);
    app.harness.tap(app.centreOf(settingsButton));
    app.harness.settle();
    // Asking for the settings is also the way to get at the screen the tap has opened: while one
    // is open the function returns that one, which the last line of the test checks by comparing
    // the pointers.
    auto settings = show_settings_screen();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->popover());
    EXPECT_TRUE(settings->popover()->isPopoverVisible());
    // The bubble hangs below the toolbar, around the button.
    ui::Rect box = settings->popover()->popoverFrame();
    // Three bounds place the bubble: its top is at or below the button's lower edge, and the
    // button's middle lies between its left and right sides. Its exact size is left open.
    EXPECT_GE(box.y(), settingsButton->frameInWindow().maxY());
    EXPECT_LE(box.x(), settingsButton->frameInWindow().midX());
    EXPECT_GE(box.maxX(), settingsButton->frameInWindow().midX());
    // Asking again gives the open screen, not a second one.
    EXPECT_EQ(show_settings_screen(), settings);
}

} // namespace

namespace {

// A pane over a folder of `names`, in grid mode.
struct PaneWithFolder : App {
    // The files are written before folderChanged, which reads the folder from disk. Each holds the
    // single letter x, so it can be listed, sorted and ticked but not played; tests that play copy
    // real clips in. With no names nothing is written here.
    explicit PaneWithFolder(
        const std::vector<std::string>& names, ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
        : App(idiom)
    {
        folder = detail->upnpPath() + "/Pane";
        for (const auto& name : names)
            testsupport::writeFile(folder + "/" + name, "x");
        detail->folderChanged(N4File("Pane", detail->upnpPath()));
        harness.settle();
    }
    // Reads the names from the collection, in the collection's order and after any search filter.
    // It says nothing of what the grid or list has drawn, so tests of the views look at their
    // cells.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (auto& asset : detail->assetCollection()->assets())
            out.push_back(asset->filename());
        return out;
    }
    void tapSegment(ui::SegmentedControl* control, int index)
    {
        // The segment's rectangle is in the control's own coordinates. Converting it to the null
        // view gives window coordinates, which the tap needs.
        ui::Rect r = control->convertRectToView(control->rectForSegment(index), nullptr);
        harness.tap({ r.midX(), r.midY() });
        harness.settle();
    }
    // The absolute path of the folder, without a slash at its end, so tests append "/" and a file
    // name.
    std::string folder;
};

// The toolbar's launchers as the application has them, for one test; opening them is not
// tested here.
struct ToolbarLaunchers {
    // Fills the three launchers with functions that do nothing, which is enough for the bar to
    // treat them as present. Declare it before the pane: locals are destroyed in reverse order, so
    // the launchers are there when the bar is built and outlast the application.
    ToolbarLaunchers()
    {
        LibraryLaunchers launchers;
        launchers.wifi = launchers.browser = launchers.bookmarks = [](ui::ViewController&) {};
        set_library_launchers(std::move(launchers));
    }
    // The launchers are global to the process, so they are emptied again here, or the next test in
    // the same run would inherit them.
    ~ToolbarLaunchers() { set_library_launchers({}); }
};

TEST(DetailLayoutTest, ThePaneShowsEverythingBesideTheMasterAndReflowsWhenTheMasterChanges)
{
    ToolbarLaunchers launchers;
    std::vector<std::string> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back("clip" + std::to_string(i) + ".mp4");
    PaneWithFolder pane(eight);
    auto* detail = pane.detail.get();
    MGSplitViewController* split = pane.split;
    const float W = pane.harness.window().bounds().width();
    const float step = DetailViewController::kTabletGridStep;

    // Where the pane's content starts, and whether every cell and bar item lies in view there.
    auto expectBeside = [&](float start, float width, const char* state) {
        // Checks one state of the layout against where the pane's free part should start and how
        // wide it should be. The trace names the state, since the same lines run for five of them.
        SCOPED_TRACE(state);
        ui::Rect content = detail->thumbScrollView()->frameInWindow();
        EXPECT_EQ(content.minX(), start);
        EXPECT_EQ(content.width(), width);
        EXPECT_EQ(detail->toolbar()->frameInWindow().minX(), start);
        ui::Toolbar* bar = detail->toolbar();
        bool toggleShown = false;
        for (std::size_t i = 0; i < bar->items().size(); ++i) {
            // An item can be without a view, and then has no place to check. The toggle is looked
            // for by the item's identity outside this branch, and has to be among the items in
            // each state.
            if (ui::View* item = bar->viewForItem(i)) {
                EXPECT_GE(item->frameInWindow().minX(), start) << bar->items()[i]->title();
                EXPECT_LE(item->frameInWindow().maxX(), start + width) << bar->items()[i]->title();
            }
            toggleShown |= bar->items()[i].get() == detail->toggleItem();
        }
        EXPECT_TRUE(toggleShown);
        // The wrapped layout fills the first row with as many cells as the width holds.
        float top = content.maxY();
        for (const auto& cell : detail->assetCollectionView()->nodes())
            top = std::min(top, cell->frameInWindow().minY());
        // Cells of the first row share the smallest y, so counting those at top gives the number
        // of columns actually drawn.
        std::size_t firstRow = 0;
        for (const auto& cell : detail->assetCollectionView()->nodes()) {
            ui::Rect r = cell->frameInWindow();
            EXPECT_GE(r.minX(), start);
            EXPECT_LE(r.maxX(), start + width);
            firstRow += r.minY() == top ? 1 : 0;
        }
        // Whole steps in the width give the expected columns, capped at the 8 cells there are.
        // With a step of 170, the 691 points beside the master hold 4 and the full 1024 hold 6.
        EXPECT_EQ(firstRow, std::min<std::size_t>(8, static_cast<std::size_t>(width / step)));
    };

    // The launch state: the master shown over the pane's leading 332 + 1 points.
    const float cover = split->splitPosition() + split->splitWidth();
    // The number is fixed here so that a changed launch layout fails at this line and not in the
    // many comparisons that build on it.
    ASSERT_EQ(cover, 333);
    expectBeside(cover, W - cover, "master shown");
    const float searchStart = detail->searchBar()->frameInWindow().minX();
    EXPECT_GE(searchStart, cover);

    // The first cell takes a tap through the window: it is ticked, not the tree behind it.
    auto* first = detail->assetCollectionView()->nodes().front().get();
    ui::Rect r = first->frameInWindow();
    // The point lies 30 points in from the cell's lower left corner. After the tap the clock is
    // moved on by kAfterSingleTap, because the cell also answers double taps and a single one
    // takes effect after that wait.
    pane.harness.tap({ r.minX() + 30, r.maxY() - 30 });
    pane.harness.advance(kAfterSingleTap);
    EXPECT_TRUE(first->asset()->includedInSlideshow());

    pane.harness.tap(pane.centreOfItem(detail->toggleItem()));
    pane.harness.settle();
    expectBeside(0, W, "master hidden");
    pane.harness.tap(pane.centreOfItem(detail->toggleItem()));
    pane.harness.settle();
    expectBeside(cover, W - cover, "master shown again");

    // The wide divider dragged 100 points right.
    pane.harness.tap(pane.centreOf(pane.toolbarButton("\u21D4")));
    pane.harness.settle();
    const float P = split->splitPosition();
    // The grab is 12 points into the 25-point divider. From about 332 the drag ends near 432, and
    // with the divider the master then covers about 457, leaving 567 points and room for 3
    // columns.
    pane.harness.drag({ P + 12, 400 }, { P + 112, 400 });
    pane.harness.settle();
    ASSERT_NEAR(split->splitPosition(), P + 100, 1);
    // Taken from the container and not computed as P + 125, because the drag may be off by up to a
    // point while the checks in expectBeside compare exactly.
    const float moved = split->splitPosition() + split->splitWidth();
    expectBeside(moved, W - moved, "divider moved");

    // The master on the other side: the pane itself ends where the master starts.
    detail->toggleMasterBeforeDetail();
    pane.harness.settle();
    ASSERT_FALSE(split->isMasterBeforeDetail());
    // The pane keeps the width it had with the divider moved but now starts at 0, so the master
    // takes its space from the far end.
    expectBeside(0, W - moved, "master after the pane");
}

TEST(DetailLayoutTest, BothIdiomsInBothOrientationsShowTheBarAndGridInsideTheWindowAndReadably)
{
    ToolbarLaunchers launchers;
    for (auto idiom : { ui::UserInterfaceIdiom::Pad, ui::UserInterfaceIdiom::Phone }) {
        const bool phone = idiom == ui::UserInterfaceIdiom::Phone;
        SCOPED_TRACE(phone ? "phone" : "tablet");
        PaneWithFolder pane({ "a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4" }, idiom);
        auto* detail = pane.detail.get();
        ui::Toolbar* bar = detail->toolbar();
        // Keyed by orientation and master: "l" and "p" with the master hidden, "lm" and "pm" with
        // it shown. The third turn returns to the launch orientation and writes the same keys
        // again.
        std::map<std::string, std::size_t> itemsShown;
        // The launch orientation, a quarter turn, and back; each with the master shown and hidden.
        for (int turn = 0; turn < 3; ++turn) {
            if (turn > 0) {
                pane.harness.pressKey(SDLK_r, KMOD_CTRL);
                pane.harness.settle();
            }
            const ui::Size window = pane.harness.window().bounds().size;
            const bool landscape = window.width > window.height;
            // The window's shape and the orientation the application reports must agree before
            // either is used, since the keys come from the shape.
            ASSERT_EQ(landscape, ui::isLandscape(pane.harness.application().statusBarOrientation()));
            for (bool masterShown : { true, false }) {
                // Each orientation keeps its own shown state.
                if ((pane.split->masterCoverOfDetail() > 0) != masterShown) {
                    // The toggle is tapped only when the state differs from the wanted one. A tap
                    // on each pass would go wrong after a turn, where the new orientation may
                    // begin with the master already hidden.
                    pane.harness.tap(pane.centreOfItem(detail->toggleItem()));
                    pane.harness.settle();
                }
                SCOPED_TRACE(std::string(landscape ? "landscape" : "portrait") + (masterShown ? ", master" : ""));
                // The pane's own view reaches under the master, so the free part starts at the
                // split position plus the divider, or at 0 with the master hidden. The grid has to
                // take exactly the rest of the window's width.
                const float start = masterShown ? pane.split->splitPosition() + pane.split->splitWidth() : 0;
                EXPECT_EQ(detail->view()->frameInWindow().size.height, window.height);
                EXPECT_EQ(detail->thumbScrollView()->frameInWindow().width(), window.width - start);
                bool toggleShown = false;
                for (std::size_t i = 0; i < bar->items().size(); ++i) {
                    ui::View* item = bar->viewForItem(i);
                    if (!item)
                        continue;
                    EXPECT_GE(item->frameInWindow().minX(), start) << bar->items()[i]->title();
                    EXPECT_LE(item->frameInWindow().maxX(), window.width) << bar->items()[i]->title();
                    toggleShown |= bar->items()[i].get() == detail->toggleItem();
                    // Titles read on the bar: dark on the phone's light bar, white on the tablet's.
                    auto* button = dynamic_cast<ui::Button*>(item);
                    // The title colour is checked only for plain titled buttons. Items with a
                    // custom view bring their own colours, and a button without a title has
                    // nothing to read.
                    if (button && !bar->items()[i]->customView() && !button->currentTitle().empty())
                        EXPECT_EQ(button->titleColorForState(button->state()), ui::barTitleColor(bar->tintColor()))
                            << button->currentTitle();
                }
                EXPECT_TRUE(toggleShown);
                // The grid starts beside the master (an upright phone leaves it less than a cell).
                for (const auto& cell : detail->assetCollectionView()->nodes())
                    EXPECT_GE(cell->frameInWindow().minX(), start);
                const std::string key = std::string(landscape ? "l" : "p") + (masterShown ? "m" : "");
                itemsShown[key] = bar->items().size();
            }
        }
        // With the room a turn or a hidden master gives, the bar offers more.
        EXPECT_GT(itemsShown["l"], itemsShown["lm"]);
        EXPECT_GT(itemsShown["l"], itemsShown["p"]);
        if (phone)
            EXPECT_LT(ui::barTitleColor(bar->tintColor()).red, 0.5f) << "the phone's bar is light";
    }
}

TEST(DetailLayoutTest, AnUprightPhoneKeepsTheTreeBesideThePaneAndItsBarSearchesSortsAndSwitches)
{
    ToolbarLaunchers launchers;
    PaneWithFolder pane({ "b.mp4", "a.mp4", "c.mp4", "bb.mp4" }, ui::UserInterfaceIdiom::Phone);
    auto* detail = pane.detail.get();
    const ui::Rect window = pane.harness.window().bounds();
    ASSERT_LT(window.width(), window.height());
    // A control counts as in the bar when it is in a window, hangs somewhere below the toolbar and
    // lies wholly between the window's sides. The window is checked because a control taken off
    // the bar can still have a frame.
    auto inBar = [&](const ui::View* control) {
        ui::Rect r = control->frameInWindow();
        return control->window() && control->isDescendantOfView(detail->toolbar()) && r.minX() >= 0
            && r.maxX() <= window.width();
    };

    // The tree shown at launch: nothing of the pane lies under it, and its toggle is beside it.
    ui::Rect tree = pane.split->masterViewController()->view()->frameInWindow();
    ASSERT_EQ(tree.width(), MGSplitViewController::kPhoneSplitPosition);
    // The first x that is clear of both the tree and the divider. Whatever the pane shows must
    // start here or further right.
    const float beside = tree.maxX() + pane.split->splitWidth();
    for (const auto& cell : detail->assetCollectionView()->nodes())
        EXPECT_GE(cell->frameInWindow().minX(), beside);
    EXPECT_GE(detail->toggleItem()->view()->frameInWindow().minX(), beside);
    // These controls may be missing from the bar while the tree is shown, for want of room. What
    // is ruled out is a control that is in the window and lies under the tree.
    for (const ui::View* control : std::initializer_list<const ui::View*> {
             detail->searchBar(), detail->sortingSegmentedControl(), detail->listSegmentedControl() })
        EXPECT_FALSE(control->window() && control->frameInWindow().minX() < beside);

    // The tree hidden: two whole columns and the bar's search field, sort arrows and list switch.
    pane.harness.tap(pane.centreOfItem(detail->toggleItem()));
    pane.harness.settle();
    ASSERT_LE(pane.split->masterViewController()->view()->frameInWindow().maxX(), 0);
    EXPECT_TRUE(inBar(detail->searchBar()));
    EXPECT_TRUE(inBar(detail->sortingSegmentedControl()));
    EXPECT_TRUE(inBar(detail->listSegmentedControl()));
    EXPECT_TRUE(inBar(detail->toggleItem()->view()));
    // Collecting the left edges in a set leaves one entry for each column. Four cells with the
    // edges 10 and 170 stand in two columns, 160 points apart.
    std::set<float> columns;
    for (const auto& cell : detail->assetCollectionView()->nodes()) {
        ui::Rect r = cell->frameInWindow();
        EXPECT_GE(r.minX(), 0);
        EXPECT_LE(r.maxX(), window.width());
        columns.insert(r.minX());
    }
    EXPECT_EQ(columns, (std::set<float> { 10, 170 }));

    // They work from there.
    ui::Rect field = detail->searchBar()->frameInWindow();
    pane.harness.tap({ field.midX(), field.midY() });
    pane.harness.typeText("b");
    pane.harness.settle();
    // Of the four names, b.mp4 and bb.mp4 contain the letter typed, so two cells remain.
    EXPECT_EQ(detail->assetCollectionView()->nodes().size(), 2u);
    // Ending the search clears the text, and filtering again with no text brings all four files
    // back. Without that the sort below would have two files to order and c.mp4 could not come
    // first.
    detail->doneSearchingClicked();
    detail->filterSongs();
    pane.tapSegment(detail->sortingSegmentedControl(), DetailViewController::kDescendingSegment);
    EXPECT_EQ(detail->sortingSegmentedControl()->selectedSegmentIndex(), DetailViewController::kDescendingSegment);
    // Finds the cell that stands first on the screen, topmost and then leftmost, instead of
    // trusting the order of the nodes. In descending order that is c.mp4, ahead of bb, b and a.
    auto first = std::min_element(detail->assetCollectionView()->nodes().begin(),
        detail->assetCollectionView()->nodes().end(), [](const auto& x, const auto& y) {
            ui::Rect a = x->frameInWindow(), b = y->frameInWindow();
            return a.minY() != b.minY() ? a.minY() < b.minY() : a.minX() < b.minX();
        });
    EXPECT_EQ((*first)->asset()->filename(), "c.mp4");
    pane.tapSegment(detail->listSegmentedControl(), 0);
    EXPECT_TRUE(detail->listMode());
    EXPECT_EQ(detail->assetTableView()->frameInWindow().width(), window.width());
}

// The tick has its lasting home in the tree's edit list, by path, while the grid's cells come and
// go. The test ticks one file, rebuilds the grid in three ways and checks each time that the new
// cell shows what the list says, then unticks it through the rebuilt cell.
TEST(DetailLayoutTest, ATickLastsThroughEveryRebuildOfTheGridAndTheNextTapUnticks)
{
    PaneWithFolder pane({ "alpha.mp4", "beta.mkv" });
    auto* detail = pane.detail.get();
    auto tree = std::dynamic_pointer_cast<N4AccordionViewController>(app_delegate->rootViewController());
    ASSERT_TRUE(tree);
    const std::string alpha = pane.folder + "/alpha.mp4";
    // Cells are looked up by file name at each use, because a rebuild may destroy the earlier ones
    // and a pointer kept across it would dangle. Null means that the file has no cell at the
    // moment.
    auto cellOf = [&](const std::string& name) -> AssetCollectionViewNode* {
        for (const auto& node : detail->assetCollectionView()->nodes())
            if (node->asset()->filename() == name)
                return node.get();
        return nullptr;
    };
    auto tap = [&](const std::string& name) {
        ui::View* slide = cellOf(name)->rootView();
        // The point is given in the slide's own coordinates, low enough to miss the play button
        // that appears on a ticked slide. Otherwise the second tap of the test would play the file
        // and not untick it.
        pane.harness.tap(slide->convertPointToView({ 80, 130 }, nullptr));
        pane.harness.advance(kAfterSingleTap);
    };
    auto shownTicked = [&](const std::string& name) {
        AssetCollectionViewNode* cell = cellOf(name);
        // Two signs show a tick, the checked box beside the title and the visible play box, and
        // they must agree. The box is recognised by comparing images, which relies on imageNamed
        // giving an equal result for the same name.
        bool box = cell->titleCheckBox()->currentImage() == ui::Image::imageNamed("checkBoxChecked.png");
        EXPECT_EQ(box, !cell->playBox()->isHidden()) << name;
        return box;
    };
    tap("alpha.mp4");
    ASSERT_TRUE(tree->editListContains(alpha));
    ASSERT_TRUE(shownTicked("alpha.mp4"));

    struct Case {
        const char* rebuild;
        std::function<void()> run;
    };
    // The cases run one after another in the same pane, so each rebuild starts from what the last
    // one left and the single tick made above has to survive all three.
    const Case cases[] = {
        { "a search keystroke",
            [&] {
                ui::Rect field = detail->searchBar()->frameInWindow();
                pane.harness.tap({ field.midX(), field.midY() });
                // Both alpha.mp4 and beta.mkv contain an a, so the filter rebuilds the grid
                // without dropping either cell, and the ticked and the unticked one can both be
                // checked afterwards.
                pane.harness.typeText("a");
                pane.harness.settle();
            } },
        { "to the list and back",
            [&] {
                pane.tapSegment(detail->listSegmentedControl(), 0);
                pane.tapSegment(detail->listSegmentedControl(), 1);
            } },
        { "the folder shown afresh", [&] { detail->reloadAssetCollection(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rebuild);
        c.run();
        pane.harness.settle();
        ASSERT_TRUE(cellOf("alpha.mp4") && cellOf("beta.mkv"));
        EXPECT_TRUE(shownTicked("alpha.mp4"));
        EXPECT_FALSE(shownTicked("beta.mkv"));
        EXPECT_TRUE(tree->editListContains(alpha));
    }
    // The cell agrees with the list, so a tap takes the item off it.
    tap("alpha.mp4");
    // Had a rebuilt cell forgotten its tick, this tap would have ticked it and left the path in
    // the list. Its absence shows that cell and list agreed beforehand.
    EXPECT_FALSE(tree->editListContains(alpha));
    EXPECT_FALSE(shownTicked("alpha.mp4"));
}

TEST(DetailLayoutTest, TheListControlSwitchesBetweenGridAndListAndTheShownViewGetsTheCollection)
{
    PaneWithFolder pane({ "a.mp4", "b.mkv" });
    auto* detail = pane.detail.get();
    EXPECT_FALSE(detail->listMode());
    // The grid holds the very collection the pane holds, so what filters or sorts that collection
    // is what the grid draws.
    EXPECT_EQ(detail->assetCollectionView()->assetCollection(), detail->assetCollection());
    EXPECT_EQ(detail->assetCollectionView()->nodes().size(), 2u);

    // Segment 0 is the list and segment 1 the grid.
    pane.tapSegment(detail->listSegmentedControl(), 0);
    ASSERT_TRUE(detail->listMode());
    // The two views take turns in the pane: the one not shown is removed from its superview and
    // not just hidden. The grid's style button makes no sense for the list and is hidden with it.
    EXPECT_EQ(detail->assetTableView()->superview(), detail->view().get());
    EXPECT_EQ(detail->thumbScrollView()->superview(), nullptr);
    EXPECT_TRUE(detail->customBtn()->isHidden());
    EXPECT_EQ(detail->assetTableView()->tableView()->numberOfRowsInSection(0), 2);

    // A folder opened in list mode reaches the grid when the grid comes back.
    testsupport::writeFile(pane.folder + "/c.avi", "x");
    // The reload happens while the grid is out of the pane, so the grid is not the shown view and
    // must be given the new collection on its return. The third node, for c.avi, proves that it
    // was.
    detail->reloadAssetCollection();
    pane.tapSegment(detail->listSegmentedControl(), 1);
    ASSERT_FALSE(detail->listMode());
    EXPECT_FALSE(detail->customBtn()->isHidden());
    EXPECT_EQ(detail->assetCollectionView()->assetCollection(), detail->assetCollection());
    EXPECT_EQ(detail->assetCollectionView()->nodes().size(), 3u);
}

TEST(DetailLayoutTest, TheSearchBarFiltersByEveryWordAndANewFolderShowsEverything)
{
    PaneWithFolder pane({ "Summer Holiday.mp4", "summer.mkv", "winter holiday.avi" });
    auto* detail = pane.detail.get();
    ui::Rect field = detail->searchBar()->frameInWindow();
    pane.harness.tap({ field.midX(), field.midY() });
    // The typed text has blanks at both ends, three between the words, another case and another
    // word order than the file. It still matches, so words are split on runs of blanks and each is
    // looked for by itself: summer.mkv lacks holiday and the winter file lacks summer.
    pane.harness.typeText("  holiday   SUMMER ");
    pane.harness.settle();
    EXPECT_TRUE(detail->searching());
    EXPECT_EQ(pane.shown(), std::vector<std::string> { "Summer Holiday.mp4" });
    EXPECT_EQ(detail->assetCollectionView()->nodes().size(), 1u);

    // A freshly read folder comes up unfiltered, all 3 files, although the search has not been
    // ended yet. Ending it afterwards is what clears the field.
    detail->reloadAssetCollection();
    EXPECT_EQ(pane.shown().size(), 3u);

    detail->doneSearchingClicked();
    EXPECT_FALSE(detail->searching());
    EXPECT_EQ(detail->searchBar()->text(), "");
}

TEST(DetailLayoutTest, TheGridAndTheListAlwaysShowTheOrderOfTheLitArrow)
{
    PaneWithFolder pane({ "b.mp4", "A.mp4", "c.mp4" });
    auto* detail = pane.detail.get();
    ui::SegmentedControl* arrows = detail->sortingSegmentedControl();
    // The names the window shows, in reading order: the grid's cells row by row, or the list's rows.
    auto shownOrder = [&] {
        pane.harness.settle();
        std::vector<std::pair<ui::Point, std::string>> shown;
        if (detail->listMode()) {
            ui::TableView* table = detail->assetTableView()->tableView();
            for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
                auto cell = table->cellForRowAtIndexPath({ 0, row });
                // The list's cell keeps its name label under a fixed tag. The cast is unchecked,
                // so whatever view bears that tag must be a label.
                auto* name = static_cast<ui::Label*>(cell->viewWithTag(AssetTableView::kNameTag));
                shown.push_back({ cell->frameInWindow().origin, name->text() });
            }
        } else {
            for (const auto& cell : detail->assetCollectionView()->nodes())
                shown.push_back({ cell->frameInWindow().origin, cell->asset()->filename() });
        }
        // Sorting by y and then by x turns places in the window into reading order. For the list,
        // where all rows start at the same x, y alone decides.
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
            return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
        });
        std::vector<std::string> names;
        for (const auto& [at, name] : shown)
            names.push_back(name);
        return names;
    };
    using Names = std::vector<std::string>;
    // One change to the pane and what must hold after it: which arrow is lit and in what order the
    // names appear. Steps build on each other, so they cannot be reordered or run alone.
    struct Step {
        const char* change;
        std::function<void()> run;
        int lit; // 0 the up-arrow, 1 the down-arrow
        Names order;
    };
    const std::string other = detail->upnpPath() + "/Other";
    for (const char* name : { "x.mp4", "w.mp4", "y.mp4" })
        testsupport::writeFile(other + "/" + name, "x");
    // The steps cross the two arrows with new files, another folder and the switch between views.
    // Where a step does not touch the arrows, the lit one stays and the new content must come up
    // in its order: d.mp4 is added under the down-arrow and so appears first.
    const Step steps[] = {
        { "the first tap on the up-arrow", [&] { pane.tapSegment(arrows, 0); }, 0, { "A.mp4", "b.mp4", "c.mp4" } },
        { "the down-arrow", [&] { pane.tapSegment(arrows, 1); }, 1, { "c.mp4", "b.mp4", "A.mp4" } },
        { "a file pasted into the folder shown",
            [&] {
                testsupport::writeFile(pane.folder + "/d.mp4", "x");
                detail->reloadAssetCollection();
            },
            1, { "d.mp4", "c.mp4", "b.mp4", "A.mp4" } },
        { "another folder chosen in the tree", [&] { detail->folderChanged(N4File("Other", detail->upnpPath())); }, 1,
            { "y.mp4", "x.mp4", "w.mp4" } },
        { "to the list", [&] { pane.tapSegment(detail->listSegmentedControl(), 0); }, 1,
            { "y.mp4", "x.mp4", "w.mp4" } },
        { "the up-arrow in the list", [&] { pane.tapSegment(arrows, 0); }, 0, { "w.mp4", "x.mp4", "y.mp4" } },
        { "the folder shown afresh in the list", [&] { detail->reloadAssetCollection(); }, 0,
            { "w.mp4", "x.mp4", "y.mp4" } },
        { "back to the grid", [&] { pane.tapSegment(detail->listSegmentedControl(), 1); }, 0,
            { "w.mp4", "x.mp4", "y.mp4" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        step.run();
        EXPECT_EQ(arrows->selectedSegmentIndex(), step.lit);
        // The order is read from the views and not from the collection, so a collection that is
        // sorted while its view is not redrawn would be noticed.
        EXPECT_EQ(shownOrder(), step.order);
    }
    // The grid orders by the file name whatever its case; the list by the name as it is.
    auto descriptors = detail->assetCollectionView()->sortDescriptors();
    // The descriptors can be absent, so their presence is asserted before they are dereferenced,
    // and the count before the first one is read.
    ASSERT_TRUE(descriptors);
    ASSERT_EQ(descriptors->size(), 1u);
    EXPECT_EQ((*descriptors)[0].key, "asset.filename");
    EXPECT_EQ((*descriptors)[0].comparison, SortDescriptor::Comparison::caseInsensitive);
}

TEST(DetailLayoutTest, TheGridIsTallEnoughForEveryRowAndANarrowPaneHoldsOneColumn)
{
    std::vector<std::string> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back("clip" + std::to_string(i) + ".mp4");
    PaneWithFolder pane(nine);
    auto* detail = pane.detail.get();
    // With the master hidden the grid has the pane's whole width.
    pane.harness.tap(pane.centreOfItem(detail->toggleItem()));
    pane.harness.settle();
    struct Case {
        float width, height, grid;
    };
    // Tablet step 170: 1024 wide holds 6 columns, so 9 items make 1 full row and need 170 + 170.
    for (Case c : { Case { 1024, 768, 768 }, Case { 1024, 300, 360 }, Case { 100, 400, 1720 } }) {
        // The frame is set by hand and the layout asked for directly, so sizes can be tried that
        // the window does not have. The order matters, as the calculation starts from the view's
        // size.
        detail->view()->setFrame({ 0, 0, c.width, c.height });
        detail->calcThumbScrollView();
        // The height is the larger of the pane's and the rows' need, which here is one step for
        // each full row, one more step and 20 points. For 1024 that is 170 + 170 + 20 = 360, so
        // 768 stands and 300 grows. A width of 100 holds no whole step but counts as one column: 9
        // x 170 + 170 + 20 = 1720.
        EXPECT_EQ(detail->assetCollectionView()->frame().height(), c.grid) << c.width << "x" << c.height;
        EXPECT_EQ(detail->assetCollectionView()->frame().width(), c.width);
    }
}

} // namespace

namespace {

TEST(DetailPlaybackTest, PlayableItemsOpenTheMovieScreenOrTheSystemPlayerAndPicturesTheViewer)
{
    PaneWithFolder pane({ "film.mkv", "clip.MOV", "photo.png" });
    auto* detail = pane.detail.get();
    struct Case {
        const char* file;
        bool mp4Setting;
        const char* screen;
    };
    // The setting matters for the MOV file alone: with it on the system's player takes the file,
    // with it off the application's own. The mkv goes to the own player even with the setting on.
    // The capitals in clip.MOV check that the extension's case is ignored.
    const Case cases[] = {
        { "film.mkv", true, "movie" },
        { "clip.MOV", false, "movie" },
        { "clip.MOV", true, "system" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        foundation::UserDefaults::standardUserDefaults().setBool(kPlayMp4Enabled, c.mp4Setting);
        // The files are not media: look at the screen before it closes for the broken file.
        detail->playVideoFromFrom2(pane.folder + "/" + c.file, 0, 0);
        EXPECT_EQ(detail->lastPlayedPath(), pane.folder + "/" + c.file);
        ui::ViewController* shown = detail->presentedViewController();
        ASSERT_NE(shown, nullptr);
        if (std::string(c.screen) == "movie") {
            EXPECT_NE(dynamic_cast<ZVMovieViewController*>(shown), nullptr);
            // For the own player the engine must draw into the pane's current root view. Both
            // sides are brought to the same base type, so the pointers compare as one address.
            EXPECT_EQ(
                detail->coreControl()->dispDelegate(), static_cast<CoreDisplayDelegate*>(detail->rootView().get()));
            detail->coreControl()->performStop();
        } else {
            EXPECT_NE(dynamic_cast<Mp4PlayerController*>(shown), nullptr);
        }
        // Stopping may already have closed the screen, so it is dismissed only if it is still
        // there. The next case needs the pane with nothing presented, or its own screen could be
        // mistaken for this one.
        if (detail->presentedViewController())
            detail->dismissViewControllerAnimated(false);
        pane.harness.settle();
    }

    // A picture handed over by another screen opens in the photo browser.
    view_file(pane.folder + "/photo.png");
    pane.harness.settle();
    // The photo browser is presented inside a navigation controller, so the outer one is unwrapped
    // first.
    auto* navigation = dynamic_cast<ui::NavigationController*>(detail->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_NE(dynamic_cast<ui::PhotoBrowser*>(navigation->topViewController()), nullptr);
    // One photo, although the folder has three files: the two movies are not offered to the
    // browser.
    EXPECT_EQ(detail->numberOfPhotosInPhotoBrowser(), 1u);
    detail->dismissViewControllerAnimated(false);
    pane.harness.settle();
}

TEST(DetailPlaybackTest, NextAndPreviousStepThroughTheListWithoutWrappingAndStopOnWhatDoesNotPlay)
{
    // Real clips long enough that no playback ends (and steps on by itself) during the test.
    std::string clip = testsupport::generatedMedia(
        "detail-steps.mkv", "-f lavfi -i color=c=blue:s=160x120:r=10:d=60 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(clip.empty());
    PaneWithFolder pane({ "b.jpg" });
    auto* detail = pane.detail.get();
    for (const char* name : { "a.mp4", "c.mkv" })
        std::filesystem::copy_file(clip, pane.folder + "/" + name);
    detail->reloadAssetCollection();
    // Sorting by file name fixes the rows the test counts on: a.mp4 is 0, b.jpg is 1 and c.mkv is
    // 2.
    detail->assetCollection()->setSort({ { "filename", true, SortDescriptor::Comparison::standard } });
    // Grid mode has no list to step through.
    EXPECT_FALSE(detail->nextEP());
    pane.tapSegment(detail->listSegmentedControl(), 0);
    ASSERT_TRUE(detail->listMode());
    detail->playVideoListRow(pane.folder + "/a.mp4", 0);
    pane.harness.settle();
    // The step moves the index to row 1 even though the picture there does not play and nothing is
    // returned. The next call therefore goes on to row 2 instead of meeting the picture again.
    EXPECT_FALSE(detail->nextEP()); // onto the picture
    EXPECT_EQ(detail->currentPlayIndex(), 1);
    EXPECT_EQ(detail->nextEP(), pane.folder + "/c.mkv");
    EXPECT_EQ(detail->lastPlayedPath(), pane.folder + "/c.mkv");
    EXPECT_FALSE(detail->nextEP()); // past the end
    // The index goes one past the last row, to 3, and does not wrap to 0. That is why the step
    // back lands on c.mkv, row 2, and not on the picture.
    EXPECT_EQ(detail->currentPlayIndex(), 3);
    EXPECT_EQ(detail->prevEP(), pane.folder + "/c.mkv");
    detail->coreControl()->performStop();
    detail->dismissViewControllerAnimated(false);
    pane.harness.settle();
}

TEST(DetailPlaybackTest, AMovieThatCannotPlayFromTheGridReturnsToTheGridAndAnAlertSaysWhy)
{
    PaneWithFolder pane({ "broken.mp4" });
    auto* detail = pane.detail.get();
    // The own player, not the system's.
    foundation::UserDefaults::standardUserDefaults().setBool(kPlayMp4Enabled, false);
    detail->toggleMasterView();
    pane.harness.settle();
    AssetCollectionViewNode* cell = nullptr;
    for (const auto& node : detail->assetCollectionView()->nodes())
        if (node->asset() && node->asset()->filename() == "broken.mp4")
            cell = node.get();
    ASSERT_NE(cell, nullptr);
    // A double tap on the slide, below where its play button shows when ticked.
    ui::Point p = cell->rootView()->convertPointToView({ 80, 130 }, nullptr);
    // Makes sure that the point really belongs to the slide before it is tapped. The same check at
    // the end of the test shows that neither the movie screen nor the alert has left anything over
    // the grid.
    ASSERT_EQ(pane.harness.window().hitTest(p, nullptr), cell->rootView());
    pane.harness.tap(p, 1);
    // The second argument is the tap's place in a series, so 1 followed by 2 at the same point is
    // a double tap, which plays the file instead of ticking it.
    pane.harness.tap(p, 2);
    pane.harness.advance(kAfterSingleTap);
    EXPECT_EQ(detail->lastPlayedPath(), pane.folder + "/broken.mp4");

    // Waits for both ends of the failure together, the movie screen gone and the alert up, since
    // they need not come in the same frame. The generous limit is for slow machines, as the file
    // is opened in real time.
    ASSERT_TRUE(pane.harness.settleUntil(
        [&] { return !detail->presentedViewController() && !ui::AlertView::visibleAlerts().empty(); },
        UiHarness::kLoadedMachineSeconds));
    std::vector<std::shared_ptr<ui::AlertView>> alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The alert has to be in the application's own window, where the user is looking and where the
    // tap below can reach its button.
    EXPECT_EQ(alerts[0]->window(), &pane.harness.window());
    EXPECT_EQ(alerts[0]->title(), "broken.mp4");
    EXPECT_EQ(alerts[0]->message(), "This movie cannot be read.");
    ui::Rect ok = alerts[0]->buttonAtIndex(0)->frameInWindow();
    pane.harness.tap({ ok.midX(), ok.midY() });
    pane.harness.settle();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(pane.harness.window().hitTest(p, nullptr), cell->rootView()) << "the grid takes taps again";
}

// Another item opened while the last one still plays, or after Done while its screen is still on
// its way out or just gone: the new screen covers the whole window with its picture, and its
// Done closes it.
TEST(DetailPlaybackTest, AnItemOpenedOverTheLastScreenIsShownWholeAndItsDoneCloses)
{
    // 4:3 as the window, so the picture covers all of it; with sound, as most clips are.
    auto clip = [](const char* colour) {
        return testsupport::generatedMedia(std::string("detail-reopen-") + colour + ".mkv",
            std::string("-f lavfi -i color=c=") + colour
                + ":s=320x240:r=25:d=60 -f lavfi -i sine=f=440:d=60 -c:v libx264 -pix_fmt yuv420p -c:a aac");
    };
    std::string red = clip("red"), blue = clip("blue");
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    // Set before the application is launched in the next line, so that SDL opens its dummy audio
    // driver and the clips' sound needs no device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PaneWithFolder pane({});
    auto* detail = pane.detail.get();
    // From here on the name ui means this harness. Types such as ui::Rect still resolve, because a
    // name before :: is looked up without regard to variables.
    UiHarness& ui = pane.harness;
    auto movie = [&] { return dynamic_cast<ZVMovieViewController*>(detail->presentedViewController()); };
    // The screen the detail screen presents is the one of the playback it started, and its
    // first picture is in.
    auto showing = [&] {
        // All four must hold: a movie screen is presented, its root view is the one of the pane's
        // current playback, the player reports playing, and a picture with a width has arrived.
        // The comparison of root views keeps a screen that is on its way out from passing as the
        // new one.
        ZVMovieViewController* screen = movie();
        return screen && screen->rootView() == detail->rootView() && player_ui_state == kPlayerUIPlaying
            && screen->rootView()->dispLayer()->pictureWidth() > 0;
    };
    auto tapDone = [&] {
        ZVMovieViewController* screen = movie();
        // An assertion in a lambda leaves only the lambda, so after a failure here the case goes
        // on and its later checks fail as well.
        ASSERT_NE(screen, nullptr);
        ui::Rect r = screen->controlUI()->stopButton()->frameInWindow();
        ui.tap({ r.midX(), r.midY() });
    };
    struct Case {
        bool doneFirst;
        // Toolkit seconds after the closing screen began to leave (it takes 0.3).
        double after;
    };
    // The times are chosen around the closing animation's 0.3 seconds: at its start, within it,
    // just before its end at 0.29, just after at 0.32 and well past it. The first case opens the
    // second clip without closing the first.
    const Case cases[]
        = { { false, 0 }, { true, 0 }, { true, 0.1 }, { true, 0.2 }, { true, 0.29 }, { true, 0.32 }, { true, 0.6 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doneFirst ? testing::Message() << "opened " << c.after << " s into the closing"
                                 : testing::Message() << "opened while the last one plays");
        detail->playVideoFromFrom2(red, 0, 0);
        ASSERT_TRUE(ui.advanceUntil(showing, 30));
        ui.settle();
        if (c.doneFirst) {
            tapDone();
            // The engine's Stopped reaches the screen in real time; the toolkit's clock stands.
            ASSERT_TRUE(
                ui.runUntil([] { return current_movie_controller == nullptr; }, UiHarness::kLoadedMachineSeconds));
            // With the clock standing during the wait above, this places the opening of the second
            // clip at the chosen moment of the animation.
            ui.advance(c.after);
        }
        detail->playVideoFromFrom2(blue, 0, 0);
        ASSERT_TRUE(ui.advanceUntil(showing, 30));
        ui.settle();
        // With the controls hidden the picture (4:3, as the window) is all there is to see.
        movie()->setHudVisibility(false);
        ui.settle();
        int w = 0, h = 0;
        auto pixels = ui.window().readPixels(&w, &h);
        int notPicture = 0;
        for (int y = 0; y < h; y += 8)
            for (int x = 0; x < w; x += 8) {
                // A pixel takes 4 bytes and rows follow each other without a gap: in a picture
                // 1024 wide, x = 16 and y = 8 start at (8 x 1024 + 16) x 4 = 32832.
                const uint8_t* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
                // The second clip is plain blue, so a point counts as picture when its first two
                // bytes are low and its third is high. The margins allow for what encoding does to
                // the colour. Red from the first clip, or the pane showing through, is counted as
                // not picture.
                if (!(p[0] < 40 && p[1] < 40 && p[2] > 200))
                    notPicture++;
            }
        // Every eighth pixel is looked at in each direction, for a 1024 by 768 picture 128 x 96 =
        // 12288 points, and not one may show anything else.
        EXPECT_EQ(notPicture, 0) << "of " << (w / 8) * (h / 8) << " points of the window";
        // The controls were hidden for the picture alone and have to come back, as the Done button
        // is one of them and is tapped next.
        movie()->setHudVisibility(true);
        ui.settle();
        tapDone();
        EXPECT_TRUE(ui.settleUntil(
            [&] { return !detail->presentedViewController() && !detail->coreControl()->isPlaying(); }, 10))
            << "Done closes the screen";
        // Reached when the check above has failed: the playback is ended by force, so that the
        // next case starts from a bare pane and its result is its own.
        if (detail->presentedViewController()) {
            detail->coreControl()->performStop();
            detail->dismissViewControllerAnimated(false);
        }
        ui.settle();
    }
}

} // namespace
