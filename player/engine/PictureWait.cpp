// The sound waits for the first picture of a playback and for the first after each seek: until
// that picture is seen the audio plays silence with its clock held at the picture's time, and a
// paused playback still decodes it. Then sound and pictures start together from there.

#include "player/engine/EngineBridge.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"

#include <cstdio>

void await_picture(VideoState* is, const AVStream* video)
{
    // A cover picture comes once and is never waited for.
    if (!video || (video->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return;
    is->awaiting_since_us = now_micros();
    is->awaiting_picture = 1;
    is->screen_wait = 0;
}

void end_picture_wait(VideoState* is, int serial, double pts, int64_t pos, double seen_at)
{
    // A seek served or asked for since that picture waits for a picture of its own.
    if (!is->awaiting_picture || is->seek_serial != serial || is->seeks_queued > 0 || is->seek_req)
        return;
    is->screen_wait = 0;
    std::lock_guard clock(is->audio_clock_mutex);
    if (pts != NOPTS_DOUBLE) {
        is->audio_current_pts = pts;
        // The pictures' pace counts from when the picture was seen.
        is->frame_timer = seen_at;
        is->video_current_pts = pts;
        is->video_current_pos = pos;
    }
    // Without a picture the clocks go on from where they stood.
    is->video_current_pts_drift = is->video_current_pts - seen_at;
    is->audio_current_pts_drift = is->audio_current_pts - seen_at;
    is->awaiting_picture = 0;
}

bool picture_wait_holds(VideoState* is, int serial)
{
    if (!is->awaiting_picture)
        return false;
    // A video stream that gives no picture, or a display that never tells it showed it, does not
    // keep the sound waiting.
    const int64_t limit = engine_settings.picture_wait_limit_us;
    if (now_micros() - is->awaiting_since_us > limit) {
        end_picture_wait(is, serial, is->screen_wait ? is->screen_pts : NOPTS_DOUBLE, is->screen_pos, now_seconds());
        if (!is->awaiting_picture)
            fprintf(stderr, "video: no picture seen %d s after the start or the seek; the sound goes on\n",
                int(limit / 1000000));
        return false;
    }
    if (!is->screen_wait)
        return false;
    if (is->screen_serial != serial) {
        // A seek came meanwhile: its own picture is awaited.
        is->screen_wait = 0;
        return false;
    }
    if (pictures_on_screen() == is->screen_seen_before)
        return true;
    end_picture_wait(is, serial, is->screen_pts, is->screen_pos, now_seconds());
    return false;
}

void awaited_picture_drawn(
    VideoState* is, int serial, double pts, int64_t pos, double drawn_at, bool shown_later, unsigned seen_before)
{
    if (!shown_later) {
        end_picture_wait(is, serial, pts, pos, drawn_at);
        return;
    }
    is->screen_wait = 1;
    is->screen_serial = serial;
    is->screen_seen_before = seen_before;
    is->screen_pts = pts;
    is->screen_pos = pos;
}
