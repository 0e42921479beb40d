/*
 * Follows the first touch of a drag in window coordinates and turns it into gesture states, a
 * translation and a velocity. Moves update the position and velocity straight away, but the state
 * stays possible until the touch is kHysteresis away from its start. Conversion to a view's space
 * happens only when a caller asks.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/ui/View.h"

#include <cmath>

namespace ui {

namespace {
// A vector in the window's space seen from `view`'s space.
Point vectorInView(Point v, const View* view)
{
    if (!view)
        return v;
    // A vector has no position, so the converted origin is subtracted to cancel the view's offset.
    // For an unscaled view at (100, 50), (30, 0) becomes (-70, -50) less (-100, -50), which is
    // (30, 0) again.
    Point a = view->convertPointFromView({ 0, 0 }, nullptr);
    Point b = view->convertPointFromView(v, nullptr);
    return { b.x - a.x, b.y - a.y };
}
} // namespace

void PanGestureRecognizer::touchesBegan(const Touches& touches, const Event&)
{
    start_ = current_ = touches.front()->locationInView(nullptr);
    velocity_ = {};
    lastTime_ = touches.front()->timestamp();
}

void PanGestureRecognizer::touchesMoved(const Touches& touches, const Event&)
{
    const Touch& t = *touches.front();
    Point p = t.locationInView(nullptr);
    double dt = t.timestamp() - lastTime_;
    // Two moves with the same timestamp keep the previous velocity instead of dividing by zero.
    if (dt > 0)
        velocity_ = { float((p.x - current_.x) / dt), float((p.y - current_.y) / dt) };
    lastTime_ = t.timestamp();
    current_ = p;
    if (state() == GestureRecognizerState::possible) {
        if (std::hypot(p.x - start_.x, p.y - start_.y) < kHysteresis)
            return;
        setState(GestureRecognizerState::began);
    } else {
        setState(GestureRecognizerState::changed);
    }
}

void PanGestureRecognizer::touchesEnded(const Touches&, const Event&)
{
    if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed)
        setState(GestureRecognizerState::ended);
    else
        setState(GestureRecognizerState::failed);
}

Point PanGestureRecognizer::translationInView(const View* view) const
{
    return vectorInView({ current_.x - start_.x, current_.y - start_.y }, view);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view)
{
    Point inWindow = translation;
    if (view) {
        Point a = view->convertPointToView({ 0, 0 }, nullptr);
        Point b = view->convertPointToView(translation, nullptr);
        inWindow = { b.x - a.x, b.y - a.y };
    }
    // Translation is current_ less start_, so shifting start_ makes translationInView return the
    // requested value; a zero translation puts start_ at current_.
    start_ = { current_.x - inWindow.x, current_.y - inWindow.y };
}

Point PanGestureRecognizer::velocityInView(const View* view) const
{
    return vectorInView(velocity_, view);
}

} // namespace ui
