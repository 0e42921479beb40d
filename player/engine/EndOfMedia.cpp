#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"

namespace {

// The test runs at most this often.
constexpr int64_t END_CHECK_INTERVAL_US = 30000;

// The device has played the last sound, not only taken the last packet.
bool audio_done(VideoState* is)
{
    return is->audio_stream < 0 || is->audio_played_out;
}

bool video_done(VideoState* is)
{
    if (is->video_stream < 0)
        return true;
    std::lock_guard lock(is->pictq_mutex);
    return is->videoq.size == 0 && is->pictq_size == 0 && is->video_drained;
}

} // namespace

// The playback ends once the input has given everything and the decoders have handed it on.
void end_of_media_check(VideoState* is)
{
    int64_t now = now_micros();
    if (is->last_end_check_us != 0 && now - is->last_end_check_us < END_CHECK_INTERVAL_US)
        return;
    is->last_end_check_us = now;
    if (!is->eof_seen && !is->input_failed)
        return;
    if (is->audio_stream < 0 && is->video_stream < 0)
        return;
    if (audio_done(is) && video_done(is)) {
        // An input that failed ends early, not at the media's end.
        is->played_to_end = is->input_failed ? 0 : 1;
        if (is->input_failed)
            is->failure = broken_input_failure(is);
        push_event(is, EV_QUIT);
    }
}
