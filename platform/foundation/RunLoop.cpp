#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

namespace {

// Timers keep the toolkit's time; waits for a condition keep the system's, so a test that stops
// the toolkit's clock still has its waits end.
double now()
{
    return clockNow();
}

double realNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Waits between bursts of work when no event source is installed.
constexpr double kMaxIdleWait = 1.0;
// How often a runUntil predicate is looked at when nothing wakes the loop.
constexpr double kPredicatePoll = 0.005;

std::thread::id mainThreadId;

} // namespace

struct RunLoop::Impl {
    std::mutex mutex; // guards queue, timers, woken and source
    std::condition_variable condition;
    std::deque<std::function<void()>> queue;
    std::vector<std::shared_ptr<Timer>> timers;
    bool woken = false;
    RunLoopSource* source = nullptr;
    std::atomic<bool> stopRequested { false };

    void addTimer(std::shared_ptr<Timer> timer)
    {
        std::lock_guard lock(mutex);
        timers.push_back(std::move(timer));
    }

    // Seconds until the next valid timer is due, or `limit`.
    double nextTimerWait(double limit)
    {
        std::lock_guard lock(mutex);
        double t = now();
        double wait = limit;
        for (auto& timer : timers)
            if (timer->isValid())
                wait = std::min(wait, std::max(0.0, timer->fireAt_ - t));
        return wait;
    }

    void fireDueTimers()
    {
        std::vector<std::shared_ptr<Timer>> due;
        {
            std::lock_guard lock(mutex);
            double t = now();
            std::erase_if(timers, [](const auto& timer) { return !timer->isValid(); });
            for (auto& timer : timers)
                if (timer->fireAt_ <= t)
                    due.push_back(timer);
            std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->fireAt_ < b->fireAt_; });
        }
        for (auto& timer : due)
            if (timer->isValid())
                timer->fire();
    }

    // Runs the tasks queued on entry, taking one at a time: a task that waits in a nested loop
    // (a stop that serves the queue until a worker ends) leaves the tasks after it to that
    // loop, so a worker waiting on one of them is served.
    bool runQueued()
    {
        size_t pending;
        {
            std::lock_guard lock(mutex);
            pending = queue.size();
            woken = false;
        }
        bool worked = false;
        for (; pending > 0; --pending) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex);
                if (queue.empty())
                    break;
                task = std::move(queue.front());
                queue.pop_front();
            }
            task();
            worked = true;
        }
        return worked;
    }
};

RunLoop::RunLoop()
    : impl_(std::make_unique<Impl>())
{
}

RunLoop& RunLoop::main()
{
    static RunLoop* loop = [] {
        mainThreadId = std::this_thread::get_id();
        return new RunLoop();
    }();
    return *loop;
}

bool RunLoop::isMainThread()
{
    main();
    return std::this_thread::get_id() == mainThreadId;
}

void RunLoop::post(std::function<void()> task)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queue.push_back(std::move(task));
    }
    wake();
}

void RunLoop::postSync(const std::function<void()>& task)
{
    if (isMainThread()) {
        task();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
    };
    auto state = std::make_shared<Done>();
    post([state, &task] {
        task();
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->condition.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->condition.wait(lock, [&] { return state->done; });
}

void RunLoop::wake()
{
    RunLoopSource* source;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->woken = true;
        source = impl_->source;
    }
    impl_->condition.notify_all();
    if (source)
        source->wake();
}

void RunLoop::setSource(RunLoopSource* source)
{
    std::lock_guard lock(impl_->mutex);
    impl_->source = source;
}

void RunLoop::runOnce(double maxWaitSeconds)
{
    bool worked = impl_->runQueued();
    impl_->fireDueTimers();
    RunLoopSource* source;
    if (worked) {
        // Window events are served even while the queue stays busy (a playing movie posts
        // every frame), so input never starves.
        {
            std::lock_guard lock(impl_->mutex);
            source = impl_->source;
        }
        if (source)
            source->waitAndDispatch(0);
        return;
    }
    double wait = impl_->nextTimerWait(maxWaitSeconds);
    {
        std::unique_lock lock(impl_->mutex);
        source = impl_->source;
        if (!source && wait > 0 && impl_->queue.empty() && !impl_->woken)
            impl_->condition.wait_for(
                lock, std::chrono::duration<double>(wait), [&] { return !impl_->queue.empty() || impl_->woken; });
    }
    if (source)
        source->waitAndDispatch(wait);
    impl_->runQueued();
    impl_->fireDueTimers();
}

void RunLoop::runPostedTasks()
{
    impl_->runQueued();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    double deadline = realNow() + timeoutSeconds;
    while (!done()) {
        double remaining = deadline - realNow();
        if (remaining <= 0)
            return done();
        runOnce(std::min(remaining, kPredicatePoll));
    }
    return true;
}

void RunLoop::run()
{
    impl_->stopRequested = false;
    while (!impl_->stopRequested)
        runOnce(kMaxIdleWait);
}

void RunLoop::stop()
{
    impl_->stopRequested = true;
    wake();
}

// Timers live here so that the loop's list and a timer's schedule stay private to the two.

Timer::Timer(double interval, bool repeats, std::function<void(Timer&)> fire)
    : interval_(interval)
    , repeats_(repeats)
    , fire_(std::move(fire))
{
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, std::function<void(Timer&)> fire)
{
    auto timer = std::make_shared<Timer>(std::max(0.0, interval), repeats, std::move(fire));
    timer->fireAt_ = now() + timer->interval_;
    RunLoop::main().impl_->addTimer(timer);
    RunLoop::main().wake();
    return timer;
}

void Timer::invalidate()
{
    valid_ = false;
}

bool Timer::isValid() const
{
    return valid_;
}

void Timer::fire()
{
    if (!valid_)
        return;
    if (repeats_) {
        // A repeating timer that fell behind skips the missed firings instead of bursting.
        double t = now();
        fireAt_ += interval_;
        if (fireAt_ <= t)
            fireAt_ = t + std::max(interval_, kPredicatePoll);
    } else {
        valid_ = false;
    }
    auto keepAlive = shared_from_this();
    fire_(*this);
}

} // namespace foundation
