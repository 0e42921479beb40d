/*
 * Turns the touches a view receives into control events and runs the actions registered for them.
 * Each touch handler first updates the inside, highlight and tracking flags and only then sends
 * its events, so an action sees the new state. The setters for enabled, selected and highlighted
 * return early when nothing changes and otherwise call stateDidChange, the hook through which
 * subclasses follow the state.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

Control::Control(Rect frame)
    : View(frame)
{
}

void Control::addTarget(const void* target, Action action, unsigned events)
{
    // Calling an empty std::function throws, and a registration without events could never match,
    // so neither is stored.
    if (action && events)
        registrations_.push_back({ target, std::move(action), events });
}

void Control::removeTarget(const void* target, unsigned events)
{
    // Only the given bits are cleared. A registration for touch down and touch up inside (1 | 64 =
    // 65) stays with 1 after 64 is removed, and is erased below once it reaches 0.
    for (auto& r : registrations_)
        if (!target || r.target == target)
            r.events &= ~events;
    std::erase_if(registrations_, [](const Registration& r) { return r.events == 0; });
}

unsigned Control::allControlEvents() const
{
    unsigned all = 0;
    for (auto& r : registrations_)
        all |= r.events;
    return all;
}

void Control::sendActionsForControlEvents(unsigned events, const Event* event)
{
    // Copies: an action may add or remove actions, or release the control's owner.
    auto registrations = registrations_;
    // An action runs once per call even if several of its bits match. One removed by an earlier
    // action in this loop still runs this time.
    for (auto& r : registrations)
        if (r.events & events)
            r.action(*this, event);
}

void Control::setEnabled(bool e)
{
    if (enabled_ == e)
        return;
    enabled_ = e;
    // The flags are cleared directly rather than through setHighlighted, so stateDidChange runs
    // once for the whole change.
    if (!e) {
        tracking_ = false;
        highlighted_ = false;
    }
    stateDidChange();
}

void Control::setSelected(bool s)
{
    if (selected_ == s)
        return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h)
{
    if (highlighted_ == h)
        return;
    highlighted_ = h;
    stateDidChange();
}

unsigned Control::state() const
{
    unsigned s = ControlStateNormal;
    if (highlighted_)
        s |= ControlStateHighlighted;
    if (!enabled_)
        s |= ControlStateDisabled;
    if (selected_)
        s |= ControlStateSelected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a)
{
    hAlign_ = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a)
{
    vAlign_ = a;
    setNeedsLayout();
}

bool Control::touchIsInside(const Touch& touch) const
{
    // A negative inset enlarges the rectangle: bounds of 100 by 40 at the origin accept x from -70
    // to 170 and y from -70 to 110.
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(touch.locationInView(this));
}

void Control::touchesBegan(const Touches& touches, const Event& event)
{
    if (!enabled_ || touches.empty())
        return;
    const Touch& t = *touches.front();
    touchInside_ = true;
    // A false result only stops the tracking hooks; the highlight and the control events carry on.
    tracking_ = beginTrackingWithTouch(t, &event);
    setHighlighted(true);
    unsigned events = ControlEventTouchDown;
    if (t.tapCount() > 1)
        events |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesMoved(const Touches& touches, const Event& event)
{
    if (!enabled_ || touches.empty())
        return;
    const Touch& t = *touches.front();
    bool inside = touchIsInside(t);
    // Read before it is overwritten, because enter and exit are sent only when the value flips.
    // Leaving sends outside and exit together, 8 | 32 = 40.
    bool wasInside = touchInside_;
    touchInside_ = inside;
    setHighlighted(inside);
    if (tracking_)
        tracking_ = continueTrackingWithTouch(t, &event);
    unsigned events = inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    if (inside != wasInside)
        events |= inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesEnded(const Touches& touches, const Event& event)
{
    if (!enabled_ || touches.empty())
        return;
    const Touch& t = *touches.front();
    touchInside_ = touchIsInside(t);
    setHighlighted(false);
    if (tracking_)
        endTrackingWithTouch(&t, &event);
    tracking_ = false;
    sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside, &event);
    // Cleared last, so that actions can still ask isTouchInside() how the touch ended.
    touchInside_ = false;
}

// Unlike the other handlers this has no enabled check, so a control disabled during a touch is
// still cleared and still reports the cancel.
void Control::touchesCancelled(const Touches&, const Event& event)
{
    setHighlighted(false);
    if (tracking_)
        cancelTrackingWithEvent(&event);
    tracking_ = false;
    touchInside_ = false;
    sendActionsForControlEvents(ControlEventTouchCancel, &event);
}

} // namespace ui
