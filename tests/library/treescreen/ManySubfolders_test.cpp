// A folder of a thousand subfolders expanded in the tree: every subfolder gets its row, the
// table builds cells only for the rows that show, and the first and the last subfolder are
// reached and shown by name.

#include "tests/library/treescreen/TreeScreenApp.h"

#include <cstdio>
#include <set>

namespace {

using namespace treescreen;

constexpr int kSubfolders = 1000;

std::string subfolderName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "sub%04d", i);
    return name;
}

// The table's cells, shown or waiting to be reused: every one that was built and kept.
std::size_t builtCells(ui::TableView& table)
{
    std::size_t count = 0;
    for (const auto& view : table.subviews())
        if (dynamic_cast<ui::TableViewCell*>(view.get()))
            ++count;
    return count;
}

TEST(ManySubfoldersTest, ExpandingBuildsOnlyTheRowsThatShowAndReachesTheFirstAndLast)
{
    App app(ui::UserInterfaceIdiom::Pad, [] {
        for (int i = 0; i < kSubfolders; ++i)
            fs::create_directories(fs::path(documents_dir) / "Wide" / subfolderName(i));
    });
    const std::string wide = app.home + "/Wide";
    app.tapRow(app.home);
    app.tapRow(wide);

    const auto& rows = app.pane->datasourceManager()->mergedRootBranch();
    const int parent = app.rowOf(wide);
    ASSERT_GE(parent, 0);
    ASSERT_GE(rows.size(), std::size_t(parent + 1 + kSubfolders));
    std::set<std::string> names;
    for (int i = 0; i < kSubfolders; ++i)
        names.insert(rows[std::size_t(parent + 1 + i)]->name());
    std::set<std::string> expected;
    for (int i = 0; i < kSubfolders; ++i)
        expected.insert(subfolderName(i));
    EXPECT_EQ(names, expected);

    ui::TableView* table = app.pane->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), static_cast<int>(rows.size()));
    const std::size_t rowsShown = static_cast<std::size_t>(table->bounds().height() / table->rowHeight()) + 2;
    EXPECT_LE(table->visibleCells().size(), rowsShown);
    EXPECT_LE(builtCells(*table), rowsShown);

    // The first and the last subfolder, each brought into view, show their names.
    for (int row : { parent + 1, parent + kSubfolders }) {
        SCOPED_TRACE(row);
        ui::IndexPath path = ui::IndexPath::forRow(row, 0);
        table->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::middle, false);
        app.harness.settle();
        ui::TableViewCell* cell = table->cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), rows[std::size_t(row)]->name());
        EXPECT_LE(table->visibleCells().size(), rowsShown);
        EXPECT_LE(builtCells(*table), rowsShown);
    }

    // Collapsed again, the rows go and the cells with them.
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(parent, 0), ui::TableViewScrollPosition::top, false);
    app.harness.settle();
    app.tapRow(wide);
    EXPECT_EQ(app.rowOf(wide + "/" + subfolderName(0)), -1);
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<int>(rows.size()));
    EXPECT_LE(builtCells(*table), rowsShown);
}

} // namespace
