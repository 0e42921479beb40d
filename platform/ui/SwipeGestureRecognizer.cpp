/*
 * Recognizes a quick straight stroke by comparing later touch positions with the first one. The
 * decision is made while the finger is still moving, as soon as it has gone far enough.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const Touches& touches, const Event&)
{
    start_ = touches.front()->locationInView(nullptr);
    startTime_ = touches.front()->timestamp();
}

void SwipeGestureRecognizer::touchesMoved(const Touches& touches, const Event&)
{
    const Touch& t = *touches.front();
    Point p = t.locationInView(nullptr);
    float dx = p.x - start_.x, dy = p.y - start_.y;
    // The time limit is checked first, so a slow stroke fails however far it went.
    if (t.timestamp() - startTime_ > kMaximumDuration) {
        setState(GestureRecognizerState::failed);
        return;
    }
    unsigned dir = 0;
    // The stroke must go mostly along one axis.
    if (std::fabs(dx) >= kMinimumDistance && std::fabs(dy) < std::fabs(dx) / 2)
        dir = dx > 0 ? SwipeGestureRecognizerDirectionRight : SwipeGestureRecognizerDirectionLeft;
    else if (std::fabs(dy) >= kMinimumDistance && std::fabs(dx) < std::fabs(dy) / 2)
        dir = dy > 0 ? SwipeGestureRecognizerDirectionDown : SwipeGestureRecognizerDirectionUp;
    if (!dir)
        return;
    // A clear stroke in a direction not allowed fails at once.
    setState((dir & direction_) ? GestureRecognizerState::ended : GestureRecognizerState::failed);
}

void SwipeGestureRecognizer::touchesEnded(const Touches&, const Event&)
{
    setState(GestureRecognizerState::failed);
}

} // namespace ui
