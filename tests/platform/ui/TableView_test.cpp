// Tables: sections and rows from a data source, reused cells, selection, editing, animated rows.

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewController.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

using namespace ui;
using testsupport::UiHarness;

namespace {

// Rows of text per section; records what the table asks and tells.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    // The model that the answers below are read from. A test that changes it while the table is up
    // must also tell the table which rows came or went, or the two disagree about the count.
    std::vector<std::vector<std::string>> sections;
    // What the table reported, in order. Tests clear it between steps or compare the whole log.
    std::vector<std::string> calls;
    // Counts new cells only. One that comes back from the reuse queue leaves it alone, which is
    // how a test can tell reuse from creation.
    int cellsMade = 0;
    bool editable = true;
    bool movable = false;
    // When set, this row is selected in place of whichever one was tapped.
    std::optional<IndexPath> redirect;

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return static_cast<int>(sections[s].size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath p) override
    {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::subtitle, "Cell");
            ++cellsMade;
        }
        // A reused cell still carries its previous row's content, so text, detail and accessory
        // are set each time, not just on creation.
        cell->textLabel()->setText(sections[p.section][p.row]);
        cell->detailTextLabel()->setText("detail");
        // Row 0 of each section gets an accessory that can be tapped and the others a plain
        // indicator. Both branches set a value because a cell may move from row 0 to another row.
        cell->setAccessoryType(p.row == 0 ? TableViewCellAccessoryType::detailDisclosureButton
                                          : TableViewCellAccessoryType::disclosureIndicator);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int s) override
    {
        return "Section " + std::to_string(s);
    }
    bool supportsEditing() const override { return editable; }
    void commitEditingStyle(TableView& t, TableViewCellEditingStyle style, IndexPath p) override
    {
        if (style != TableViewCellEditingStyle::remove)
            return;
        // The text has to be logged before the erase, which removes the string it is read from.
        calls.push_back("delete " + sections[p.section][p.row]);
        sections[p.section].erase(sections[p.section].begin() + p.row);
        // The model is already one row shorter here, so a table that asks for the count during
        // this call gets the new one.
        t.deleteRowsAtIndexPaths({ p }, TableViewRowAnimation::fade);
    }
    bool supportsMoving() const override { return movable; }
    bool canMoveRowAtIndexPath(TableView&, IndexPath) override { return movable; }
    void moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) override
    {
        // A copy, because the erase destroys the original. The target index counts in the list
        // after removal: moving a0 from 0 to 2 in a0 a1 a2 a3 first leaves a1 a2 a3, then gives a1
        // a2 a0 a3.
        std::string row = sections[from.section][from.row];
        sections[from.section].erase(sections[from.section].begin() + from.row);
        sections[to.section].insert(sections[to.section].begin() + to.row, row);
        calls.push_back("move " + row);
    }
    std::optional<float> heightForRowAtIndexPath(TableView&, IndexPath p) override
    {
        // Section 1 has rows of 60 points; no value leaves the height to the table, which the
        // layout test expects to be 44.
        return p.section == 1 ? std::optional<float>(60) : std::nullopt;
    }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath p) override
    {
        return redirect ? redirect : std::optional<IndexPath>(p);
    }
    void didSelectRowAtIndexPath(TableView& t, IndexPath p) override
    {
        // The text comes from the cell and not the model, which proves that the cell belongs to
        // the selected row. It needs the row to have a cell, so the tests select only rows that
        // are showing.
        calls.push_back("select " + t.cellForRowAtIndexPath(p)->textLabel()->text());
    }
    void accessoryButtonTappedForRowWithIndexPath(TableView&, IndexPath p) override
    {
        calls.push_back("accessory " + sections[p.section][p.row]);
    }
};

// numbered("a", 3) gives a0, a1, a2. The number stays with the text, so a row can still be
// recognised after others were deleted or moved.
std::vector<std::string> numbered(const std::string& prefix, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(prefix + std::to_string(i));
    return out;
}

