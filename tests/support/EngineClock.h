#pragma once
// The media engine on a clock the test moves: stopped at one second while the object lives,
// moved on only by `advance`. Header-only, so only binaries that link the engine use it.

#include "player/engine/EngineGlobals.h"

#include <atomic>
#include <cstdint>

namespace testsupport {

class EngineClock {
public:
    EngineClock()
    {
        micros() = kStartMicros;
        set_engine_clock(read);
    }
    ~EngineClock() { set_engine_clock(nullptr); }
    EngineClock(const EngineClock&) = delete;
    EngineClock& operator=(const EngineClock&) = delete;

    void advance(int64_t us) { micros() += us; }
    int64_t now() const { return micros(); }

private:
    static constexpr int64_t kStartMicros = 1'000'000;
    static std::atomic<int64_t>& micros()
    {
        static std::atomic<int64_t> value { kStartMicros };
        return value;
    }
    static int64_t read() { return micros().load(); }
};

} // namespace testsupport
