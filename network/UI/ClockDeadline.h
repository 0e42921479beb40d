#pragma once
// A time limit on the toolkit's clock for the FTP server's connections: a session without
// commands, a transfer that moves nothing, a data port nobody connects to. Moving it on is
// cheap (a transfer does so for every piece); the timer looks at it when it would have passed.
// Lives on the thread of its executor, like the connection that owns it.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>

class ClockDeadline {
public:
    using Expired = std::function<void()>;

    // How often a deadline is looked at while the toolkit's clock is stopped (by a test):
    // no timer hears of a clock moved by hand.
    static constexpr std::chrono::milliseconds kStoppedClockPoll { 20 };

    explicit ClockDeadline(const boost::asio::any_io_executor& executor);
    ~ClockDeadline();
    ClockDeadline(const ClockDeadline&) = delete;
    ClockDeadline& operator=(const ClockDeadline&) = delete;

    // Calls `expired` once `timeout` has passed without a further start(), moveOn() or stop().
    // `expired` may destroy the deadline's owner.
    void start(std::chrono::milliseconds timeout, Expired expired);
    // Starts the time of the last start() again from now.
    void moveOn();
    void stop();
    bool isRunning() const { return static_cast<bool>(expired_); }

private:
    void arm();

    boost::asio::steady_timer timer_;
    std::chrono::milliseconds timeout_ { 0 };
    Expired expired_;
    double dueAt_ = 0; // toolkit clock, seconds
    double checkAt_ = 0; // when the armed timer looks next
    bool armed_ = false;
    // Tells a timer's handler whether this deadline still exists.
    std::shared_ptr<ClockDeadline*> self_;
};