struct TableFixture : ::testing::Test {
    UiHarness ui;
    Rows rows;
    std::shared_ptr<TableView> table;
    // Fill rows.sections and set the flags before calling this, since the table is laid out from
    // them here.
    void make(TableViewStyle style)
    {
        table = std::make_shared<TableView>(Rect(0, 0, 320, 400), style);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        ui.rootView().addSubview(table);
        ui.settle();
    }
    Point centreOf(IndexPath p)
    {
        Rect r = table->rectForRowAtIndexPath(p);
        // Row rectangles are in the table's content coordinates and taps in the window's.
        // Converting to a null view gives window coordinates, with the table's place and scroll
        // offset taken into account.
        return table->convertPointToView({ r.midX(), r.midY() }, nullptr);
    }
};

} // namespace

TEST_F(TableFixture, LaysOutSectionsAndRowsAndMakesCellsOnlyForWhatShows)
{
    rows.sections = { numbered("a", 3), numbered("b", 100) };
    make(TableViewStyle::plain);
    struct Case {
        IndexPath p;
        Rect rect;
    };
    // Header 22, three rows of 44, header 22, rows of 60 (from the delegate).
    for (Case c : { Case { { 0, 0 }, { 0, 22, 320, 44 } }, Case { { 0, 2 }, { 0, 110, 320, 44 } },
             Case { { 1, 0 }, { 0, 176, 320, 60 } }, Case { { 1, 99 }, { 0, 176 + 99 * 60, 320, 60 } } })
        EXPECT_EQ(table->rectForRowAtIndexPath(c.p), c.rect) << c.p.section << "/" << c.p.row;
    // 22 + 3 * 44 + 22 = 176 points come before the first row of section 1, and its 100 rows of 60
    // bring the total to 6176.
    EXPECT_EQ(table->contentSize().height, 176 + 100 * 60);
    EXPECT_EQ(table->indexPathForRowAtPoint({ 5, 120 }), (IndexPath { 0, 2 }));
    EXPECT_EQ(table->indexPathForRowAtPoint({ 5, 10 }), std::nullopt) << "a header is no row";
    // Only the rows in the 400-point window have cells.
    int visible = static_cast<int>(table->visibleCells().size());
    // Below the 176 points of headers and first section, 224 remain for rows of 60: three whole
    // ones and part of a fourth.
    EXPECT_EQ(visible, 3 + 4);
    EXPECT_EQ(rows.cellsMade, visible);
    // Scrolling far reuses the cells that left instead of making new ones.
    table->setContentOffset({ 0, 3000 });
    ui.settle();
    // One more than before is allowed, as a scrolled window can cut a row at both edges and so
    // need an extra cell.
    EXPECT_LE(rows.cellsMade, visible + 1);
    // Offsets 3000 to 3400 are 2824 to 3224 within section 1's rows. That touches rows 47 to 53,
    // seven in all, with the first and last only partly showing.
    EXPECT_EQ(table->visibleCells().size(), 7u);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 }), nullptr);
    ASSERT_NE(table->cellForRowAtIndexPath({ 1, 48 }), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 1, 48 })->textLabel()->text(), "b48");
}

TEST_F(TableFixture, TapSelectsTheRowAskingTheDelegateFirst)
{
    rows.sections = { numbered("a", 5) };
    // Grouped style this time; the tap goes through centreOf(), so nothing here depends on the
    // header heights.
    make(TableViewStyle::grouped);
    ui.tap(centreOf({ 0, 2 }));
    EXPECT_EQ(rows.calls, (std::vector<std::string> { "select a2" }));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 2 }));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 2 })->isSelected());
    // The accessory button reports itself and selects nothing.
    rows.calls.clear();
    TableViewCell* first = table->cellForRowAtIndexPath({ 0, 0 });
    View* accessory = first->accessoryShown();
    ASSERT_NE(accessory, nullptr);
    // The accessory is hit at its own middle, in window coordinates; the middle of the row would
    // select the row instead.
    Rect f = accessory->convertRectToView(accessory->bounds(), nullptr);
    ui.tap({ f.midX(), f.midY() });
    EXPECT_EQ(rows.calls, (std::vector<std::string> { "accessory a0" }));
    // The delegate may send the selection elsewhere, or refuse it.
    rows.calls.clear();
    rows.redirect = IndexPath { 0, 4 };
    ui.tap(centreOf({ 0, 1 }));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 4 }));
    // Row 2 was selected by the first tap. The redirected selection must clear it, as the table
    // holds one selected row here.
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 2 })->isSelected());
    table->deselectRowAtIndexPath({ 0, 4 }, false);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    table->setAllowsSelection(false);
    // The redirect is dropped and the log emptied so that the empty log below can be put down to
    // setAllowsSelection(false) alone.
    rows.redirect.reset();
    rows.calls.clear();
    ui.tap(centreOf({ 0, 1 }));
    EXPECT_TRUE(rows.calls.empty());
}

