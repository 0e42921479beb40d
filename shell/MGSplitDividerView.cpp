/*
 * Draws the bar between the panes and turns a drag on it into a new split position. Style,
 * orientation and pane order are read from the controller at each draw or touch, so nothing about
 * them is kept here. A drag never moves the bar directly: it calls setSplitPosition, and the
 * controller's layout then sets the bar's frame. With no controller set, drawing and dragging do
 * nothing.
 */
#include "shell/MGSplitDividerView.h"

#include "shell/MGSplitViewController.h"

#include <cmath>

namespace {
constexpr float kGradientStart = 0.988f;
constexpr float kGradientEnd = 0.875f;
constexpr float kEdgeGray = 0.65f;
constexpr float kRidgeGray = 0.4f;
constexpr float kGripShort = 9;
constexpr float kGripLong = 30;
// Three ridges at offsets 0, 4 and 8 fill the 9 points of kGripShort; the highlight of the last
// one falls one point beyond. Change the spacing, count and short side together.
constexpr float kRidgeSpacing = 4;
constexpr int kRidges = 3;
} // namespace

MGSplitDividerView::MGSplitDividerView(ui::Rect frame)
    : ui::View(frame)
{
    // Matches allowsDragging_ starting as false; setAllowsDragging keeps the two in step from here
    // on.
    setUserInteractionEnabled(false);
    setContentMode(ui::ContentMode::redraw);
    setNeedsDisplay();
}

void MGSplitDividerView::setAllowsDragging(bool allows)
{
    if (allows == allowsDragging_)
        return;
    allowsDragging_ = allows;
    setUserInteractionEnabled(allows);
}

void MGSplitDividerView::setFrame(ui::Rect frame)
{
    // Compared before the base class overwrites the old frame. A plain move, as during a drag,
    // needs no redraw.
    bool resized = frame.size != this->frame().size;
    ui::View::setFrame(frame);
    if (resized)
        setNeedsDisplay();
}

void MGSplitDividerView::drawRect(gfx::Context& context, ui::Rect)
{
    // The thin style is only the black background.
    if (!splitViewController_
        || splitViewController_->dividerStyle() != MGSplitViewController::MGSplitViewDividerStylePaneSplitter)
        return;
    const bool vertical = splitViewController_->isVertical();
    ui::Rect b = bounds();
    context.saveGState();
    context.clipToRect(b);
    // The shading runs across the short side: left to right for a vertical bar, top to bottom for
    // a horizontal one.
    context.drawLinearGradient({ { 0, ui::Color::gray(kGradientStart) }, { 1, ui::Color::gray(kGradientEnd) } },
        { b.minX(), b.minY() }, vertical ? ui::Point { b.maxX(), b.minY() } : ui::Point { b.minX(), b.maxY() });
    context.restoreGState();

    // One-point lines along both long edges.
    context.setFillColor(ui::Color::gray(kEdgeGray));
    if (vertical) {
        context.fillRect({ b.minX(), b.minY(), 1, b.height() });
        context.fillRect({ b.maxX() - 1, b.minY(), 1, b.height() });
    } else {
        context.fillRect({ b.minX(), b.minY(), b.width(), 1 });
        context.fillRect({ b.minX(), b.maxY() - 1, b.width(), 1 });
    }
    drawGrip(context, b, vertical);
}

void MGSplitDividerView::drawGrip(gfx::Context& context, ui::Rect b, bool vertical)
{
    float gw = vertical ? kGripShort : kGripLong, gh = vertical ? kGripLong : kGripShort;
    // Rounding down keeps the one-point ridges on whole points. A vertical bar 25 wide gives 12.5
    // - 4.5 = 8, so the ridges stand at 8, 12 and 16.
    float gx = std::floor(b.midX() - gw / 2), gy = std::floor(b.midY() - gh / 2);
    for (int i = 0; i < kRidges; ++i) {
        float offset = i * kRidgeSpacing;
        ui::Rect ridge = vertical ? ui::Rect(gx + offset, gy, 1, gh) : ui::Rect(gx, gy + offset, gw, 1);
        ui::Rect light = vertical ? ridge.offsetBy(1, 0) : ridge.offsetBy(0, 1);
        context.setFillColor(ui::Color::gray(kRidgeGray));
        context.fillRect(ridge);
        context.setFillColor(ui::Color::white());
        context.fillRect(light);
    }
}

void MGSplitDividerView::touchesMoved(const ui::Touches& touches, const ui::Event&)
{
    if (!allowsDragging_ || !splitViewController_ || touches.empty())
        return;
    // Measured in the container, since the divider itself moves with the drag.
    const ui::View* container = superview();
    ui::Point now = touches.front()->locationInView(container);
    ui::Point before = touches.front()->previousLocationInView(container);
    float delta = splitViewController_->isVertical() ? now.x - before.x : now.y - before.y;
    if (delta == 0)
        return;
    // The position is the master's extent, so the sign depends on which side the master is. From
    // 332, a move of +10 gives 342 with the master first and 322 with it last.
    float position = splitViewController_->splitPosition();
    splitViewController_->setSplitPosition(
        splitViewController_->isMasterBeforeDetail() ? position + delta : position - delta);
}
