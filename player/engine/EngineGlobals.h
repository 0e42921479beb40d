#pragma once
// Engine state shared across its modules and with the main thread's commands.

#include "player/engine/VideoState.h"

#include <atomic>
#include <mutex>

// The running playback, or null between playbacks. Read under player_lock by the commands.
extern std::atomic<VideoState*> current_video_state;
// The playback lock: the main thread's commands take it for as long as they use the record;
// the engine takes it around the refresh's timing steps, packet routing and teardown. Never
// held while waiting for the main thread.
std::recursive_mutex& player_lock();

// The engine settings (fixed defaults; the skip settings follow speed priority per start; the
// tests change the time limits).
struct EngineSettings {
    int skip_frame = 0, skip_idct = 0, skip_loop = 0;
    int workaround_bugs = 1;
    int error_concealment = 3;
    int framedrop = 1;
    int lowres = 0;
    int rdftspeed_ms = 20;
    // A network input that has played no picture or sound within this many microseconds of its
    // start ends the playback.
    int64_t network_open_limit_us = 15'000'000;
    // The sound waits this long at most for the picture of the start or of a seek to be seen.
    int64_t picture_wait_limit_us = 3'000'000;
};
extern EngineSettings engine_settings;

// The engine's clock in seconds and microseconds: the system's monotonic time, unless a test
// drives it.
double now_seconds();
int64_t now_micros();
// A clock in microseconds that replaces the system's for every playback (null: the system's).
void set_engine_clock(int64_t (*clock)());