TEST_F(TableFixture, EditingDeletesThroughTheControlAndTheSwipe)
{
    rows.sections = { numbered("a", 4) };
    make(TableViewStyle::plain);
    // Swipe across a row, then confirm with its Delete button.
    Point row1 = centreOf({ 0, 1 });
    // A level drag of 200 points to the left, which stays inside the row.
    ui.drag({ row1.x + 100, row1.y }, { row1.x - 100, row1.y }, 6, 0);
    TableViewCell* cell = table->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_NE(cell->deleteConfirmationButton(), nullptr);
    View* del = cell->deleteConfirmationButton();
    Rect f = del->convertRectToView(del->bounds(), nullptr);
    ui.tap({ f.midX(), f.midY() });
    ui.settle();
    EXPECT_EQ(rows.calls, (std::vector<std::string> { "delete a1" }));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // With a1 gone, a2 has moved up to row 1, and its cell must be found under the new index path.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->textLabel()->text(), "a2");
    // A tap elsewhere puts a shown Delete button away without deleting or selecting.
    ui.drag({ row1.x + 100, row1.y }, { row1.x - 100, row1.y }, 6, 0);
    ui.tap(centreOf({ 0, 2 }));
    // The log was not cleared, so the single entry is still the earlier deletion. A second entry
    // would mean that the tap had deleted or selected something.
    EXPECT_EQ(rows.calls.size(), 1u);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->deleteConfirmationButton(), nullptr);

    // In editing mode each row has a delete control that brings up the same button.
    table->setEditing(true);
    ui.settle();
    // The same cell is used for the control and then for the button, since tapping the control
    // must bring up the button on that very row.
    TableViewCell* c0 = table->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(c0->editingControl(), nullptr);
    Rect ec = c0->editingControl()->convertRectToView(c0->editingControl()->bounds(), nullptr);
    ui.tap({ ec.midX(), ec.midY() });
    ASSERT_NE(c0->deleteConfirmationButton(), nullptr);
    Rect d = c0->deleteConfirmationButton()->convertRectToView(c0->deleteConfirmationButton()->bounds(), nullptr);
    ui.tap({ d.midX(), d.midY() });
    ui.settle();
    EXPECT_EQ(rows.calls.back(), "delete a0");
    // A data source that does not edit gets no controls.
    rows.editable = false;
    // Editing is switched off and on again so that the controls are set up anew under the changed
    // answer. Row 0 now holds a2, the first row left after two deletions.
    table->setEditing(false);
    table->setEditing(true);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->editingControl(), nullptr);
}

TEST_F(TableFixture, ReorderDragMovesTheRow)
{
    rows.sections = { numbered("a", 4) };
    rows.movable = true;
    // Without editing support the table offers the reorder control only, so moving must not depend
    // on deleting being allowed.
    rows.editable = false;
    make(TableViewStyle::plain);
    table->setEditing(true);
    ui.settle();
    TableViewCell* cell = table->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(cell->reorderControl(), nullptr);
    Rect grip = cell->reorderControl()->convertRectToView(cell->reorderControl()->bounds(), nullptr);
    // Taken before the drag, while the rows still lie in their first order. With a header of 22
    // and rows of 44, the drag goes from 44 to 132 in the table's coordinates.
    Point to = centreOf({ 0, 2 });
    ui.drag({ grip.midX(), grip.midY() }, { grip.midX(), to.y }, 6, 0);
    ui.settle();
    EXPECT_EQ(rows.calls, (std::vector<std::string> { "move a0" }));
    EXPECT_EQ(rows.sections[0], (std::vector<std::string> { "a1", "a2", "a0", "a3" }));
    // The cell is checked as well as the model, because the table must keep its own order of cells
    // in step with the move.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 2 })->textLabel()->text(), "a0");
    EXPECT_EQ(table->contentOffset().y, 0) << "dragging a row does not scroll";
}

