/*
 * Paints a rounded bar in three layers: the track, the filled part over it, and an outline on top.
 * The setters store their value and request a redraw.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

namespace ui {

ProgressView::ProgressView(ProgressViewStyle style)
    : View(Rect(0, 0, 150, kHeight))
    , style_(style)
{
    setBackgroundColor(Color::clear());
    setNeedsDisplay();
}

void ProgressView::setProgress(float p, bool)
{
    // Not-a-number shows as empty rather than as garbage.
    p = std::isnan(p) ? 0 : std::clamp(p, 0.0f, 1.0f);
    if (p == progress_)
        return;
    progress_ = p;
    setNeedsDisplay();
}

void ProgressView::setProgressViewStyle(ProgressViewStyle s)
{
    style_ = s;
    setNeedsDisplay();
}

void ProgressView::drawRect(gfx::Context& c, Rect)
{
    // The half-point inset keeps the 1-point outline, which straddles its path, inside the bounds.
    Rect b = bounds().insetBy(0.5f, 0.5f);
    float r = b.height() / 2;
    c.setFillColor(style_ == ProgressViewStyle::bar ? Color::gray(0.2f, 0.5f) : Color::white());
    c.beginPath();
    c.addRoundedRect(b, r);
    c.fillPath();
    if (progress_ > 0) {
        // Never narrower than it is high, so the round ends keep their shape. At 150x9 the inset
        // bar is 149x8, and progress 0.02 gives 8 instead of 2.98.
        Rect fill(b.x(), b.y(), std::max(b.height(), b.width() * progress_), b.height());
        c.setFillColor(style_ == ProgressViewStyle::bar ? Color::white() : Color::rgb(0x2f7fe8));
        c.beginPath();
        c.addRoundedRect(fill, r);
        c.fillPath();
    }
    c.setStrokeColor(Color::gray(0.5f));
    c.setLineWidth(1);
    c.beginPath();
    c.addRoundedRect(b, r);
    c.strokePath();
}

} // namespace ui
