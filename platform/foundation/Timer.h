#pragma once
// Main-loop timers (one-shot and repeating) and delayed performs that can be cancelled.

#include <functional>
#include <memory>

namespace foundation {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    // Schedules a timer on the main run loop; it fires on the main thread after `interval`
    // seconds, then every `interval` seconds when `repeats`. The loop keeps the timer alive
    // until it is invalidated (or, for a one-shot timer, has fired).
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, std::function<void(Timer&)> fire);

    void invalidate();
    bool isValid() const;
    double timeInterval() const { return interval_; }
    // Fires now (on the main thread); a one-shot timer is then invalid.
    void fire();

    Timer(double interval, bool repeats, std::function<void(Timer&)> fire);
    ~Timer();

private:
    friend class RunLoop;
    double interval_;
    bool repeats_;
    std::function<void(Timer&)> fire_;
    bool valid_ = true;
    double fireAt_ = 0;
};

// performSelector:withObject:afterDelay: and cancelPreviousPerformRequestsWithTarget:.
// `target` identifies who asked; `key` distinguishes several kinds of request of one target
// (the selector's name).
void performAfterDelay(const void* target, const char* key, double delay, std::function<void()> action);
void cancelPreviousPerformRequests(const void* target, const char* key = nullptr);

} // namespace foundation
