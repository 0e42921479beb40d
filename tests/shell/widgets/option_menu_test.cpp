// The option menus: their rows per mode, their sizes, and the row a touch reports.

#include "shell/SGPopoverController.h"
#include "shell/SGPopoverModalOptionController.h"
#include "shell/UIStrings.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::UiHarness;

void fillStrings()
{
    uiStrings[82] = "Style";
    uiStrings[50] = "Files";
    uiStrings[81] = "Library";
    uiStrings[24] = "Web";
}

std::vector<std::string> texts(const SGPopoverModalOptionController& menu)
{
    std::vector<std::string> out;
    for (int row = 0; row < 9; ++row)
        out.push_back(menu.optionTextForOption(row));
    return out;
}

TEST(OptionMenuTest, RowsAndSizesPerMode)
{
    fillStrings();
    struct Case {
        int mode;
        std::vector<std::string> rows;
        float height;
    };
    const Case cases[] = {
        { 0, { "\u274F Style1", "\u221E Style2", "\u2749 Style3", "\u25CE Style4", "", "", "", "", "" }, 176 },
        { 1, { "Files", "iPod Library", "Web", "UPnP", "Google Docs", "Dropbox", "box.net", "Samba", "" }, 352 },
        { 2, { "Style1", "Style2", "Style3", "Style4", "", "", "", "", "" }, 176 },
    };
    for (const Case& c : cases) {
        auto menu = std::make_shared<SGPopoverModalOptionController>();
        if (c.mode == 1)
            menu->mode1();
        if (c.mode == 2)
            menu->mode2();
        EXPECT_EQ(menu->mode(), c.mode);
        EXPECT_EQ(option_menu_mode, c.mode);
        EXPECT_EQ(texts(*menu), c.rows) << c.mode;
        EXPECT_EQ(menu->contentSizeForViewInPopover(), (ui::Size { 120, c.height })) << c.mode;
        EXPECT_EQ(menu->numOptions(), c.height / 44);
        EXPECT_EQ(menu->option(), 11);
        EXPECT_EQ(menu->optionTextForOption(-1), "");
    }
}

TEST(OptionMenuTest, EachMenuKeepsItsOwnModeWhenANewerMenuIsMade)
{
    UiHarness harness(UiHarness::Options { ui::UserInterfaceIdiom::Phone, {} });
    fillStrings();
    auto sources = std::make_shared<SGPopoverModalOptionController>();
    sources->mode1();
    auto styles = std::make_shared<SGPopoverModalOptionController>();
    EXPECT_EQ(option_menu_mode, 0);
    EXPECT_EQ(styles->optionTextForOption(0), "\u274F Style1");

    // The older menu's cells, made after the newer menu exists, still read as sources.
    sources->view()->setFrame({ 0, 0, 120, 352 });
    harness.rootView().addSubview(sources->view());
    sources->viewWillAppear(false);
    harness.settle();
    auto visible = sources->tableView()->visibleCells();
    ASSERT_EQ(visible.size(), 8u);
    EXPECT_EQ(sources->tableView()->cellForRowAtIndexPath({ 0, 0 })->textLabel()->text(), "Files");
    EXPECT_EQ(sources->tableView()->cellForRowAtIndexPath({ 0, 7 })->textLabel()->text(), "Samba");
}

// Closes the popover and lets it go on every choice, as the screens do.
class Opener : public SGPopoverModalOptionControllerDelegate {
public:
    std::vector<int> chosen;
    std::shared_ptr<SGPopoverController> popover;
    void sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController&, int option) override
    {
        chosen.push_back(option);
        if (popover) {
            popover->dismissPopoverAnimated(true);
            popover.reset();
        }
    }
};

TEST(OptionMenuTest, ATouchedRowIsReportedEvenWhenItRepeats)
{
    UiHarness harness(UiHarness::Options { ui::UserInterfaceIdiom::Phone, {} });
    fillStrings();
    auto opener = std::make_shared<Opener>();
    for (int expected : { 2, 2, 0 }) {
        auto menu = std::make_shared<SGPopoverModalOptionController>();
        menu->mode2();
        menu->setDelegate(opener);
        opener->popover = SGPopoverController::create(menu);
        opener->popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
            { 140, 10, 40, 30 }, &harness.rootView(), 15, true);
        ASSERT_TRUE(harness.settle());
        ui::Rect table = menu->view()->frameInWindow();
        ASSERT_GE(table.height(), 176);
        harness.tap({ table.midX(), table.minY() + 44 * expected + 22 });
        harness.settle();
        ASSERT_FALSE(opener->chosen.empty());
        EXPECT_EQ(opener->chosen.back(), expected);
        EXPECT_EQ(menu->option(), expected);
        EXPECT_EQ(menu->selectedRow(), unsigned(expected));
        EXPECT_FALSE(opener->popover);
    }
    EXPECT_EQ(opener->chosen.size(), 3u);

    // The same menu touched twice on one row reports it twice.
    auto menu = std::make_shared<SGPopoverModalOptionController>();
    menu->setDelegate(opener);
    menu->view()->setFrame({ 0, 100, 120, 176 });
    harness.rootView().addSubview(menu->view());
    menu->viewWillAppear(false);
    harness.settle();
    opener->chosen.clear();
    harness.tap({ 60, 100 + 44 + 22 });
    harness.tap({ 60, 100 + 44 + 22 });
    EXPECT_EQ(opener->chosen, (std::vector<int> { 1, 1 }));
}

} // namespace
