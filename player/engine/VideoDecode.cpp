#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"
#include "player/engine/PictureCopy.h"
#include "player/engine/PlayerEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr auto PAUSE_POLL = std::chrono::milliseconds(10);
// Frame duration when the stream tells none (25 frames per second).
constexpr double DEFAULT_FRAME_DURATION = 0.04;

void flush_decoder(VideoState* is)
{
    avcodec_flush_buffers(is->video_dec);
    is->video_drained = 0;
    std::unique_lock lock(is->pictq_mutex);
    is->pictq[is->pictq_windex].skip = 1;
    is->pictq_cond.wait(lock, [is] { return is->pictq_size == 0 || is->videoq.abort_request; });
    is->video_current_pos = -1;
    is->frame_last_pts = NOPTS_DOUBLE;
    is->frame_last_duration = 0;
    is->frame_timer = now_seconds();
    is->frame_last_dropped_pts = NOPTS_DOUBLE;
}

bool needs_allocation(const VideoPicture* vp, const AVFrame* frame, const int strides[3], bool as_decoded)
{
    return (!vp->buffer && !as_decoded) || vp->as_decoded != int(as_decoded) || vp->reallocate
        || vp->width != frame->width || vp->height != frame->height || vp->pix_fmt != frame->format
        || memcmp(vp->stride, strides, sizeof vp->stride) != 0;
}

// Hands the picture to the one slot; -1 when the playback is being torn down. A picture from
// before a seek served meanwhile is dropped: it would never be shown.
int queue_picture(VideoState* is, AVFrame* frame, double pts, double duration, int64_t pos, int serial)
{
    std::unique_lock lock(is->pictq_mutex);
    is->pictq_cond.wait(
        lock, [is, serial] { return is->pictq_size < 1 || is->videoq.abort_request || is->seek_serial != serial; });
    if (is->videoq.abort_request)
        return -1;
    if (is->seek_serial != serial)
        return 0;
    VideoPicture* vp = &is->pictq[is->pictq_windex];
    vp->duration = duration;
    int strides[3];
    picture_strides_for(frame, strides);
    const bool as_decoded = picture_shown_as_decoded(frame);
    if (needs_allocation(vp, frame, strides, as_decoded)) {
        // The engine thread allocates and announces the new geometry while this thread waits.
        memcpy(vp->stride, strides, sizeof strides);
        vp->as_decoded = as_decoded;
        vp->width = frame->width;
        vp->height = frame->height;
        vp->pix_fmt = frame->format;
        vp->allocated = 0;
        vp->reallocate = 0;
        lock.unlock();
        push_event(is, EV_ALLOC_PICTURE);
        lock.lock();
        is->pictq_cond.wait(lock, [is, vp] { return vp->allocated || is->videoq.abort_request; });
        if (is->videoq.abort_request)
            return -1;
    }
    if (!vp->buffer && !vp->as_decoded)
        return 0;
    lock.unlock();

    player_video_height = frame->height;
    player_video_width = (frame->width + 7) & ~7;
    if (vp->as_decoded) {
        // The slot is this thread's until the picture is queued; it holds the frame until consumed.
        if (!vp->frame && !(vp->frame = av_frame_alloc()))
            return 0;
        av_frame_unref(vp->frame);
        if (av_frame_ref(vp->frame, frame) < 0)
            return 0;
    } else if (!copy_picture(frame, vp, &is->sws_ctx)) {
        return 0;
    }

    lock.lock();
    vp->pts = pts;
    vp->pos = pos;
    vp->serial = serial;
    vp->skip = 0;
    is->pictq_size += 1;
    lock.unlock();
    // The picture a seek or the start waits for is shown without waiting for the timer.
    if (is->awaiting_picture)
        wake_refresh(is);
    return 0;
}

// Early drop: a picture already late against the audio is not queued.
bool drop_early(VideoState* is, double dpts)
{
    if (is->audio_stream < 0 || !engine_settings.framedrop)
        return false;
    std::lock_guard lock(is->pictq_mutex);
    if (is->frame_last_pts == NOPTS_DOUBLE || dpts == 0)
        return false;
    double clockdiff = video_clock(is) - master_clock(is);
    double ptsdiff = dpts - is->frame_last_pts;
    if (std::fabs(clockdiff) < AV_NOSYNC_THRESHOLD && ptsdiff > 0 && ptsdiff < AV_NOSYNC_THRESHOLD
        && clockdiff + ptsdiff - is->frame_last_filter_delay < 0) {
        is->frame_last_dropped_pts = dpts;
        is->frame_drops_early += 1;
        return true;
    }
    return false;
}

// The seek the decoder's pictures come after. The pictures between the key frame an exact seek
// starts from and the time it asked for are decoded, not shown; the last of them stands in when
// the stream ends before that time.
struct SeekSkip {
    int serial = 0;
    double until = NOPTS_DOUBLE;
    AVFrame* last = nullptr;
    // Pictures no other picture refers to need not be decoded before that time; not when the
    // time may lie past the last picture, which must then be the stand-in.
    bool discard = false;
};

// How long a picture of the stream lasts (`frame` may be null: at the stream's rate).
double frame_interval(VideoState* is, const AVFrame* frame)
{
    AVRational rate = av_guess_frame_rate(is->ic, is->video_st, const_cast<AVFrame*>(frame));
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : DEFAULT_FRAME_DURATION;
}

