#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"
#include "player/engine/PictureCopy.h"
#include "player/engine/PlayerEngine.h"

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

bool needs_allocation(const VideoPicture* vp, const AVFrame* frame, const int strides[3])
{
    return !vp->buffer || vp->reallocate || vp->width != frame->width || vp->height != frame->height
        || vp->pix_fmt != frame->format || memcmp(vp->stride, strides, sizeof vp->stride) != 0;
}

// Hands the picture to the one slot; -1 when the playback is being torn down.
int queue_picture(VideoState* is, AVFrame* frame, double pts, double duration, int64_t pos)
{
    std::unique_lock lock(is->pictq_mutex);
    is->pictq_cond.wait(lock, [is] { return is->pictq_size < 1 || is->videoq.abort_request; });
    if (is->videoq.abort_request)
        return -1;
    VideoPicture* vp = &is->pictq[is->pictq_windex];
    vp->duration = duration;
    int strides[3];
    picture_strides_for(frame, strides);
    if (needs_allocation(vp, frame, strides)) {
        // The engine thread allocates and announces the new geometry while this thread waits.
        memcpy(vp->stride, strides, sizeof strides);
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
    if (!vp->buffer)
        return 0;
    lock.unlock();

    player_video_height = frame->height;
    player_video_width = (frame->width + 7) & ~7;
    if (!copy_picture(frame, vp, &is->sws_ctx))
        return 0;

    lock.lock();
    vp->pts = pts;
    vp->pos = pos;
    vp->skip = 0;
    is->pictq_size += 1;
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

// Handles one decoded picture; -1 ends the thread.
int handle_picture(VideoState* is, AVFrame* frame)
{
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = 0;
    double time_base = av_q2d(is->video_st->time_base);
    double dpts = double(ts) * time_base;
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
    AVRational rate = av_guess_frame_rate(is->ic, is->video_st, frame);
    double duration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : DEFAULT_FRAME_DURATION;
    duration += duration * 0.5 * frame->repeat_pict;
    is->video_next_pts = pts + duration;
    return queue_picture(is, frame, pts, duration, frame->pkt_pos);
}

} // namespace

void video_decode_thread(VideoState* is)
{
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    while (frame && packet) {
        while (is->paused && !is->videoq.abort_request)
            std::this_thread::sleep_for(PAUSE_POLL);
        if (pktq_get(&is->videoq, packet) < 0)
            break;
        if (is_flush_packet(packet)) {
            av_packet_unref(packet);
            flush_decoder(is);
            continue;
        }
        int ret = avcodec_send_packet(is->video_dec, packet->data ? packet : nullptr);
        av_packet_unref(packet);
        if (ret < 0 && ret != AVERROR_EOF)
            continue;
        bool aborted = false;
        while ((ret = avcodec_receive_frame(is->video_dec, frame)) >= 0) {
            aborted = handle_picture(is, frame) < 0;
            av_frame_unref(frame);
            if (aborted)
                break;
        }
        if (aborted)
            break;
        if (ret == AVERROR_EOF)
            is->video_drained = 1;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
}
