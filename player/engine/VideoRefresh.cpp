#include "player/engine/CoreSubtitleTiming.h"
#include "player/engine/EngineBridge.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"
#include "player/engine/StreamText.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Lines of one embedded subtitle event passed on, and the bytes of each.
constexpr int EMBEDDED_SUBTITLE_LINES = 4;
constexpr size_t EMBEDDED_LINE_SIZE = 512;

struct EmbeddedLines {
    int count = 0;
    char text[EMBEDDED_SUBTITLE_LINES][EMBEDDED_LINE_SIZE] {};
};

// What the movie view shows of the embedded subtitles (engine thread only).
std::string shown_embedded;

void set_video_clock(VideoState* is, double pts, int64_t pos)
{
    double now = now_seconds();
    is->video_current_pts = pts;
    is->video_current_pts_drift = pts - now;
    is->video_current_pos = pos;
}

// Drops subtitles that have ended or been overtaken; under the playback lock.
void expire_subtitles(VideoState* is)
{
    std::lock_guard lock(is->subpq_mutex);
    if (is->subtitle_stream_changed) {
        subpictures_purge_locked(is);
        is->subtitle_stream_changed = 0;
        return;
    }
    while (is->subpq_size > 0) {
        SubPicture* sp = &is->subpq[is->subpq_rindex];
        SubPicture* next = is->subpq_size > 1 ? &is->subpq[(is->subpq_rindex + 1) % SUBPICTURE_QUEUE_SIZE] : nullptr;
        double now = is->video_current_pts;
        bool ended = now > sp->pts + float(sp->sub.end_display_time) / 1000.0f;
        bool overtaken = next && now > next->pts + float(next->sub.start_display_time) / 1000.0f;
        if (!ended && !overtaken)
            break;
        subpicture_drop_oldest(is);
    }
}

// The embedded subtitle due with a picture at `pts` (null: none); under the playback lock and
// subpq_mutex.
const SubPicture* due_subtitle(VideoState* is, double pts)
{
    if (is->subtitle_stream < 0 || is->subtitle_stream_changed || is->subpq_size < 1)
        return nullptr;
    const SubPicture* sp = &is->subpq[is->subpq_rindex];
    if (pts < sp->pts + float(sp->sub.start_display_time) / 1000.0f)
        return nullptr;
    return sp;
}

// The picture subtitle to draw over a picture at `pts` (null: none); under the playback lock.
std::shared_ptr<const CoreSubtitleImage> due_subtitle_image(VideoState* is, double pts)
{
    if (!playback_subtitle_timing().subtitlesShown())
        return nullptr;
    std::lock_guard lock(is->subpq_mutex);
    const SubPicture* sp = due_subtitle(is, pts);
    return sp ? sp->image : nullptr;
}

// The lines of the current embedded subtitle for a picture at `pts`; under the playback lock.
void collect_lines(VideoState* is, double pts, EmbeddedLines* lines)
{
    std::lock_guard lock(is->subpq_mutex);
    const SubPicture* sp = due_subtitle(is, pts);
    if (!sp)
        return;
    for (unsigned i = 0; i < sp->sub.num_rects && lines->count < EMBEDDED_SUBTITLE_LINES; i++) {
        const AVSubtitleRect* rect = sp->sub.rects[i];
        char* out = lines->text[lines->count];
        if (rect->ass && subtitle_event_text(rect->ass, out, EMBEDDED_LINE_SIZE))
            lines->count++;
        else if (rect->text && *rect->text) {
            copy_bounded(out, EMBEDDED_LINE_SIZE, rect->text, strlen(rect->text));
            lines->count++;
        }
    }
}

// Passes changed lines to the movie view; waits for the main thread, so no lock is held.
void show_embedded(EmbeddedLines* lines)
{
    std::string key;
    for (int i = 0; i < lines->count; i++)
        key.append(lines->text[i]).push_back('\n');
    if (key == shown_embedded)
        return;
    shown_embedded = key;
    char* pointers[EMBEDDED_SUBTITLE_LINES];
    for (int i = 0; i < lines->count; i++)
        pointers[i] = lines->text[i];
    playback_subtitle_timing().subtitleLines(lines->count, lines->count ? pointers : nullptr);
}

} // namespace

