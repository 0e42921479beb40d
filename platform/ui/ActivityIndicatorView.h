/*
 * Declares a view whose running state is simply whether it holds a timer: starting creates one,
 * its ticks advance the phase and ask for a redraw, and stopping drops it.
 */
#pragma once
// A spinning wheel of spokes; hidden while stopped unless told otherwise.

#include "platform/ui/View.h"

#include <memory>

namespace foundation {
class Timer;
}

namespace ui {

enum class ActivityIndicatorViewStyle { whiteLarge, white, gray };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::white);
    ~ActivityIndicatorView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle s);
    Color color() const;
    // The spoke drawn brightest (advances while animating).
    int phase() const { return phase_; }

    void drawRect(gfx::Context& context, Rect rect) override;

    // Both the modulus of the phase and the divisor of the circle, so spokes stand 30 degrees
    // apart.
    static constexpr int kSpokes = 12;

private:
    ActivityIndicatorViewStyle style_;
    bool hidesWhenStopped_ = true;
    int phase_ = 0;
    // Non-null exactly while animating, so it must be reset as well as invalidated on stopping.
    std::shared_ptr<foundation::Timer> timer_;
};

} // namespace ui
