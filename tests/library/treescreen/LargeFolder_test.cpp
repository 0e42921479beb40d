// A folder of ten thousand entries opened from the tree: the grid and the list build cells only
// for what shows, reach the first and the last item by scrolling, and keep ticks and the search
// working right after a scroll.

#include "tests/library/treescreen/TreeScreenApp.h"

#include "library/AssetCollectionView.h"
#include "library/AssetTableView.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"

#include <cstdio>

namespace {

using namespace treescreen;

constexpr int kEntries = 10000;
// Clips and pictures alternate; neither is decoded (the files are empty).
std::string entryName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "item%05d.%s", i, i % 2 ? "png" : "mp4");
    return name;
}

void makeLargeFolder(const std::string& dir)
{
    fs::create_directories(dir);
    for (int i = 0; i < kEntries; ++i)
        if (std::FILE* f = std::fopen((dir + "/" + entryName(i)).c_str(), "w"))
            std::fclose(f);
}

bool intersects(ui::Rect a, ui::Rect b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// The grid's visible part, in the grid's coordinates.
ui::Rect viewport(const App& app)
{
    ui::ScrollView* scroller = app.detail->thumbScrollView();
    ui::Rect frame = app.detail->assetCollectionView()->frame();
    return scroller->bounds().offsetBy(-frame.x(), -frame.y());
}

// Every item that shows has its cell, and no more cells are built than a screen and its
// margins hold.
void expectOnlyVisibleCells(const App& app)
{
    AssetCollectionView* grid = app.detail->assetCollectionView();
    ui::Rect shown = viewport(app);
    std::size_t showing = 0;
    for (const auto& item : grid->itemsInLayoutOrder())
        if (intersects(grid->frameOfItem(*item), shown)) {
            ++showing;
            EXPECT_TRUE(grid->nodeForItem(*item)) << item->filename() << " shows without a cell";
        }
    EXPECT_GT(showing, 0u);
    // Half a screen ahead either way: at most twice what shows, and a row more each side.
    EXPECT_LE(grid->nodes().size(), 2 * showing + 20);
    EXPECT_EQ(grid->subviews().size(), grid->nodes().size());
}

void scrollGridTo(App& app, const ImageAsset& item)
{
    ui::ScrollView* scroller = app.detail->thumbScrollView();
    ui::Rect place = app.detail->assetCollectionView()->frameOfItem(item);
    scroller->scrollRectToVisible(place, false);
    app.harness.settle();
}

TEST(LargeFolderTest, GridAndListBuildOnlyWhatShowsAndKeepTicksAndSearchAfterAScroll)
{
    App app(ui::UserInterfaceIdiom::Pad, [] { makeLargeFolder(std::string(documents_dir) + "/Media/Big"); });
    const std::string media = app.home + "/Media", big = media + "/Big";
    app.tapRow(app.home);
    app.tapRow(media);
    app.tapRow(big);
    app.detail->toggleMasterView();
    app.harness.settle();

    AssetCollectionView* grid = app.detail->assetCollectionView();
    ASSERT_EQ(grid->itemsInLayoutOrder().size(), std::size_t(kEntries));
    auto first = grid->itemsInLayoutOrder().front();
    auto last = grid->itemsInLayoutOrder().back();
    expectOnlyVisibleCells(app);
    EXPECT_TRUE(grid->nodeForItem(*first));
    EXPECT_FALSE(grid->nodeForItem(*last));

    // A drag through the window brings the next rows in.
    ui::Rect pane = app.detail->thumbScrollView()->frameInWindow();
    app.harness.drag({ pane.midX(), pane.maxY() - 20 }, { pane.midX(), pane.minY() + 20 });
    app.harness.settle();
    EXPECT_GT(app.detail->thumbScrollView()->contentOffset().y, 0);
    expectOnlyVisibleCells(app);

    // The last item, at the end of the scroller: its cell is built, titled and can be ticked.
    scrollGridTo(app, *last);
    expectOnlyVisibleCells(app);
    AssetCollectionViewNode* lastCell = grid->nodeForItem(*last);
    ASSERT_TRUE(lastCell);
    EXPECT_EQ(lastCell->titleTextField()->text(), foundation::stringByDeletingPathExtension(last->filename()));
    EXPECT_FALSE(grid->nodeForItem(*first));
    app.tapGridCell(last->filename());
    EXPECT_TRUE(app.pane->editListContains(last->path()));
    EXPECT_FALSE(grid->nodeForItem(*last)->playBox()->isHidden());

    // An item ticked from the list while its cell is not built shows the tick when it comes in.
    app.pane->addToEditlist(first->path());
    scrollGridTo(app, *first);
    expectOnlyVisibleCells(app);
    ASSERT_TRUE(grid->nodeForItem(*first));
    EXPECT_EQ(grid->nodeForItem(*first)->titleCheckBox()->currentImage(), ui::Image::imageNamed("checkBoxChecked.png"));
    // The cell of the last item was reused: nothing of its tick stays on another item.
    for (const auto& node : grid->nodes())
        EXPECT_EQ(node->playBox()->isHidden(), node->asset() != first) << node->asset()->filename();
    scrollGridTo(app, *last);
    ASSERT_TRUE(grid->nodeForItem(*last));
    EXPECT_FALSE(grid->nodeForItem(*last)->playBox()->isHidden());

    // The search, typed right after the scroll, leaves the one item and its cell.
    ui::SearchBar* bar = app.detail->searchBar();
    app.harness.tap(app.centreOf(bar));
    app.harness.typeText(foundation::stringByDeletingPathExtension(last->filename()));
    app.harness.settle();
    ASSERT_EQ(grid->itemsInLayoutOrder().size(), 1u);
    ASSERT_EQ(grid->nodes().size(), 1u);
    EXPECT_EQ(grid->nodes()[0]->asset(), last);
    EXPECT_FALSE(grid->nodes()[0]->playBox()->isHidden());
    for (std::size_t i = 0; i < last->filename().size(); ++i)
        app.harness.pressKey(SDLK_BACKSPACE);
    app.harness.settle();
    ASSERT_EQ(grid->itemsInLayoutOrder().size(), std::size_t(kEntries));
    expectOnlyVisibleCells(app);

    // The list: ten thousand rows, cells for those that show, the last row reached by a scroll
    // with its tick.
    ui::SegmentedControl* control = app.detail->listSegmentedControl();
    ui::Rect segment = control->convertRectToView(control->rectForSegment(0), nullptr);
    app.harness.tap({ segment.midX(), segment.midY() });
    app.harness.settle();
    ui::TableView* table = app.detail->assetTableView()->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), kEntries);
    std::size_t rowsShown = static_cast<std::size_t>(table->bounds().height() / table->rowHeight()) + 2;
    EXPECT_LE(table->visibleCells().size(), rowsShown);
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(kEntries - 1, 0), ui::TableViewScrollPosition::bottom, false);
    app.harness.settle();
    EXPECT_LE(table->visibleCells().size(), rowsShown);
    ui::TableViewCell* lastRow = table->cellForRowAtIndexPath(ui::IndexPath::forRow(kEntries - 1, 0));
    ASSERT_TRUE(lastRow);
    auto* name = static_cast<ui::Label*>(lastRow->viewWithTag(AssetTableView::kNameTag));
    // Both views show the items in the folder's order, so the last row is the grid's last item.
    EXPECT_EQ(name->text(), last->name());
    EXPECT_EQ(lastRow->accessoryType(), ui::TableViewCellAccessoryType::checkmark);
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::top, false);
    app.harness.settle();
    ui::TableViewCell* firstRow = table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(firstRow);
    EXPECT_EQ(static_cast<ui::Label*>(firstRow->viewWithTag(AssetTableView::kNameTag))->text(), first->name());
    EXPECT_EQ(firstRow->accessoryType(), ui::TableViewCellAccessoryType::checkmark);
}

} // namespace
