/*
 * Runs actions once after a delay and keeps a list of the waiting ones, so that they can be
 * cancelled by target and key.
 */
#include "platform/foundation/Timer.h"

#include <cstring>
#include <vector>

namespace foundation {

namespace {

struct PendingPerform {
    const void* target;
    const char* key;
    std::shared_ptr<Timer> timer;
};

// Main thread only, like the loop's timers.
std::vector<PendingPerform>& pending()
{
    static std::vector<PendingPerform> list;
    return list;
}

bool sameKey(const char* a, const char* b)
{
    // Equal literals may have different addresses, so the text is compared when the pointers
    // differ.
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

} // namespace

void performAfterDelay(const void* target, const char* key, double delay, std::function<void()> action)
{
    auto timer = Timer::scheduledTimer(delay, false, [action = std::move(action)](Timer& fired) {
        // The entry goes before the action runs, so an action that schedules or cancels under the
        // same key does not meet its own finished request.
        std::erase_if(pending(), [&](const PendingPerform& p) { return p.timer.get() == &fired; });
        action();
    });
    pending().push_back({ target, key, timer });
}

void cancelPreviousPerformRequests(const void* target, const char* key)
{
    std::erase_if(pending(), [&](const PendingPerform& p) {
        // A null key cancels all requests of the target.
        if (p.target != target || (key && !sameKey(p.key, key)))
            return false;
        p.timer->invalidate();
        return true;
    });
}

} // namespace foundation
