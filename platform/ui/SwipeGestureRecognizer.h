#pragma once
// A quick stroke in one of the allowed directions.

#include "platform/ui/GestureRecognizer.h"

namespace ui {

enum SwipeGestureRecognizerDirection : unsigned {
    SwipeGestureRecognizerDirectionRight = 1 << 0,
    SwipeGestureRecognizerDirectionLeft = 1 << 1,
    SwipeGestureRecognizerDirectionUp = 1 << 2,
    SwipeGestureRecognizerDirectionDown = 1 << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    unsigned direction() const { return direction_; }
    void setDirection(unsigned d) { direction_ = d; }

    // How far the stroke must go, in points.
    static constexpr float kMinimumDistance = 50;
    // How long it may take, in seconds.
    static constexpr double kMaximumDuration = 0.8;

protected:
    void touchesBegan(const Touches&, const Event&) override;
    void touchesMoved(const Touches&, const Event&) override;
    void touchesEnded(const Touches&, const Event&) override;

private:
    unsigned direction_ = SwipeGestureRecognizerDirectionRight;
    Point start_;
    double startTime_ = 0;
};

} // namespace ui
