/*
 * Calls a function once a time limit passes on a clock that can also be stopped by hand. Putting
 * the limit off usually just changes the due time: the waiting timer wakes at its old time, finds
 * the limit moved and waits for the rest.
 */
#include "network/UI/ClockDeadline.h"

#include "platform/foundation/Clock.h"

#include <algorithm>

namespace {

double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

} // namespace

ClockDeadline::ClockDeadline(const boost::asio::any_io_executor& executor)
    : timer_(executor)
    , self_(std::make_shared<ClockDeadline*>(this))
{
}

ClockDeadline::~ClockDeadline()
{
    // Makes the weak pointer in a handler already queued come up empty; cancel() cannot call such
    // a handler back.
    self_.reset();
    timer_.cancel();
}

void ClockDeadline::start(std::chrono::milliseconds timeout, Expired expired)
{
    timeout_ = timeout;
    expired_ = std::move(expired);
    moveOn();
}

void ClockDeadline::moveOn()
{
    if (!expired_)
        return;
    // With a 60 s limit moved on at 50 s, the due time is 110; the timer wakes at 60 and waits 50
    // more.
    dueAt_ = foundation::clockNow() + seconds(timeout_);
    // A timer that looks no later than the new time is left to find it moved.
    if (armed_ && checkAt_ <= dueAt_)
        return;
    arm();
}

void ClockDeadline::stop()
{
    expired_ = nullptr;
    armed_ = false;
    timer_.cancel();
}

void ClockDeadline::arm()
{
    const double now = foundation::clockNow();
    double wait = std::max(0.0, dueAt_ - now);
    if (foundation::isClockManual())
        wait = std::min(wait, seconds(kStoppedClockPoll));
    checkAt_ = now + wait;
    armed_ = true;
    // Setting a new expiry cancels the earlier wait, whose handler then returns on
    // operation_aborted.
    timer_.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait)));
    timer_.async_wait([weak = std::weak_ptr<ClockDeadline*>(self_)](const boost::system::error_code& error) {
        auto self = weak.lock();
        if (!self || error == boost::asio::error::operation_aborted)
            return;
        ClockDeadline& deadline = **self;
        deadline.armed_ = false;
        if (!deadline.expired_)
            return;
        if (foundation::clockNow() < deadline.dueAt_) {
            deadline.arm();
            return;
        }
        // The call may end the owner, and this deadline with it.
        Expired expired = std::move(deadline.expired_);
        // A moved-from function has no certain state; clearing it makes isRunning() false during
        // the call.
        deadline.expired_ = nullptr;
        expired();
    });
}