void picture_consumed(VideoState* is)
{
    std::lock_guard lock(is->pictq_mutex);
    // The decoder gets its picture back.
    if (AVFrame* frame = is->pictq[is->pictq_rindex].frame)
        av_frame_unref(frame);
    is->pictq_rindex = 0;
    is->pictq_size -= 1;
    is->pictq_cond.notify_all();
}

bool video_refresh(VideoState* is)
{
    if (is->video_stream < 0)
        return false;
    std::unique_lock lock(player_lock());
    const int serial = is->seek_serial;
    // The picture that starts the sound stays until it is seen, and no picture from before a
    // seek asked for comes after it.
    if (picture_wait_holds(is, serial) || is->seeks_queued > 0 || is->seek_req)
        return true;
    VideoPicture* vp = nullptr;
    for (;;) {
        std::unique_lock pictq(is->pictq_mutex);
        if (is->pictq_size == 0) {
            if (is->frame_last_dropped_pts != NOPTS_DOUBLE && is->frame_last_dropped_pts > is->frame_last_pts) {
                set_video_clock(is, is->frame_last_dropped_pts, is->frame_last_dropped_pos);
                is->frame_last_dropped_pts = NOPTS_DOUBLE;
            }
            // The stream ended with no picture to wait for.
            if (is->video_drained)
                end_picture_wait(is, serial, NOPTS_DOUBLE, 0, now_seconds());
            return false;
        }
        vp = &is->pictq[is->pictq_rindex];
        // A picture decoded before the last seek is not shown.
        if (!vp->skip && vp->serial == serial)
            break;
        pictq.unlock();
        picture_consumed(is);
    }
    const bool awaited = is->awaiting_picture != 0;
    // Paused, the picture shown stays; only the one a seek asked for comes.
    if (is->paused && !awaited)
        return true;

    // The first picture after the start or a seek is due now, and the pace counts from it.
    if (is->frame_last_pts == NOPTS_DOUBLE || awaited)
        is->frame_timer = now_seconds();
    double last = vp->pts - is->frame_last_pts;
    double delay;
    if (last > 0 && last < AV_NOSYNC_THRESHOLD) {
        is->frame_last_duration = last;
        delay = last;
    } else {
        delay = is->frame_last_duration;
    }
    if (is->audio_stream >= 0 && !awaited)
        delay = synchronised_delay(delay, video_clock(is) - master_clock(is));
    if (awaited)
        delay = 0;
    double now = now_seconds();
    if (now < is->frame_timer + delay)
        return true;
    if (delay > 0)
        is->frame_timer = is->frame_timer + delay * std::max(1.0, std::floor((now - is->frame_timer) / delay));
    {
        std::lock_guard pictq(is->pictq_mutex);
        set_video_clock(is, vp->pts, vp->pos);
        is->frame_last_pts = vp->pts;
    }
    bool subtitles = is->subtitle_stream >= 0;
    if (subtitles)
        expire_subtitles(is);
    bool draw = !(is->audio_stream >= 0 && is->show_mode != 0) && (vp->buffer || vp->as_decoded);
    auto subtitle_image = subtitles && draw ? due_subtitle_image(is, vp->pts) : nullptr;
    double shown_pts = vp->pts;
    int64_t shown_pos = vp->pos;
    int index = is->pictq_rindex;
    lock.unlock();

    bool shown_later = false;
    const unsigned seen_before = pictures_on_screen();
    if (draw) {
        shown_later = request_render(index, vp->as_decoded ? vp->frame : nullptr, std::move(subtitle_image));
        is->output_started = 1;
        EmbeddedLines lines;
        {
            std::lock_guard again(player_lock());
            if (is->subtitle_stream >= 0)
                collect_lines(is, shown_pts, &lines);
        }
        if (subtitles || !shown_embedded.empty())
            show_embedded(&lines);
    }
    if (awaited) {
        std::lock_guard again(player_lock());
        awaited_picture_drawn(is, serial, shown_pts, shown_pos, now, shown_later, seen_before);
    }
    // Subtitle files count from the start of the media, not from a transport stream's first timestamp.
    playback_subtitle_timing().subtitleClock(master_clock(is) - is->start_time_seconds);
    picture_consumed(is);
    return false;
}

void reset_embedded_subtitles()
{
    shown_embedded.clear();
}
