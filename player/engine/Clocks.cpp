#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"

#include <cerrno>

double audio_clock(VideoState* is)
{
    // Paused, or waiting for the picture of the start or of a seek, the sound stands still.
    if (is->paused || is->awaiting_picture)
        return is->audio_current_pts;
    return is->audio_current_pts_drift + now_seconds();
}

double video_clock(VideoState* is)
{
    // Before the first picture and until the picture of a seek is seen, the pictures' clock stands
    // where it was: a silent clip's position would otherwise run on from nothing and end the playback.
    if (is->paused || is->awaiting_picture || !is->output_started)
        return is->video_current_pts;
    return is->video_current_pts_drift + now_seconds();
}

double master_clock(VideoState* is)
{
    return is->audio_stream >= 0 ? audio_clock(is) : video_clock(is);
}

void pause_toggle(VideoState* is)
{
    if (is->paused) {
        // Resuming moves the frame timer by the paused span so video does not catch up.
        is->frame_timer = is->frame_timer + now_seconds() + is->video_current_pts_drift - is->video_current_pts;
        if (is->read_pause_return != AVERROR(ENOSYS))
            is->video_current_pts = is->video_current_pts_drift + now_seconds();
        is->video_current_pts_drift = is->video_current_pts - now_seconds();
        // The sound goes on from where it stood (a seek while paused may have moved it).
        is->audio_current_pts_drift = is->audio_current_pts - now_seconds();
    }
    is->paused = !is->paused;
}
