#pragma once
// A view that turns touches into actions: events (touch down, touch up inside, value changed,
// editing) go to the actions registered for them.

#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace ui {

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1 << 0,
    ControlEventTouchDownRepeat = 1 << 1,
    ControlEventTouchDragInside = 1 << 2,
    ControlEventTouchDragOutside = 1 << 3,
    ControlEventTouchDragEnter = 1 << 4,
    ControlEventTouchDragExit = 1 << 5,
    ControlEventTouchUpInside = 1 << 6,
    ControlEventTouchUpOutside = 1 << 7,
    ControlEventTouchCancel = 1 << 8,
    ControlEventValueChanged = 1 << 12,
    ControlEventEditingDidBegin = 1 << 16,
    ControlEventEditingChanged = 1 << 17,
    ControlEventEditingDidEnd = 1 << 18,
    ControlEventEditingDidEndOnExit = 1 << 19,
    ControlEventAllTouchEvents = 0x0FFF,
    ControlEventAllEditingEvents = 0xF0000,
    ControlEventAllEvents = 0xFFFFFFFF,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1 << 0,
    ControlStateDisabled = 1 << 1,
    ControlStateSelected = 1 << 2,
};

enum class ContentHorizontalAlignment { center, left, right, fill };
enum class ContentVerticalAlignment { center, top, bottom, fill };

class Control : public View {
public:
    // The sender and the event that caused the action (null for changes made from code).
    using Action = std::function<void(Control& sender, const Event* event)>;

    explicit Control(Rect frame = {});

    // `target` identifies the registration for removeTarget (may be null).
    void addTarget(const void* target, Action action, unsigned events);
    void addTarget(Action action, unsigned events) { addTarget(nullptr, std::move(action), events); }
    // Removes `target`'s actions for `events` (a null target: every action for them).
    void removeTarget(const void* target, unsigned events = ControlEventAllEvents);
    unsigned allControlEvents() const;
    void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // Tracking, for subclasses: return false from begin/continue to stop tracking.
    virtual bool beginTrackingWithTouch(const Touch&, const Event*) { return true; }
    virtual bool continueTrackingWithTouch(const Touch&, const Event*) { return true; }
    virtual void endTrackingWithTouch(const Touch*, const Event*) { }
    virtual void cancelTrackingWithEvent(const Event*) { }

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

    // How far outside its bounds a touch still counts as inside, in points.
    static constexpr float kTouchSlop = 70;

protected:
    // Called whenever enabled, selected or highlighted changed.
    virtual void stateDidChange() { setNeedsDisplay(); }
    bool touchIsInside(const Touch& touch) const;

private:
    struct Registration {
        const void* target;
        Action action;
        unsigned events;
    };
    std::vector<Registration> registrations_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::center;
};

} // namespace ui
