#pragma once
// A touch (the mouse pointer while a button is down) and the event that carries it.

#include "platform/ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

class Touch {
public:
    // Where the touch is, in `view`'s bounds space (null: the window's space).
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    // Quick taps at one place count up: 2 for the second tap of a double tap.
    int tapCount() const { return tapCount_; }
    TouchPhase phase() const { return phase_; }
    // The view the touch began in.
    View* view() const { return view_; }
    Window* window() const { return window_; }
    double timestamp() const { return timestamp_; }

    // Set by the window as the pointer moves.
    Window* window_ = nullptr;
    View* view_ = nullptr;
    Point location_;
    Point previous_;
    int tapCount_ = 1;
    TouchPhase phase_ = TouchPhase::began;
    double timestamp_ = 0;
};

using Touches = std::vector<Touch*>;

class Event {
public:
    const Touches& allTouches() const { return touches_; }
    Touches touchesForView(const View* view) const;
    double timestamp() const { return timestamp_; }

    Touches touches_;
    double timestamp_ = 0;
};

} // namespace ui
