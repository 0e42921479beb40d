/*
 * Counts touches that end near where they began and reports success when enough have come in time.
 * Each press stops the pause timer, and each release either finishes the gesture or starts the
 * timer again; moving too far or waiting too long makes it fail.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/foundation/Timer.h"

#include <cmath>

namespace ui {

TapGestureRecognizer::~TapGestureRecognizer()
{
    // The timer's callback uses this object, so it must be stopped before the object goes.
    if (wait_)
        wait_->invalidate();
}

void TapGestureRecognizer::reset()
{
    taps_ = 0;
    if (wait_)
        wait_->invalidate();
    wait_.reset();
}

void TapGestureRecognizer::startWaiting()
{
    if (wait_)
        wait_->invalidate();
    // No next tap in time: the gesture was not this one.
    wait_ = foundation::Timer::scheduledTimer(kMaximumTapInterval, false, [this](foundation::Timer&) {
        wait_.reset();
        // A gesture already decided is left alone.
        if (state() == GestureRecognizerState::possible)
            setState(GestureRecognizerState::failed);
    });
}

void TapGestureRecognizer::touchesBegan(const Touches& touches, const Event&)
{
    if (wait_)
        wait_->invalidate();
    wait_.reset();
    Point p = touches.front()->locationInView(nullptr);
    // Successive taps may lie up to 4 * 10 = 40 points apart, measured from the previous tap
    // because start_ moves with each one.
    if (taps_ > 0 && std::hypot(p.x - start_.x, p.y - start_.y) > 4 * kMaximumMovement) {
        setState(GestureRecognizerState::failed);
        return;
    }
    start_ = p;
}

void TapGestureRecognizer::touchesMoved(const Touches& touches, const Event&)
{
    Point p = touches.front()->locationInView(nullptr);
    if (std::hypot(p.x - start_.x, p.y - start_.y) > kMaximumMovement)
        setState(GestureRecognizerState::failed);
}

void TapGestureRecognizer::touchesEnded(const Touches&, const Event&)
{
    ++taps_;
    // For a double tap, the first release makes taps_ 1 and waits; the second makes it 2 and ends.
    if (taps_ >= tapsRequired_)
        setState(GestureRecognizerState::ended);
    else
        startWaiting();
}

} // namespace ui
