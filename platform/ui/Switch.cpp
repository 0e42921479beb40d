/*
 * Draws a fixed-size on/off control and flips it when a touch is released inside. The state
 * changes before value-changed is sent, so handlers read the new state; setting it from code just
 * redraws.
 */
#include "platform/ui/Switch.h"

#include <algorithm>

namespace ui {

Switch::Switch(Rect frame)
    : Control(Rect(frame.origin, kSize))
{
    setBackgroundColor(Color::clear());
    setNeedsDisplay();
}

void Switch::setOn(bool on, bool)
{
    if (on_ == on)
        return;
    on_ = on;
    setNeedsDisplay();
}

void Switch::setOnTintColor(Color c)
{
    onTint_ = c;
    setNeedsDisplay();
}

void Switch::endTrackingWithTouch(const Touch* touch, const Event* event)
{
    // A tap or a release over the switch flips it.
    if (touch && touchIsInside(*touch)) {
        setOn(!on_, true);
        sendActionsForControlEvents(ControlEventValueChanged, event);
    }
}

void Switch::drawRect(gfx::Context& c, Rect)
{
    // The inset keeps the one-point outline inside the bounds. It leaves 93 by 26, so the knob is
    // 26 wide.
    Rect b = bounds().insetBy(0.5f, 0.5f);
    float r = b.height() / 2;
    c.setFillColor(on_ ? onTint_ : Color::gray(0.93f));
    c.beginPath();
    c.addRoundedRect(b, r);
    c.fillPath();
    c.setStrokeColor(Color::gray(0.6f));
    c.setLineWidth(1);
    c.beginPath();
    c.addRoundedRect(b, r);
    c.strokePath();
    gfx::TextStyle style { gfx::Font::boldSystemFont(15), gfx::TextAlignment::center };
    // The label takes the 67 points the knob leaves free: to its left when on, to its right when
    // off.
    Rect textBox = on_ ? Rect(b.x(), b.y() + 4, b.width() - b.height(), b.height())
                       : Rect(b.x() + b.height(), b.y() + 4, b.width() - b.height(), b.height());
    c.setFillColor(on_ ? Color::white() : Color::gray(0.45f));
    c.drawText(on_ ? "ON" : "OFF", textBox, style);
    Rect knob
        = on_ ? Rect(b.maxX() - b.height(), b.y(), b.height(), b.height()) : Rect(b.x(), b.y(), b.height(), b.height());
    c.setFillColor(isHighlighted() ? Color::gray(0.85f) : Color::white());
    c.fillEllipseInRect(knob);
    c.setStrokeColor(Color::gray(0.55f));
    c.strokeEllipseInRect(knob.insetBy(0.5f, 0.5f));
}

} // namespace ui
