/*
 * Holds the state shared by the engine's threads and the main thread's commands, gives them one
 * recursive lock and one replaceable clock, and stamps each event with its playback before
 * queueing it.
 */
#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerEngine.h"

#include <chrono>

std::atomic<VideoState*> current_video_state { nullptr };
std::atomic<int> player_audio_only { 0 };
std::atomic<int> player_video_width { 0 };
std::atomic<int> player_video_height { 0 };
std::atomic<int> player_muted { 0 };
std::atomic<float> player_volume { 0.5f };
std::atomic<int> player_speed_priority { 0 };
char media_info_audio[MEDIA_INFO_SIZE];
char media_info_video[MEDIA_INFO_SIZE];
EngineSettings engine_settings;

std::recursive_mutex& player_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {
std::atomic<int64_t (*)()> engine_clock { nullptr };
}

void set_engine_clock(int64_t (*clock)())
{
    engine_clock = clock;
}

int64_t now_micros()
{
    // Loaded once into a local, so a clock reset to null between the test and the call cannot be
    // called through.
    if (auto clock = engine_clock.load())
        return clock();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

double now_seconds()
{
    return now_micros() / 1000000.0;
}

void push_event(VideoState* is, uint32_t type, int code)
{
    EngineEvent event;
    event.type = type;
    event.code = code;
    event.data1 = is;
    is->events.push(event);
}
