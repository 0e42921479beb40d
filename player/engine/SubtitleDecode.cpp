#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/StreamText.h"
#include "player/engine/SubtitleBitmap.h"

#include <chrono>

namespace {

constexpr auto PAUSE_POLL = std::chrono::milliseconds(10);

} // namespace

void subpicture_drop_oldest(VideoState* is)
{
    SubPicture* sp = &is->subpq[is->subpq_rindex];
    avsubtitle_free(&sp->sub);
    sp->image.reset();
    is->subpq_rindex = (is->subpq_rindex + 1) % SUBPICTURE_QUEUE_SIZE;
    is->subpq_size--;
    is->subpq_cond.notify_all();
}

void subpictures_purge_locked(VideoState* is)
{
    while (is->subpq_size > 0)
        subpicture_drop_oldest(is);
    is->subpq_cond.notify_all();
}

void subpictures_purge(VideoState* is)
{
    std::lock_guard lock(is->subpq_mutex);
    subpictures_purge_locked(is);
}

void subtitle_decode_thread(VideoState* is)
{
    AVPacket* packet = av_packet_alloc();
    const AssStyles styles = subtitle_track_styles(is->subtitle_dec);
    while (packet) {
        while (is->paused && !is->subtitleq.abort_request)
            std::this_thread::sleep_for(PAUSE_POLL);
        if (pktq_get(&is->subtitleq, packet) < 0)
            break;
        if (is_flush_packet(packet)) {
            av_packet_unref(packet);
            avcodec_flush_buffers(is->subtitle_dec);
            // Everything decoded before the flush is from before the seek; what follows is not.
            subpictures_purge(is);
            continue;
        }
        std::unique_lock lock(is->subpq_mutex);
        is->subpq_cond.wait(
            lock, [is] { return is->subpq_size < SUBPICTURE_QUEUE_SIZE || is->subtitleq.abort_request; });
        if (is->subtitleq.abort_request)
            break;
        SubPicture* sp = &is->subpq[is->subpq_windex];
        lock.unlock();

        double pts = packet->pts != AV_NOPTS_VALUE ? packet->pts * av_q2d(is->subtitle_st->time_base) : 0;
        int got = 0;
        int ret = avcodec_decode_subtitle2(is->subtitle_dec, &sp->sub, &got, packet);
        av_packet_unref(packet);
        if (ret < 0 || !got)
            continue;
        sp->pts = pts;
        // Text subtitles carry format 1, pictures format 0; a picture is made ready to draw here,
        // away from the refresh and the main thread. Its rectangles lie on the stream's canvas
        // when the stream has one. A text line takes its style's look.
        if (sp->sub.format == 0)
            sp->image = subtitle_bitmap_image(sp->sub, is->subtitle_dec->width, is->subtitle_dec->height);
        else
            apply_event_styles(&sp->sub, styles);
        lock.lock();
        is->subpq_windex = (is->subpq_windex + 1) % SUBPICTURE_QUEUE_SIZE;
        is->subpq_size += 1;
    }
    av_packet_free(&packet);
}
