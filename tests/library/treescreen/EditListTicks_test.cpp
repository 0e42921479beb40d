// The ticks on screen against the folder tree's edit list, in the real application: whatever
// changes the list (a folder tap, a tick, a cut, a search, the list mode), the tree's rows and
// the grid's cells or the list's rows are ticked exactly for what the list holds, and delete
// asks about exactly what it will remove.

#include "library/AssetTableView.h"
#include "platform/ui/Image.h"
#include "platform/ui/SearchBar.h"
#include "tests/library/treescreen/TreeScreenApp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace treescreen;

// Media/A holds two files and a folder; Media/B one file.
void makeMediaFolders()
{
    const std::string media = std::string(documents_dir) + "/Media";
    makeFolders(media, { "A/Sub", "B" });
    for (const char* file : { "A/f1.pdf", "A/f2.pdf", "B/g1.pdf" })
        testsupport::writeFile(media + "/" + file, "%PDF-1.4");
}

struct Shown {
    std::string where, path;
    bool ticked;
};

// Every item on screen with its tick: the tree's rows, and the grid's cells or the list's rows.
std::vector<Shown> shownItems(const App& app)
{
    std::vector<Shown> shown;
    auto checked = [](const ui::TableViewCell* cell) {
        return cell->accessoryType() == ui::TableViewCellAccessoryType::checkmark;
    };
    ui::TableView* tree = app.pane->tableView();
    for (const ui::IndexPath& path : tree->indexPathsForVisibleRows()) {
        N4FileRef node = app.pane->datasourceManager()->nodeAtRow(path.row);
        if (ui::TableViewCell* cell = tree->cellForRowAtIndexPath(path); node && cell)
            shown.push_back({ "tree", node->fullName(), checked(cell) });
    }
    if (app.detail->listMode()) {
        ui::TableView* list = app.detail->assetTableView()->tableView();
        const auto items = app.detail->assetCollection()->assets();
        for (const ui::IndexPath& path : list->indexPathsForVisibleRows())
            if (ui::TableViewCell* cell = list->cellForRowAtIndexPath(path); cell && size_t(path.row) < items.size())
                shown.push_back({ "list", items[size_t(path.row)]->path(), checked(cell) });
    } else {
        for (const auto& node : app.detail->assetCollectionView()->nodes()) {
            bool box = node->titleCheckBox()->currentImage() == ui::Image::imageNamed("checkBoxChecked.png");
            EXPECT_EQ(box, !node->playBox()->isHidden()) << node->asset()->path();
            shown.push_back({ "grid", node->asset()->path(), box });
        }
    }
    return shown;
}

std::string belowMedia(const App& app, const std::string& path)
{
    const std::string media = app.home + "/Media/";
    return path.starts_with(media) ? path.substr(media.size()) : path;
}

// What is ticked on screen, as "grid A/f1.pdf" or "tree A", in that order.
Names ticksShown(const App& app)
{
    Names ticks;
    for (const Shown& s : shownItems(app))
        if (s.ticked)
            ticks.push_back(s.where + " " + belowMedia(app, s.path));
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

// Every item whose tick says otherwise than the edit list.
Names disagreements(const App& app)
{
    Names wrong;
    for (const Shown& s : shownItems(app))
        if (s.ticked != app.pane->editListContains(s.path))
            wrong.push_back(s.where + " " + belowMedia(app, s.path)
                + (s.ticked ? " ticked off the list" : " unticked on the list"));
    return wrong;
}

Names editList(const App& app)
{
    Names list;
    for (const std::string& path : app.pane->editList())
        list.push_back(belowMedia(app, path));
    return list;
}

TEST(TreeTicksTest, ClosingTheViewedFolderUnticksItsFilesAndDeleteNamesOnlyWhatGoes)
{
    App app(ui::UserInterfaceIdiom::Pad, makeMediaFolders);
    const std::string media = app.home + "/Media", a = media + "/A";
    for (const std::string& folder : { app.home, media, a })
        app.tapRow(folder);
    app.tapGridCell("f1.pdf");
    ASSERT_EQ(editList(app), Names({ "A", "A/f1.pdf" }));

    // The second tap on A closes it and chooses A afresh: f1 is no longer chosen, and shows it.
    app.tapRow(a);
    EXPECT_EQ(editList(app), Names({ "A" }));
    EXPECT_EQ(ticksShown(app), Names({ "tree A" }));
    EXPECT_EQ(disagreements(app), Names {});

    // Delete names the folder with what goes along with it.
    app.tapBarButton(app.pane->delButton());
    ui::AlertView* confirm = app.pane->deleteAlertView();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title(), "Delete this item?");
    EXPECT_EQ(confirm->message(), "Media/A (folder, with the 3 items inside it)");
    EXPECT_EQ(app.pane->pendingDeletion(), Names({ a }));
    app.tapAlertButton(confirm, confirm->cancelButtonIndex());
    EXPECT_TRUE(fs::exists(a + "/f1.pdf"));

    // f1 shows unticked, so a tap chooses it: only f1 is named, and only f1 goes.
    app.tapGridCell("f1.pdf");
    EXPECT_EQ(editList(app), Names({ "A", "A/f1.pdf" }));
    app.tapBarButton(app.pane->delButton());
    confirm = app.pane->deleteAlertView();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->title(), "Delete this item?");
    EXPECT_EQ(confirm->message(), "Media/A/f1.pdf\n\nKept: A");
    EXPECT_EQ(app.pane->pendingDeletion(), Names({ a + "/f1.pdf" }));
    app.tapAlertButton(confirm, 1);
    EXPECT_FALSE(fs::exists(a + "/f1.pdf"));
    for (const char* kept : { "A/f2.pdf", "A/Sub", "B/g1.pdf" })
        EXPECT_TRUE(fs::exists(media + "/" + kept)) << kept;
    EXPECT_TRUE(app.pane->editList().empty());
    EXPECT_EQ(ticksShown(app), Names {});
}

