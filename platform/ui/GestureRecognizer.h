#pragma once
// Recognises a gesture from the touches of its view and calls its actions. Touches reach the
// recognizers of the touched view and its ancestors before the view itself; a recognizer that
// recognises cancels the view's touches unless told not to.

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;

enum class GestureRecognizerState { possible = 0, began = 1, changed = 2, ended = 3, cancelled = 4, failed = 5 };
constexpr GestureRecognizerState GestureRecognizerStateRecognized = GestureRecognizerState::ended;

class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(Action action);
    void removeAllTargets() { actions_.clear(); }

    GestureRecognizerState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool v) { cancelsTouchesInView_ = v; }
    // Asked before a touch is given to the recognizer.
    std::function<bool(GestureRecognizer&, const Touch&)> shouldReceiveTouch;

    // This recognizer recognises only once `other` has failed.
    void requireGestureRecognizerToFail(GestureRecognizer* other);

    // Where the gesture is (the centroid of its touches), in `view`'s space (null: the window).
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return touching_ ? 1 : 0; }

    // Called by the window.
    void handleTouchesBegan(const Touches& touches, const Event& event);
    void handleTouchesMoved(const Touches& touches, const Event& event);
    void handleTouchesEnded(const Touches& touches, const Event& event);
    void handleTouchesCancelled(const Touches& touches, const Event& event);
    // A recognizer that has ended or failed waits for the touches to end before it starts again.
    bool isFinished() const;
    // Whether the recognizer began or recognised during the current touch.
    bool recognizedDuringTouch() const { return recognizedDuringTouch_; }
    void setView(View* view);

protected:
    virtual void touchesBegan(const Touches&, const Event&) { }
    virtual void touchesMoved(const Touches&, const Event&) { }
    virtual void touchesEnded(const Touches&, const Event&) { }
    virtual void touchesCancelled(const Touches&, const Event&);
    // Back to possible, for the next gesture.
    virtual void reset() { }
    void setState(GestureRecognizerState state);
    Point location_;

private:
    void fire();
    void dependencyFinished(GestureRecognizer* dependency);
    bool waitingForDependency() const;
    void resetIfFinished();

    std::vector<Action> actions_;
    GestureRecognizerState state_ = GestureRecognizerState::possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    bool touching_ = false;
    bool pendingRecognition_ = false;
    bool recognizedDuringTouch_ = false;
    std::vector<GestureRecognizer*> mustFail_;
    std::vector<GestureRecognizer*> dependents_;
};

} // namespace ui