TEST_F(TableFixture, InsertedAndDeletedRowsAnimateAndTheSelectionFollows)
{
    rows.sections = { numbered("a", 3) };
    make(TableViewStyle::plain);
    table->selectRowAtIndexPath(IndexPath { 0, 1 }, false, TableViewScrollPosition::none);
    // The model changes first and the table is told afterwards, so that the new row's text is
    // there when the table asks for its cell.
    rows.sections[0].insert(rows.sections[0].begin(), "new");
    table->insertRowsAtIndexPaths({ { 0, 0 } }, TableViewRowAnimation::left);
    // The selection belongs to a1, not to a position: one row inserted above it takes it from row
    // 1 to row 2. This holds at once, before the animation has run.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 2 }));
    TableViewCell* inserted = table->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->textLabel()->text(), "new");
    // On its way in from the left.
    EXPECT_TRUE(ui.runUntil([&] {
        // A cell 320 points wide rests with its centre at 160, and one full width further left is
        // -160. A position between -150 and 150 is therefore truly on the way, near neither end.
        float x = inserted->layer().position().x;
        return x > -150 && x < 150;
    }));
    ui.settle();
    EXPECT_EQ(inserted->layer().position().x, 160);
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 2 })->isSelected());

    // The rows are now new, a0, a1, a2, so index 2 is the selected a1. Deleting it must leave no
    // selection instead of passing it to a2.
    rows.sections[0].erase(rows.sections[0].begin() + 2);
    table->deleteRowsAtIndexPaths({ { 0, 2 } }, TableViewRowAnimation::fade);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    // The leaving cell may remain a subview while it fades, so the subviews are looked at only
    // after the animation has ended.
    ui.settle();
    // The leaving cell went back to the pool and nothing else stayed behind.
    for (auto& v : table->subviews())
        if (auto* c = dynamic_cast<TableViewCell*>(v.get()))
            EXPECT_TRUE(table->indexPathForCell(c).has_value()) << c->textLabel()->text();
}

TEST(TableViewControllers, ReloadWhenFirstShownAndClearTheSelectionOnReturn)
{
    UiHarness ui;
    struct Menu : TableViewController {
        // Counts how often the table asks for rows, which shows that the controller loaded it
        // without a call to reload from here.
        int asked = 0;
        // Only rows and cells are supplied, no number of sections; the three visible cells below
        // rely on the default being a single section.
        int numberOfRowsInSection(TableView&, int) override
        {
            ++asked;
            return 3;
        }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath p) override
        {
            auto cell = t.dequeueReusableCellWithIdentifier("Cell");
            if (!cell)
                cell = std::make_shared<TableViewCell>(TableViewCellStyle::defaultStyle, "Cell");
            cell->textLabel()->setText("row " + std::to_string(p.row));
            return cell;
        }
    };
    auto menu = std::make_shared<Menu>();
    ui.setRootViewController(menu);
    EXPECT_GT(menu->asked, 0);
    EXPECT_EQ(menu->tableView()->visibleCells().size(), 3u);
    // The controller makes itself the data source, which is why the overrides in Menu are reached
    // without being connected by hand.
    EXPECT_EQ(menu->tableView()->dataSource(), menu.get());
    menu->tableView()->selectRowAtIndexPath(IndexPath { 0, 1 }, false, TableViewScrollPosition::none);
    // Called directly to stand for a return to this screen, so no second controller has to be
    // pushed and popped.
    menu->viewWillAppear(false);
    EXPECT_EQ(menu->tableView()->indexPathForSelectedRow(), std::nullopt);
    // Editing is set on the controller, and both the table and the title of the edit button have
    // to follow.
    menu->setEditing(true, false);
    EXPECT_TRUE(menu->tableView()->isEditing());
    EXPECT_EQ(menu->editButtonItem()->title(), "Done");
}
