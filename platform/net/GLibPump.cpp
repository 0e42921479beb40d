/*
 * Splits one GLib loop step across two threads. On the main thread, turn() dispatches ready
 * sources, asks GLib which descriptors and timeout to wait for, and publishes them under the mutex
 * with a new generation. The watcher thread polls that set and posts the next turn(), so the cycle
 * repeats until the destructor sets stopping. An eventfd breaks the watcher out of poll when a
 * newer set is published or the pump ends.
 */
#include "platform/net/GLibPump.h"

#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace net {

namespace {

// Sources dispatched in one turn before the run loop gets its own work done.
constexpr int kMaxIterationsPerTurn = 64;

} // namespace

// Posted turns hold only a weak_ptr to this, so a turn still queued when the pump is gone does
// nothing.
struct GLibPump::State : std::enable_shared_from_this<GLibPump::State> {
    GMainContext* context = g_main_context_default();
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::thread watcher;

    std::mutex mutex; // guards fds, timeoutMs, generation, armed, stopping, turnPosted
    std::condition_variable condition;
    std::vector<GPollFD> fds;
    int timeoutMs = -1;
    unsigned long generation = 0;
    // True from publishing a set until the watcher posts a turn for it; in between the watcher
    // sleeps instead of polling descriptors the main thread has yet to serve.
    bool armed = false;
    bool stopping = false;
    bool turnPosted = false;

    void postTurn()
    {
        {
            std::lock_guard lock(mutex);
            if (turnPosted || stopping)
                return;
            turnPosted = true;
        }
        foundation::RunLoop::main().post([weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->turn();
        });
    }

    // Main thread: dispatches what is ready, then hands the watcher the descriptors to wait on.
    void turn()
    {
        {
            std::lock_guard lock(mutex);
            // Cleared before dispatching, so a kick() from inside a source callback queues another
            // turn.
            turnPosted = false;
            if (stopping)
                return;
        }
        for (int i = 0; i < kMaxIterationsPerTurn && g_main_context_iteration(context, FALSE); ++i) { }
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        std::vector<GPollFD> wanted(8);
        gint timeout = -1;
        gint count;
        // The query returns how many records it needs: with 11 descriptors the first pass gets 11
        // > 8, grows the vector and asks again.
        while (
            (count = g_main_context_query(context, priority, &timeout, wanted.data(), static_cast<gint>(wanted.size())))
            > static_cast<gint>(wanted.size()))
            wanted.resize(static_cast<std::size_t>(count));
        wanted.resize(static_cast<std::size_t>(count));
        {
            std::lock_guard lock(mutex);
            fds = std::move(wanted);
            timeoutMs = timeout;
            ++generation;
            armed = true;
        }
        condition.notify_all();
        // The condition cannot reach a watcher that is already inside poll on the older set.
        interruptPoll();
    }

    void interruptPoll()
    {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd, &one, sizeof one);
    }

    // Watcher thread: waits on the descriptors of the latest turn; a newer turn interrupts it.
    void watch()
    {
        unsigned long seen = 0;
        for (;;) {
            std::vector<pollfd> polled;
            int timeout;
            {
                std::unique_lock lock(mutex);
                condition.wait(lock, [&] { return stopping || (armed && generation != seen); });
                if (stopping)
                    return;
                seen = generation;
                for (const GPollFD& fd : fds)
                    polled.push_back({ fd.fd, static_cast<short>(fd.events), 0 });
                timeout = timeoutMs;
            }
            polled.push_back({ wakeFd, POLLIN, 0 });
            int ready = poll(polled.data(), polled.size(), timeout);
            std::uint64_t drained;
            [[maybe_unused]] auto got = read(wakeFd, &drained, sizeof drained);
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            const bool onlyInterrupted = ready == 1 && polled.back().revents != 0;
            if (onlyInterrupted && generation != seen)
                continue;
            if (onlyInterrupted) {
                // The wake-up may belong to the set just taken: turn 1 publishes generation 1 and
                // writes the eventfd, the watcher takes 1, and poll returns at once. With seen
                // back at 0 the wait passes again, now with the eventfd drained.
                seen = 0; // poll the same set again
                continue;
            }
            armed = false;
            if (!turnPosted) {
                turnPosted = true;
                foundation::RunLoop::main().post([weak = weak_from_this()] {
                    if (auto self = weak.lock())
                        self->turn();
                });
            }
        }
    }
};

GLibPump::GLibPump()
    : state_(std::make_shared<State>())
{
    g_main_context_acquire(state_->context);
    state_->watcher = std::thread([state = state_.get()] { state->watch(); });
    state_->postTurn();
}

GLibPump::~GLibPump()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->condition.notify_all();
    state_->interruptPoll();
    // The watcher uses a bare State pointer and wakeFd, so it must end before either goes away.
    state_->watcher.join();
    close(state_->wakeFd);
    g_main_context_release(state_->context);
}

void GLibPump::kick()
{
    state_->postTurn();
}

} // namespace net
