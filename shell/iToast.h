#pragma once
// The swipe hint: a dark overlay over the whole window with the swipe picture, shown for a few
// seconds, then faded out and later taken away. While faded it takes no touches.
// Its pending timers keep it alive.

#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class iToastSettings;

class iToast : public std::enable_shared_from_this<iToast> {
public:
    static constexpr int kOverlayTag = 6984678;
    static constexpr double kShownSeconds = 5;
    static constexpr double kRemovalDelaySeconds = 500;
    static constexpr float kOverlayAlpha = 0.8f;
    static constexpr double kFadeDuration = 0.2;

    // initWithText:. Make it with std::make_shared: its timers hold it until the overlay is gone.
    explicit iToast(std::string text);

    const std::string& text() const { return text_; }
    iToastSettings* settings() const { return settings_; }
    // The overlay while it exists.
    const std::shared_ptr<ui::View>& view() const { return view_; }

    // Shows the overlay in the first window (the type is not used).
    void show(int type);
    void hideToast();
    void removeToast();

    // The pending timers (null when none), for whoever needs to cut the wait short.
    std::shared_ptr<foundation::Timer> hideTimer() const { return hideTimer_.lock(); }
    std::shared_ptr<foundation::Timer> removeTimer() const { return removeTimer_.lock(); }

private:
    std::string text_;
    iToastSettings* settings_ = nullptr;
    std::shared_ptr<ui::View> view_;
    // The run loop holds the timers and each timer holds the hint, until it fires.
    std::weak_ptr<foundation::Timer> hideTimer_;
    std::weak_ptr<foundation::Timer> removeTimer_;
};