double picture_duration(VideoState* is, const AVFrame* frame)
{
    double duration = frame_interval(is, frame);
    return duration + duration * 0.5 * frame->repeat_pict;
}

// Whether a picture of the video stream still begins after `time` (unknown: no).
bool picture_follows(VideoState* is, double time)
{
    const AVStream* st = is->video_st;
    const AVFormatContext* ic = is->ic;
    double end;
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE) {
        int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        end = double(start + st->duration) * av_q2d(st->time_base);
    } else if (ic->duration > 0 && ic->duration != AV_NOPTS_VALUE) {
        int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
        end = double(start + ic->duration) / AV_TIME_BASE;
    } else {
        return false;
    }
    return time + frame_interval(is, nullptr) < end;
}

// How much of `packet` the decoder may leave out: a picture that ends before the exact seek's
// time and that no other refers to is not decoded at all.
AVDiscard packet_discard(VideoState* is, const AVPacket* packet, const SeekSkip& skip)
{
    const auto normal = AVDiscard(engine_settings.skip_frame);
    if (!skip.discard || skip.until == NOPTS_DOUBLE || packet->pts == AV_NOPTS_VALUE)
        return normal;
    const double base = av_q2d(is->video_st->time_base);
    double duration = packet->duration > 0 ? double(packet->duration) * base : frame_interval(is, nullptr);
    if (!picture_before_target(double(packet->pts) * base, duration, skip.until))
        return normal;
    return std::max(normal, AVDISCARD_NONREF);
}

double picture_time(VideoState* is, const AVFrame* frame)
{
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = 0;
    return double(ts) * av_q2d(is->video_st->time_base);
}

// Handles one decoded picture; -1 ends the thread.
int handle_picture(VideoState* is, AVFrame* frame, int serial)
{
    double dpts = picture_time(is, frame);
    if (drop_early(is, dpts)) {
        is->frame_last_dropped_pos = frame->pkt_pos;
        return 0;
    }
    is->frame_last_returned_time = now_seconds();
    double delay = now_seconds() - is->frame_last_returned_time;
    is->frame_last_filter_delay = std::fabs(delay) > FILTER_DELAY_LIMIT ? 0.0 : delay;

    double pts = dpts;
    if (pts == 0)
        pts = is->video_next_pts;
    else
        is->video_next_pts = pts;
    double duration = picture_duration(is, frame);
    is->video_next_pts = pts + duration;
    return queue_picture(is, frame, pts, duration, frame->pkt_pos, serial);
}

// Whether `frame` comes before the exact seek's time; it is then kept as the stand-in.
bool skipped(VideoState* is, AVFrame* frame, SeekSkip* skip)
{
    if (skip->until == NOPTS_DOUBLE)
        return false;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE
        && picture_before_target(picture_time(is, frame), picture_duration(is, frame), skip->until)) {
        av_frame_unref(skip->last);
        av_frame_move_ref(skip->last, frame);
        return true;
    }
    skip->until = NOPTS_DOUBLE;
    av_frame_unref(skip->last);
    return false;
}

// The stream ended before the exact seek's time: its last picture is the one there.
int show_stand_in(VideoState* is, SeekSkip* skip)
{
    if (skip->until == NOPTS_DOUBLE)
        return 0;
    skip->until = NOPTS_DOUBLE;
    if (!skip->last->buf[0])
        return 0;
    int ret = handle_picture(is, skip->last, skip->serial);
    av_frame_unref(skip->last);
    return ret;
}

} // namespace

void video_decode_thread(VideoState* is)
{
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SeekSkip skip;
    skip.last = av_frame_alloc();
    while (frame && packet && skip.last) {
        // Paused, the decoder rests, unless a seek or the start still waits for its picture.
        while (is->paused && !is->awaiting_picture && !is->videoq.abort_request)
            std::this_thread::sleep_for(PAUSE_POLL);
        SeekMark mark;
        if (pktq_get(&is->videoq, packet, &mark) < 0)
            break;
        video_packet_taken(is);
        if (is_flush_packet(packet)) {
            av_packet_unref(packet);
            flush_decoder(is);
            skip.serial = mark.serial;
            skip.until = mark.target;
            skip.discard = mark.target != NOPTS_DOUBLE && picture_follows(is, mark.target);
            av_frame_unref(skip.last);
            continue;
        }
        is->video_dec->skip_frame = packet_discard(is, packet, skip);
        int ret = avcodec_send_packet(is->video_dec, packet->data ? packet : nullptr);
        av_packet_unref(packet);
        if (ret < 0 && ret != AVERROR_EOF)
            continue;
        bool aborted = false;
        while ((ret = avcodec_receive_frame(is->video_dec, frame)) >= 0) {
            if (!skipped(is, frame, &skip))
                aborted = handle_picture(is, frame, skip.serial) < 0;
            av_frame_unref(frame);
            if (aborted)
                break;
        }
        if (aborted)
            break;
        if (ret == AVERROR_EOF) {
            if (show_stand_in(is, &skip) < 0)
                break;
            is->video_drained = 1;
        }
    }
    av_frame_free(&skip.last);
    av_packet_free(&packet);
    av_frame_free(&frame);
}
