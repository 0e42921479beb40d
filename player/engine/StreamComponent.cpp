/*
 * Opens and closes the decoding side of one audio, video or subtitle stream. Opening builds a
 * decoder, stores it with the stream in VideoState, readies the packet queue and then starts the
 * consumer: the SDL audio device for sound, a thread for video and subtitles. Closing goes the
 * other way: abort the queue, stop the consumer, then free what it used. The stored stream index
 * tells closing which branch to take, and closing sets it back to -1.
 */
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Decoding threads: each keeps pictures of its own, and past a few they cost more in hand-overs
// and memory than real-time playback gains.
constexpr unsigned MAX_DECODE_THREADS = 4;

unsigned decode_thread_count()
{
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 here; 2 cores
    // give 2 threads, 16 give 4.
    return std::clamp(std::thread::hardware_concurrency(), 1u, MAX_DECODE_THREADS);
}

// The caller owns the returned context; each failure after the allocation frees it and gives null.
AVCodecContext* open_decoder(VideoState* is, AVStream* st)
{
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* avctx = avcodec_alloc_context3(codec);
    if (!avctx)
        return nullptr;
    if (avcodec_parameters_to_context(avctx, st->codecpar) < 0) {
        avcodec_free_context(&avctx);
        return nullptr;
    }
    avctx->pkt_timebase = st->time_base;
    avctx->workaround_bugs = engine_settings.workaround_bugs;
    int lowres = engine_settings.lowres;
    if (lowres > codec->max_lowres) {
        fprintf(stderr, "The maximum value for lowres supported by the decoder is %d\n", codec->max_lowres);
        lowres = codec->max_lowres;
    }
    avctx->lowres = lowres;
    avctx->skip_frame = AVDiscard(engine_settings.skip_frame);
    avctx->skip_idct = AVDiscard(engine_settings.skip_idct);
    avctx->skip_loop_filter = AVDiscard(engine_settings.skip_loop);
    avctx->error_concealment = engine_settings.error_concealment;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "threads", std::to_string(decode_thread_count()).c_str(), 0);
    // Replaces the count set above, as av_dict_set overwrites an existing key.
    if (avctx->codec_type == AVMEDIA_TYPE_SUBTITLE)
        av_dict_set(&options, "threads", "1", 0);
    int ret = avcodec_open2(avctx, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether
    // opening worked or not.
    av_dict_free(&options);
    if (ret < 0) {
        avcodec_free_context(&avctx);
        return nullptr;
    }
    (void)is;
    return avctx;
}

} // namespace

int open_stream_component(VideoState* is, int stream_index)
{
    AVFormatContext* ic = is->ic;
    if (!ic || stream_index < 0 || unsigned(stream_index) >= ic->nb_streams)
        return -1;
    AVStream* st = ic->streams[stream_index];
    AVMediaType type = st->codecpar->codec_type;
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_SUBTITLE)
        return -1;
    AVCodecContext* avctx = open_decoder(is, st);
    if (!avctx)
        return -1;
    st->discard = AVDISCARD_DEFAULT;
    switch (type) {
    case AVMEDIA_TYPE_AUDIO:
        is->audio_st = st;
        is->audio_dec = avctx;
        is->audio_buf_size = 0;
        is->audio_buf_index = 0;
        is->audio_pkt = av_packet_alloc();
        is->frame = av_frame_alloc();
        is->audio_pkt_pending = 0;
        is->audio_decoder_drained = 0;
        is->audio_end_pts = 0;
        pktq_init(&is->audioq, { is->seek_serial, NOPTS_DOUBLE });
        // Set before the checks below, because close_stream_component finds the audio branch by
        // this index and could not undo a half-finished opening without it.
        is->audio_stream = stream_index;
        if (!is->audio_pkt || !is->frame || audio_open_device(is, avctx) < 0) {
            close_stream_component(is, stream_index);
            return -1;
        }
        // SDL opens audio devices paused; sound is pulled from here on.
        SDL_PauseAudioDevice(is->audio_dev, 0);
        break;
    case AVMEDIA_TYPE_VIDEO:
        is->video_st = st;
        is->video_dec = avctx;
        is->video_drained = 0;
        pktq_init(&is->videoq, { is->seek_serial, NOPTS_DOUBLE });
        is->video_stream = stream_index;
        is->video_tid = std::thread(video_decode_thread, is);
        break;
    default:
        is->subtitle_st = st;
        is->subtitle_dec = avctx;
        pktq_init(&is->subtitleq, { is->seek_serial, NOPTS_DOUBLE });
        is->subtitle_stream = stream_index;
        // Started last: the thread reads subtitle_dec at once and then waits on the queue.
        is->subtitle_tid = std::thread(subtitle_decode_thread, is);
        break;
    }
    return 0;
}

void close_stream_component(VideoState* is, int stream_index)
{
    AVFormatContext* ic = is->ic;
    if (!ic || stream_index < 0 || unsigned(stream_index) >= ic->nb_streams)
        return;
    AVStream* st = ic->streams[stream_index];
    if (stream_index == is->audio_stream) {
        pktq_abort(&is->audioq);
        audio_close_device(is);
        pktq_flush(&is->audioq);
        swr_free(&is->swr_ctx);
        av_packet_free(&is->audio_pkt);
        av_frame_free(&is->frame);
        av_channel_layout_uninit(&is->audio_src_ch_layout);
        av_channel_layout_uninit(&is->audio_tgt_ch_layout);
        is->audio_buf = nullptr;
        is->audio_buf_size = 0;
        avcodec_free_context(&is->audio_dec);
        is->audio_st = nullptr;
        is->audio_stream = -1;
    } else if (stream_index == is->video_stream) {
        pktq_abort(&is->videoq);
        {
            std::lock_guard lock(is->pictq_mutex);
            is->pictq_cond.notify_all();
        }
        if (is->video_tid.joinable())
            is->video_tid.join();
        pktq_flush(&is->videoq);
        sws_freeContext(is->sws_ctx);
        is->sws_ctx = nullptr;
        avcodec_free_context(&is->video_dec);
        is->video_st = nullptr;
        is->video_stream = -1;
    } else if (stream_index == is->subtitle_stream) {
        // The decoding thread may be waiting for a packet or for a free subpicture slot; the abort
        // ends both waits, the second once notified.
        pktq_abort(&is->subtitleq);
        {
            // Taking the mutex keeps the notification from falling between the thread's test of
            // abort_request and its wait. The lock must be gone before the join, as the thread may
            // need it to finish.
            std::lock_guard lock(is->subpq_mutex);
            is->subtitle_stream_changed = 1;
            is->subpq_cond.notify_all();
        }
        if (is->subtitle_tid.joinable())
            is->subtitle_tid.join();
        pktq_flush(&is->subtitleq);
        subpictures_purge(is);
        is->subpq_rindex = is->subpq_windex = 0;
        is->subtitle_stream_changed = 0;
        avcodec_free_context(&is->subtitle_dec);
        is->subtitle_st = nullptr;
        is->subtitle_stream = -1;
    } else {
        return;
    }
    // Lets the demuxer drop this stream's packets until open_stream_component sets the default
    // again.
    st->discard = AVDISCARD_ALL;
}
