/*
 * Paints the wedges that make neighbouring panes look round-cornered, and leaves the rest of the
 * view clear. The setters store a value and ask for a redraw, which is skipped when the radius or
 * position is unchanged; drawRect() does the work from those values and the current bounds.
 */
#include "shell/MGSplitCornersView.h"

#include <cmath>

MGSplitCornersView::MGSplitCornersView(ui::Rect frame)
    : ui::View(frame)
{
    setContentMode(ui::ContentMode::redraw);
    setUserInteractionEnabled(false);
    setOpaque(false);
    setBackgroundColor(ui::Color::clear());
    setNeedsDisplay();
}

void MGSplitCornersView::setCornerRadius(float radius)
{
    if (radius == cornerRadius_)
        return;
    cornerRadius_ = radius;
    setNeedsDisplay();
}

void MGSplitCornersView::setCornersPosition(int position)
{
    if (position == cornersPosition_)
        return;
    cornersPosition_ = position;
    setNeedsDisplay();
}

void MGSplitCornersView::setCornerBackgroundColor(ui::Color color)
{
    cornerBackgroundColor_ = color;
    setNeedsDisplay();
}

void MGSplitCornersView::setFrame(ui::Rect frame)
{
    // The drawing depends on the size and not on the origin, so a plain move asks for no redraw.
    bool resized = frame.size != this->frame().size;
    ui::View::setFrame(frame);
    if (resized)
        setNeedsDisplay();
}

void MGSplitCornersView::drawRect(gfx::Context& context, ui::Rect)
{
    const float r = cornerRadius_;
    if (r <= 0)
        return;
    ui::Rect b = bounds();
    // The circles' centres sit inside the panes; what lies outside them is filled.
    ui::Point first, second;
    switch (cornersPosition_) {
    case MGCornersPositionLeadingVertical:
        first = { b.minX(), b.maxY() };
        second = { b.maxX(), b.maxY() };
        break;
    case MGCornersPositionTrailingVertical:
        first = { b.minX(), b.minY() };
        second = { b.maxX(), b.minY() };
        break;
    case MGCornersPositionLeadingHorizontal:
        first = { b.maxX(), b.minY() };
        second = { b.maxX(), b.maxY() };
        break;
    default:
        first = { b.minX(), b.minY() };
        second = { b.minX(), b.maxY() };
        break;
    }
    context.saveGState();
    context.clipToRect(b);
    context.beginPath();
    context.addRect(b);
    // Starts at angle 0 of the circle, so no line joins it to the previous shape.
    context.moveTo(first.x + r, first.y);
    context.addArc(first.x, first.y, r, 0, 2 * float(M_PI), false);
    context.closePath();
    context.moveTo(second.x + r, second.y);
    context.addArc(second.x, second.y, r, 0, 2 * float(M_PI), false);
    context.closePath();
    context.setFillColor(cornerBackgroundColor_);
    // By the even-odd rule a point in the rectangle alone counts once and is filled, and one that
    // is also in a circle counts twice and stays clear. With r = 5 and centres (0, 5) and (10, 5),
    // the point (1, 1) is 4.1 from the first and clear, while (5, 0) is 7.1 from both and filled.
    context.eoFillPath();
    context.restoreGState();
}