TEST(TreeTicksTest, EveryChangeOfTheEditListShowsOnTheTicksItTouches)
{
    App app(ui::UserInterfaceIdiom::Pad, makeMediaFolders);
    const std::string media = app.home + "/Media", a = media + "/A", b = media + "/B";
    auto search = [&](const std::function<void()> typing) {
        ui::SearchBar* bar = app.detail->searchBar();
        app.harness.tap(app.centreOf(bar));
        typing();
        app.harness.settle();
    };
    auto listMode = [&](bool on) {
        ui::SegmentedControl* control = app.detail->listSegmentedControl();
        ui::Rect r = control->convertRectToView(control->rectForSegment(on ? 0 : 1), nullptr);
        app.harness.tap({ r.midX(), r.midY() });
        app.harness.settle();
    };
    struct Step {
        const char* what;
        std::function<void()> run;
        Names list, ticks;
        // Cells or rows the detail pane shows.
        size_t items;
    };
    const Step steps[] = {
        { "open A", [&] { app.tapRow(a); }, { "A" }, { "tree A" }, 2 },
        { "tick f1 and f2",
            [&] {
                app.tapGridCell("f1.pdf");
                app.tapGridCell("f2.pdf");
            },
            { "A", "A/f1.pdf", "A/f2.pdf" }, { "grid A/f1.pdf", "grid A/f2.pdf", "tree A" }, 2 },
        { "untick f1", [&] { app.tapGridCell("f1.pdf"); }, { "A", "A/f2.pdf" }, { "grid A/f2.pdf", "tree A" }, 2 },
        { "search for 2", [&] { search([&] { app.harness.typeText("2"); }); }, { "A", "A/f2.pdf" },
            { "grid A/f2.pdf", "tree A" }, 1 },
        { "search cleared", [&] { search([&] { app.harness.pressKey(SDLK_BACKSPACE); }); }, { "A", "A/f2.pdf" },
            { "grid A/f2.pdf", "tree A" }, 2 },
        { "list mode", [&] { listMode(true); }, { "A", "A/f2.pdf" }, { "list A/f2.pdf", "tree A" }, 2 },
        { "grid mode", [&] { listMode(false); }, { "A", "A/f2.pdf" }, { "grid A/f2.pdf", "tree A" }, 2 },
        { "cut", [&] { app.tapBarButton(app.pane->cutButton()); }, { "A", "A/f2.pdf" }, { "grid A/f2.pdf", "tree A" },
            2 },
        // The paste target changes; the list waits for the paste.
        { "open B while the cut waits", [&] { app.tapRow(b); }, { "A", "A/f2.pdf" }, { "tree A" }, 1 },
        { "tick g1, which drops the cut", [&] { app.tapGridCell("g1.pdf"); }, { "A", "A/f2.pdf", "B/g1.pdf" },
            { "grid B/g1.pdf", "tree A" }, 1 },
        // The grid still shows B: g1 leaves the list with everything else.
        { "close A", [&] { app.tapRow(a); }, { "A" }, { "tree A" }, 1 },
        { "close B", [&] { app.tapRow(b); }, { "B" }, { "tree B" }, 1 },
        { "open the folder inside A",
            [&] {
                app.tapRow(a);
                app.tapRow(a + "/Sub");
            },
            { "A/Sub" }, { "tree A/Sub" }, 0 },
    };
    app.tapRow(app.home);
    app.tapRow(media);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(editList(app), step.list);
        EXPECT_EQ(ticksShown(app), step.ticks);
        EXPECT_EQ(disagreements(app), Names {});
        size_t items = 0;
        for (const Shown& s : shownItems(app))
            items += s.where != "tree";
        EXPECT_EQ(items, step.items);
    }
}

} // namespace
