#pragma once
// The engine thread's private event queue: one per playback, fed by the commands and the
// engine's own threads. It never touches the window system's events.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

enum EngineEventType : uint32_t {
    EV_QUIT_LIBRARY = 0x100,
    EV_ALLOC_PICTURE = 0x8000,
    EV_REFRESH = 0x8001,
    EV_QUIT = 0x8002,
    EV_SEEK_PERCENT = 0x8003,
    EV_SEEK_BACK_10 = 0x8004,
    EV_SEEK_FWD_10 = 0x8005,
    EV_SEEK_BACK_60 = 0x8006,
    EV_SEEK_FWD_60 = 0x8007,
    EV_SEEK_BY = 0x801E,
    // The engine's own: an exact seek to `code` milliseconds (a track switch goes on from there).
    EV_SEEK_TO = 0x8020,
};

struct EngineEvent {
    uint32_t type = 0;
    int code = 0;
    void* data1 = nullptr;
};

class EngineEventQueue {
public:
    void push(const EngineEvent& event);
    // Blocks until an event arrives.
    EngineEvent wait();
    size_t pending();

private:
    std::mutex mutex_; // guards events_
    std::condition_variable cond_;
    std::deque<EngineEvent> events_;
};
