#pragma once
// The real application launched headless over a temporary Documents folder, with the folder
// tree pane and the detail screen at hand, for the tree's tests.

#include "library/AssetCollectionViewNode.h"
#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "library/N4AccordionViewCell.h"
#include "library/N4AccordionViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewCell.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "shell/app.h"
#include "tests/library/treescreen/OpenedScreens.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"
#include "tests/support/Undeletable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace treescreen {

namespace fs = std::filesystem;
using testsupport::UiHarness;
using Names = std::vector<std::string>;

struct App {
    explicit App(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad, std::function<void()> prepare = {})
        : harness(testsupport::onStoppedClock(testsupport::libraryAppOptions(idiom, [prepare] {
            if (prepare)
                prepare();
            register_recording_launchers();
        })))
    {
        pane = std::dynamic_pointer_cast<N4AccordionViewController>(app_delegate->rootViewController());
        detail = std::dynamic_pointer_cast<DetailViewController>(app_delegate->detailViewController());
        home = app_delegate->homePath();
        harness.settle();
    }

    // The rows' names, indented two spaces per level below Documents.
    Names outline() const
    {
        Names out;
        for (const auto& node : pane->datasourceManager()->mergedRootBranch())
            out.push_back(std::string(2 * static_cast<size_t>(node->level()), ' ') + node->name());
        return out;
    }
    // What the table itself shows, row by row.
    Names shownRows() const
    {
        Names out;
        ui::TableView* table = pane->tableView();
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = pane->cellForRowAtIndexPath(*table, ui::IndexPath::forRow(row, 0));
            out.push_back(cell->textLabel()->text());
        }
        return out;
    }
    int rowOf(const std::string& fullName) const
    {
        const auto& rows = pane->datasourceManager()->mergedRootBranch();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->fullName() == fullName)
                return static_cast<int>(i);
        return -1;
    }
    ui::Point centreOf(const ui::View* view) const
    {
        ui::Rect r = view->frameInWindow();
        return { r.midX(), r.midY() };
    }
    // A tap through the window on the row showing `fullName`.
    void tapRow(const std::string& fullName)
    {
        int row = rowOf(fullName);
        ASSERT_GE(row, 0) << fullName << " has no row";
        ui::TableView* table = pane->tableView();
        table->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::none, false);
        ui::Rect r = table->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        ui::Point p = table->convertPointToView({ r.midX(), r.midY() }, nullptr);
        harness.tap(p);
        harness.settle();
    }
    N4AccordionViewCell* cellOf(const std::string& fullName) const
    {
        return dynamic_cast<N4AccordionViewCell*>(
            pane->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(rowOf(fullName), 0)));
    }
    // A single tap through the window on the grid cell of `filename`, below the play button
    // that covers the middle of a ticked slide, and the tap's delay gone by.
    void tapGridCell(const std::string& filename)
    {
        for (const auto& node : detail->assetCollectionView()->nodes())
            if (node->asset() && node->asset()->filename() == filename) {
                ui::Point p = node->rootView()->convertPointToView(kSlideLowerPart, nullptr);
                ui::View* hit = harness.window().hitTest(p, nullptr);
                ASSERT_TRUE(hit && hit->isDescendantOfView(node->rootView())) << filename << " is covered";
                harness.tap(p);
                harness.advance(testsupport::kAfterSingleTap);
                harness.settle();
                return;
            }
        ADD_FAILURE() << filename << " has no cell";
    }
    // Taps an enabled button of a toolbar through the window.
    void tapBarButton(ui::BarButtonItem* item)
    {
        // A change of state rebuilds the bar's buttons, placed on the next layout pass.
        harness.settle();
        ASSERT_TRUE(item && item->view());
        ASSERT_TRUE(item->isEnabled());
        harness.tap(centreOf(item->view()));
        harness.settle();
    }
    void tapAlertButton(ui::AlertView* alert, int index)
    {
        ASSERT_TRUE(alert && alert->isVisible());
        harness.tap(centreOf(alert->buttonAtIndex(index)));
        harness.settle();
    }
    // Taps the row of a menu's table through the window.
    void tapMenuRow(ui::TableView* table, int row)
    {
        ui::Rect r = table->rectForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        harness.tap(table->convertPointToView({ r.midX(), r.midY() }, nullptr));
    }

    static constexpr ui::Point kSlideLowerPart { 80, 130 };
    UiHarness harness;
    std::shared_ptr<N4AccordionViewController> pane;
    std::shared_ptr<DetailViewController> detail;
    std::string home;
};

inline void makeFolders(const std::string& base, std::initializer_list<const char*> paths)
{
    for (const char* p : paths)
        fs::create_directories(fs::path(base) / p);
}

using testsupport::Undeletable;

} // namespace treescreen
