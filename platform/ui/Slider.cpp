/*
 * Maps a value between two limits to a thumb position and a touch position back to a value.
 * Touches go through track, which sets the value and notes whether it changed; value-changed is
 * then sent during the drag or once at the end, depending on continuous_. Setting the value from
 * code redraws but sends no event.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kTrackHeight = 9;
constexpr float kDefaultThumbSide = 23;
} // namespace

Slider::Slider(Rect frame)
    : Control(frame)
{
    setBackgroundColor(Color::clear());
    setNeedsDisplay();
}

void Slider::setValue(float value, bool)
{
    // std::clamp needs its low bound not to exceed its high one. If the minimum is raised to 5
    // while the maximum is still 1, the upper bound becomes 5 and the value settles at 5.
    float v = std::clamp(value, min_, std::max(min_, max_));
    if (v == value_)
        return;
    value_ = v;
    setNeedsDisplay();
}

void Slider::setMinimumValue(float v)
{
    min_ = v;
    // Pulls the value into the new range. The redraw below is still needed when the value stays
    // the same, because the thumb's position depends on the limits too.
    setValue(value_);
    setNeedsDisplay();
}

void Slider::setMaximumValue(float v)
{
    max_ = v;
    setValue(value_);
    setNeedsDisplay();
}

void Slider::setMinimumTrackImage(std::shared_ptr<gfx::Image> image, unsigned)
{
    minTrack_ = std::move(image);
    setNeedsDisplay();
}

void Slider::setMaximumTrackImage(std::shared_ptr<gfx::Image> image, unsigned)
{
    maxTrack_ = std::move(image);
    setNeedsDisplay();
}

void Slider::setThumbImage(std::shared_ptr<gfx::Image> image, unsigned state)
{
    (state & ControlStateHighlighted ? thumbHighlighted_ : thumb_) = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<gfx::Image> Slider::thumbImageForState(unsigned state) const
{
    if ((state & ControlStateHighlighted) && thumbHighlighted_)
        return thumbHighlighted_;
    return thumb_;
}

// The normal image sets the size even while the highlighted one is shown, so the thumb's rectangle
// does not change when pressed.
Size Slider::thumbSize() const
{
    if (thumb_)
        return thumb_->size();
    return { kDefaultThumbSide, kDefaultThumbSide };
}

// The thumb travels the width less its own: at width 123 with a 23-point thumb, a quarter of the
// range puts its left edge at 25. An empty range puts it at the left end.
Rect Slider::thumbRect() const
{
    Size t = thumbSize();
    Rect b = bounds();
    float span = std::max(0.0f, b.width() - t.width);
    float fraction = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
    return { b.x() + span * fraction, b.midY() - t.height / 2, t.width, t.height };
}

// Undoes thumbRect by taking x as the thumb's centre: 36.5 in that 123-point slider gives (36.5 -
// 11.5) / 100, a quarter of the range.
float Slider::valueAt(float x) const
{
    Size t = thumbSize();
    float span = bounds().width() - t.width;
    // No room to travel: returning here also avoids dividing by zero.
    if (span <= 0)
        return min_;
    float fraction = std::clamp((x - t.width / 2) / span, 0.0f, 1.0f);
    return min_ + fraction * (max_ - min_);
}

void Slider::track(const Touch& touch, const Event* event)
{
    float old = value_;
    setValue(valueAt(touch.locationInView(this).x));
    // Compared after clamping, so dragging on past either end sends nothing more.
    if (value_ != old) {
        changedWhileTracking_ = true;
        if (continuous_)
            sendActionsForControlEvents(ControlEventValueChanged, event);
    }
}

bool Slider::beginTrackingWithTouch(const Touch& touch, const Event* event)
{
    changedWhileTracking_ = false;
    track(touch, event);
    return true;
}

bool Slider::continueTrackingWithTouch(const Touch& touch, const Event* event)
{
    track(touch, event);
    return true;
}

void Slider::endTrackingWithTouch(const Touch*, const Event* event)
{
    // The flag stays set once the value has moved, so a drag that returns to its starting value
    // still sends here.
    if (!continuous_ && changedWhileTracking_)
        sendActionsForControlEvents(ControlEventValueChanged, event);
    setNeedsDisplay();
}

void Slider::drawRect(gfx::Context& c, Rect)
{
    Rect b = bounds();
    Rect thumb = thumbRect();
    // The minimum track's image sets the height for both halves, which meet under the thumb's
    // centre.
    float trackH = minTrack_ ? minTrack_->size().height : kTrackHeight;
    Rect track(b.x(), b.midY() - trackH / 2, b.width(), trackH);
    Rect left(track.x(), track.y(), thumb.midX() - track.x(), trackH);
    Rect right(thumb.midX(), track.y(), track.maxX() - thumb.midX(), trackH);
    if (minTrack_)
        c.drawImage(*minTrack_, left);
    else {
        c.setFillColor(Color::rgb(0x2f7fe8));
        c.beginPath();
        c.addRoundedRect(left, trackH / 2);
        c.fillPath();
    }
    if (maxTrack_)
        c.drawImage(*maxTrack_, right);
    else {
        c.setFillColor(Color::gray(0.85f));
        c.beginPath();
        c.addRoundedRect(right, trackH / 2);
        c.fillPath();
    }
    if (auto image = thumbImageForState(state()))
        c.drawImage(*image, thumb);
    else {
        c.setFillColor(isHighlighted() ? Color::gray(0.85f) : Color::white());
        c.fillEllipseInRect(thumb.insetBy(0.5f, 0.5f));
        c.setStrokeColor(Color::gray(0.5f));
        c.strokeEllipseInRect(thumb.insetBy(0.5f, 0.5f));
    }
}

} // namespace ui
