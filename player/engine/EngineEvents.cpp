/*
 * A first-in, first-out queue under one mutex: push copies an event in and wakes a waiter.
 */
#include "player/engine/EngineEvents.h"

void EngineEventQueue::push(const EngineEvent& event)
{
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    cond_.notify_one();
}

EngineEvent EngineEventQueue::wait()
{
    std::unique_lock lock(mutex_);
    // The predicate also catches an event pushed before the wait began.
    cond_.wait(lock, [this] { return !events_.empty(); });
    EngineEvent event = events_.front();
    events_.pop_front();
    return event;
}

size_t EngineEventQueue::pending()
{
    std::lock_guard lock(mutex_);
    return events_.size();
}
