/*
 * Serves the time either from the steady clock or from a hand-moved value, and wakes the main run
 * loop whenever that choice or value is set.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <chrono>

namespace foundation {

namespace {

double systemNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<bool> manual { false };
std::atomic<double> manualNow { 0 };

} // namespace

double clockNow()
{
    return manual ? manualNow.load() : systemNow();
}

void setClockManual(bool on)
{
    // Stopping an already stopped clock keeps its time. The value is stored before the flag, so a
    // reader that sees the flag finds it ready.
    if (on && !manual)
        manualNow = systemNow();
    manual = on;
    RunLoop::main().wake();
}

bool isClockManual()
{
    return manual;
}

void advanceClock(double seconds)
{
    manualNow = manualNow + seconds;
    RunLoop::main().wake();
}

} // namespace foundation
