/*
 * Paces the display: a loop queues EV_REFRESH through wake_refresh and sleeps, until abort_request
 * is set.
 */
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"

#include <chrono>

namespace {

constexpr auto VIDEO_REFRESH_PERIOD = std::chrono::milliseconds(5);

} // namespace

void wake_refresh(VideoState* is)
{
    // One refresh queued at a time.
    int expected = 0;
    if (is->refresh.compare_exchange_strong(expected, 1))
        push_event(is, EV_REFRESH);
}

void refresh_timer_thread(VideoState* is)
{
    while (!is->abort_request) {
        wake_refresh(is);
        // Worked out again on every pass, so a track or mode change alters the pace from the next
        // sleep.
        bool audio_only = is->audio_stream >= 0 && is->show_mode != 0;
        std::this_thread::sleep_for(
            audio_only ? std::chrono::milliseconds(engine_settings.rdftspeed_ms) : VIDEO_REFRESH_PERIOD);
    }
}
