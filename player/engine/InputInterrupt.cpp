/*
 * Lets a caller wait for blocking work without being tied to it. run_abandonable() gives the job
 * to a detached thread and looks at the interrupt between short waits. Both sides share ownership
 * of the Job, so it lasts until the later of them is finished. Its mutex settles the race between
 * ending and giving up: either the caller is told the job ran, or the job's thread runs the
 * abandoned handler.
 */
#include "player/engine/InputInterrupt.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

bool input_interrupted(const AVIOInterruptCB* interrupt)
{
    return interrupt && interrupt->callback && interrupt->callback(interrupt->opaque) != 0;
}

namespace {

// One job, shared by the waiter and the job's thread. mutex guards done and given_up.
struct Job {
    std::function<void()> run;
    std::function<void()> abandoned;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool given_up = false;
};

} // namespace

void run_detached(std::function<void()> job)
{
    try {
        std::thread(std::move(job)).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the job runs here instead.
        job();
    }
}

bool run_abandonable(std::function<void()> job, const AVIOInterruptCB* interrupt, std::function<void()> abandoned)
{
    if (!interrupt || !interrupt->callback) {
        job();
        return true;
    }
    auto shared = std::make_shared<Job>();
    shared->run = std::move(job);
    shared->abandoned = std::move(abandoned);
    run_detached([shared] {
        shared->run();
        std::lock_guard lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
        if (shared->given_up && shared->abandoned)
            shared->abandoned();
    });
    std::unique_lock lock(shared->mutex);
    while (!shared->ended.wait_for(
        lock, std::chrono::milliseconds(INPUT_INTERRUPT_POLL_MS), [&] { return shared->done; })) {
        // The callback is asked without the mutex, so a slow one does not hold up the job's end.
        // The job may finish meanwhile, which is why done is tested again before giving up.
        lock.unlock();
        bool stop = input_interrupted(interrupt);
        lock.lock();
        if (stop && !shared->done) {
            shared->given_up = true;
            return false;
        }
    }
    return true;
}
