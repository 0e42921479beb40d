// The tree's row cell: where its parts sit by depth and editing, and the triangle's turn.

#include "library/N4AccordionViewCell.h"
#include "platform/ui/LayerAnimation.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Where a point on the triangle's right goes under the layer's transform.
ui::Point turned(const gfx::Layer& layer)
{
    // Rounding to thousandths lets the tests compare points exactly: a quarter turn in floating
    // point leaves a tiny residue where the ideal result has a zero.
    auto p = layer.transform().applyHomogeneous({ 1, 0 });
    return { std::round(p[0] * 1000) / 1000, std::round(p[1] * 1000) / 1000 };
}

// The expected numbers follow from an indent of 30 points per level. The picture sits at indent +
// 44, the text at indent + 93, and the text runs to the row's right edge. At level 2 the indent is
// 60, so the text starts at 153 and is 320 - 153 = 167 wide. Editing adds 30 to the triangle
// alone: level 1 gives 30 + 30 = 60, while the picture stays at 30 + 44 = 74.
TEST(TreeCellTest, PartsMoveRightByDepthAndTheTriangleAlsoWhileEditing)
{
    testsupport::UiHarness harness;
    struct Case {
        int level;
        bool editing;
        float triangleX, imageX, textX, textWidth;
    };
    // A 320 x 44 row, 30 points of indentation per level.
    const Case cases[] = {
        { 0, false, 0, 44, 93, 227 },
        { 2, false, 60, 104, 153, 167 },
        { 0, true, 30, 44, 93, 227 },
        { 1, true, 60, 74, 123, 197 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.editing ? " editing" : ""));
        N4AccordionViewCell cell("MyCellIdentifier");
        cell.setFrame({ 0, 0, 320, 44 });
        cell.setIndentationWidth(30);
        cell.setIndentationLevel(c.level);
        cell.setEditing(c.editing, false);
        // The cell is in no view tree, so the test asks for the layout itself.
        cell.layoutSubviews();
        EXPECT_EQ(cell.directoryAccessoryImageView()->frame(), ui::Rect(c.triangleX, 0, 44, 44));
        EXPECT_EQ(cell.imageView()->frame(), ui::Rect(c.imageX, 0, 44, 44));
        EXPECT_FLOAT_EQ(cell.textLabel()->frame().x(), c.textX);
        EXPECT_FLOAT_EQ(cell.textLabel()->frame().y(), 0.3f * 44);
        EXPECT_FLOAT_EQ(cell.textLabel()->frame().width(), c.textWidth);
        EXPECT_FLOAT_EQ(cell.textLabel()->frame().height(), 22);
    }
}

// With a manual clock the test moves time itself, so it can look at the turn one frame before its
// end and one frame after.
TEST(TreeCellTest, TheTriangleTurnsAQuarterAndStaysTurned)
{
    using testsupport::UiHarness;
    UiHarness harness(UiHarness::Options { .manualClock = true });
    auto cell = std::make_shared<N4AccordionViewCell>("MyCellIdentifier");
    cell->setFrame({ 0, 0, 320, 44 });
    harness.rootView().addSubview(cell);
    gfx::Layer& layer = cell->directoryAccessoryImageView()->layer();
    const ui::Point right { 1, 0 }, down { 0, 1 };

    cell->setExpanded(true);
    EXPECT_TRUE(ui::hasAnimation(layer, "expandingTransform"));
    harness.advance(N4AccordionViewCell::kTurnDuration - UiHarness::kFrameSeconds);
    EXPECT_TRUE(ui::hasAnimation(layer, "expandingTransform")) << "a frame before the end";
    // Checks that the turn is gradual: a layer set to its final transform at the start would
    // already map right to down here.
    EXPECT_NE(turned(layer), down);
    // One frame was left to run, so two frames end one past the full duration.
    harness.advance(2 * UiHarness::kFrameSeconds);
    EXPECT_FALSE(ui::hasAnimation(layer, "expandingTransform"));
    EXPECT_EQ(turned(layer), down);

    // The same state again turns nothing further.
    cell->setExpanded(true);
    // A repeated setExpanded with the same value must not start another turn, or a refreshed row
    // would spin again.
    EXPECT_FALSE(ui::hasAnimation(layer, "expandingTransform"));
    EXPECT_EQ(turned(layer), down);

    cell->setExpanded(false);
    EXPECT_TRUE(ui::hasAnimation(layer, "collapsingTransform"));
    harness.advance(N4AccordionViewCell::kTurnDuration + 2 * UiHarness::kFrameSeconds);
    EXPECT_FALSE(ui::hasAnimation(layer, "collapsingTransform"));
    EXPECT_EQ(turned(layer), right);

    // A cell reused for an open folder's row shows it at once, without a turn.
    cell->showExpanded(true);
    EXPECT_TRUE(cell->expanded());
    EXPECT_FALSE(ui::hasAnimation(layer, "expandingTransform"));
    // showExpanded sets the final transform with no clock advance in between, unlike setExpanded.
    EXPECT_EQ(turned(layer), down);
    cell->showExpanded(false);
    EXPECT_EQ(turned(layer), right);
}

} // namespace
