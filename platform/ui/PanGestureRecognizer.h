#pragma once
// A drag: begins once the touch has moved a little, changes as it moves, ends when it lifts.

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;

    // How far the touch moves before the pan begins, in points.
    static constexpr float kHysteresis = 10;

    // Since the pan began (or the last setTranslation), in `view`'s space.
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second, in the window's space.
    Point velocityInView(const View* view) const;

protected:
    void touchesBegan(const Touches&, const Event&) override;
    void touchesMoved(const Touches&, const Event&) override;
    void touchesEnded(const Touches&, const Event&) override;

private:
    Point start_;
    Point current_;
    Point velocity_;
    double lastTime_ = 0;
};

} // namespace ui
