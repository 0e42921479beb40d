// The tablet's transition menu: its rows, the checkmark and the delayed report.

#include "library/SlideshowView.h"
#include "library/TransitionSelector.h"
#include "platform/ui/TableViewCell.h"
#include "shell/UIStrings.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::UiHarness;

// Keeps the reported styles in order, so an early, missing or repeated report each shows up as a
// different list.
struct Chooser : TransitionSelectorDelegate {
    std::vector<int> chosen;
    void slidesShowViewControllerDidUpdateStyle(TransitionSelector&, int style) override { chosen.push_back(style); }
};

TEST(TransitionSelectorTest, ChecksTheCurrentTransitionAndReportsAnotherAfterItsDelay)
{
    UiHarness harness(UiHarness::Options { .manualClock = true });
    // The prefix is in place before the menu is built. A label is this string plus the row number
    // counted from one, so row 2 reads "Effect 3".
    uiStrings[82] = "Effect ";
    auto menu = std::make_shared<TransitionSelector>(1);
    Chooser chooser;
    menu->setSorterDelegate(&chooser);
    EXPECT_EQ(menu->contentSizeForViewInPopover(), TransitionSelector::kSize);
    harness.rootView().addSubview(menu->view());
    harness.settle();
    ui::TableView* table = menu->tableView();
    // The cell is fetched again at each use, because a tap may change which cell shows a row.
    auto cell = [&](int row) { return table->cellForRowAtIndexPath({ 0, row }); };
    auto centre = [&](int row) {
        ui::Rect r = cell(row)->frameInWindow();
        return ui::Point { r.midX(), r.midY() };
    };
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(cell(row)->textLabel()->text(), slideshow_transition_label(row));
        EXPECT_EQ(cell(row)->accessoryType(),
            row == 1 ? ui::TableViewCellAccessoryType::checkmark : ui::TableViewCellAccessoryType::none);
    }
    EXPECT_EQ(cell(2)->textLabel()->text(), "Effect 3");

    // Row 1 is already checked. The wait runs two frames past the delay, since a late report would
    // otherwise go unseen.
    harness.tap(centre(1));
    harness.advance(TransitionSelector::kReportDelay + 2 * UiHarness::kFrameSeconds);
    EXPECT_TRUE(chooser.chosen.empty());

    harness.tap(centre(3));
    EXPECT_EQ(menu->imageTransitionType(), 3);
    EXPECT_EQ(cell(3)->accessoryType(), ui::TableViewCellAccessoryType::checkmark);
    EXPECT_TRUE(chooser.chosen.empty());
    // The two steps straddle the end of the delay: one frame short of it, then two frames on,
    // which is one frame past it.
    harness.advance(TransitionSelector::kReportDelay - UiHarness::kFrameSeconds);
    EXPECT_TRUE(chooser.chosen.empty()) << "a frame before the delay ends";
    harness.advance(2 * UiHarness::kFrameSeconds);
    EXPECT_EQ(chooser.chosen, std::vector<int> { 3 });
    menu->view()->removeFromSuperview();
}

} // namespace
