#pragma once
// One or more taps at about one place.

#include "platform/ui/GestureRecognizer.h"

#include <memory>

namespace foundation {
class Timer;
}

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = n < 1 ? 1 : n; }
    int numberOfTouchesRequired() const { return 1; }
    void setNumberOfTouchesRequired(int) { }

    // The longest pause between two taps of one gesture, in seconds.
    static constexpr double kMaximumTapInterval = 0.35;
    // How far a touch may move and still be a tap, in points.
    static constexpr float kMaximumMovement = 10;

protected:
    void touchesBegan(const Touches&, const Event&) override;
    void touchesMoved(const Touches&, const Event&) override;
    void touchesEnded(const Touches&, const Event&) override;
    void reset() override;

private:
    void startWaiting();
    int tapsRequired_ = 1;
    int taps_ = 0;
    Point start_;
    std::shared_ptr<foundation::Timer> wait_;
};

} // namespace ui
