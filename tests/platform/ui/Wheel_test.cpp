// The mouse wheel, through the window system's events, scrolls the view under the pointer as a
// drag would: the innermost one that can still move that way.

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace ui;
using testsupport::UiHarness;

namespace {

// Queues one wheel event at a point of the window and runs the loop until SDL's queue is empty,
// for at most a second. A flipped event carries the negated amount together with the flipped flag,
// so a caller's `dy` means the same movement either way.
void wheel(UiHarness& ui, Point at, float dy, bool flipped = false)
{
    SDL_Event e {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = ui.window().windowID();
    e.wheel.preciseY = flipped ? -dy : dy;
    // The cast drops the fraction: -0.5 becomes 0 here, so only `preciseY` tells of half a notch.
    e.wheel.y = static_cast<Sint32>(e.wheel.preciseY);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = static_cast<Sint32>(at.x);
    e.wheel.mouseY = static_cast<Sint32>(at.y);
    SDL_PushEvent(&e);
    ui.runUntil([] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0; }, 1);
}

struct Rows : TableViewDataSource {
    int numberOfRowsInSection(TableView&, int) override { return 100; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath) override
    {
        auto cell = t.dequeueReusableCellWithIdentifier("r");
        return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::defaultStyle, "r");
    }
};

TEST(Wheel, ScrollsTheInnermostViewThatCanMoveThenItsScrollingAncestor)
{
    // Declared before the harness and the table, so it is destroyed after them; the table is given
    // just its address.
    Rows rows;
    UiHarness ui;
    // A table inside a page that scrolls too, beside a plain view.
    auto page = std::make_shared<ScrollView>(Rect(0, 0, 400, 400));
    page->setContentSize({ 400, 800 });
    ui.rootView().addSubview(page);
    auto table = std::make_shared<TableView>(Rect(0, 0, 200, 300), TableViewStyle::plain);
    table->setDataSource(&rows);
    page->addSubview(table);
    auto plain = std::make_shared<View>(Rect(500, 0, 100, 100));
    ui.rootView().addSubview(plain);
    ui.settle();

    // The steps share one table and page, so each expected offset builds on the step before: 2
    // notches, then 3, then 3.5. Ten notches up would lead to -6.5 and must stop at 0. The page's
    // three notches then have to survive the last step, which moves neither view.
    const struct {
        const char* name;
        Point at;
        float dy;
        bool flipped;
        float tableY, pageY;
    } steps[] = {
        { "down over the table moves the table", { 100, 100 }, -2, false, 2 * ScrollView::kWheelStep, 0 },
        { "a flipped wheel means the same", { 100, 100 }, -1, true, 3 * ScrollView::kWheelStep, 0 },
        { "a touchpad's fraction of a notch", { 100, 100 }, -0.5f, false, 3.5f * ScrollView::kWheelStep, 0 },
        { "up stops at the table's top", { 100, 100 }, 10, false, 0, 0 },
        { "over the page beside the table", { 300, 100 }, -3, false, 0, 3 * ScrollView::kWheelStep },
        { "nothing scrolls under a plain view", { 550, 50 }, -3, false, 0, 3 * ScrollView::kWheelStep },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        wheel(ui, s.at, s.dy, s.flipped);
        EXPECT_FLOAT_EQ(table->contentOffset().y, s.tableY);
        EXPECT_FLOAT_EQ(page->contentOffset().y, s.pageY);
    }
}

} // namespace
