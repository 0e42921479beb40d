#pragma once
// The main run loop: one queue of work for the main thread, timers, and an optional event
// source (the window's events) that the loop waits on between them.

#include <chrono>
#include <functional>
#include <memory>

namespace foundation {

// What the loop waits on when nothing is due: the window system plugs its event queue in
// here. `wait` returns early when `wake` is called from any thread.
class RunLoopSource {
public:
    virtual ~RunLoopSource() = default;
    // Waits up to `seconds` for events and dispatches those that arrived.
    virtual void waitAndDispatch(double seconds) = 0;
    virtual void wake() = 0;
};

class RunLoop {
public:
    // The loop of the main thread; the first call (from `main`) fixes which thread that is.
    static RunLoop& main();
    static bool isMainThread();

    // Queues `task` for the main thread; callable from any thread.
    void post(std::function<void()> task);
    // Runs `task` on the main thread and returns when it has run. On the main thread it runs
    // at once. Waiting for the main thread from a worker never deadlocks against a main
    // thread that waits for that worker through `runUntil`.
    void postSync(const std::function<void()>& task);

    // Serves the queue, the timers and the source until `done` holds or `timeoutSeconds`
    // pass; returns `done()`. Main thread only. Nested calls are allowed (a main-thread wait).
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Serves the loop until `stop` is called.
    void run();
    void stop();
    // Runs what is due now, waiting at most `maxWaitSeconds` for something to arrive.
    void runOnce(double maxWaitSeconds);
    // Runs the tasks posted so far and nothing else: no timers, no window events.
    void runPostedTasks();

    void setSource(RunLoopSource* source);
    // Makes a waiting loop look at its queue and timers again.
    void wake();

    struct Impl;

private:
    RunLoop();
    friend class Timer;
    std::unique_ptr<Impl> impl_;
};

} // namespace foundation
