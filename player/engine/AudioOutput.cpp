#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"
#include "player/engine/PlayerEngine.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace {

constexpr int AUDIO_DEVICE_SAMPLES = 1024;
// The device plays a buffer while the next one is filled: the sound handed over last has been
// heard once this many buffers have followed it (the audio clock counts the same latency).
constexpr int AUDIO_DEVICE_BUFFERS_AHEAD = 2;
// audio_decode_frame: the input's sound is over; nothing will follow until a seek.
constexpr int AUDIO_SOUND_ENDED = -2;

// `given` as a layout the converter can use: itself when it names its channels, else the default
// layout of its channel count.
void usable_layout(const AVChannelLayout& given, AVChannelLayout* layout)
{
    if (given.order != AV_CHANNEL_ORDER_UNSPEC && given.nb_channels > 0)
        av_channel_layout_copy(layout, &given);
    else
        av_channel_layout_default(layout, given.nb_channels);
}

// Converts the decoded frame for the device; the byte count, or -1 to drop it.
int convert_frame(VideoState* is, AVFrame* frame)
{
    AVChannelLayout layout {};
    usable_layout(frame->ch_layout, &layout);
    bool changed = frame->format != is->audio_src_fmt || frame->sample_rate != is->audio_src_freq
        || av_channel_layout_compare(&layout, &is->audio_src_ch_layout) != 0;
    if (changed) {
        swr_free(&is->swr_ctx);
        bool same = frame->format == is->audio_tgt_fmt && frame->sample_rate == is->audio_tgt_freq
            && av_channel_layout_compare(&layout, &is->audio_tgt_ch_layout) == 0;
        if (!same) {
            if (swr_alloc_set_opts2(&is->swr_ctx, &is->audio_tgt_ch_layout, is->audio_tgt_fmt, is->audio_tgt_freq,
                    &layout, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr)
                    < 0
                || swr_init(is->swr_ctx) < 0) {
                fprintf(stderr,
                    "Cannot create sample rate converter for conversion of %d Hz %s %d channels to %d Hz %s %d "
                    "channels!\n",
                    frame->sample_rate, av_get_sample_fmt_name(AVSampleFormat(frame->format)), layout.nb_channels,
                    is->audio_tgt_freq, av_get_sample_fmt_name(is->audio_tgt_fmt), is->audio_tgt_ch_layout.nb_channels);
                swr_free(&is->swr_ctx);
                av_channel_layout_uninit(&layout);
                return -1;
            }
        }
        is->audio_src_fmt = AVSampleFormat(frame->format);
        is->audio_src_freq = frame->sample_rate;
        av_channel_layout_uninit(&is->audio_src_ch_layout);
        av_channel_layout_copy(&is->audio_src_ch_layout, &layout);
    }
    av_channel_layout_uninit(&layout);

    if (!is->swr_ctx) {
        is->audio_buf = frame->data[0];
        return av_samples_get_buffer_size(
            nullptr, frame->ch_layout.nb_channels, frame->nb_samples, AVSampleFormat(frame->format), 1);
    }
    int channels = is->audio_tgt_ch_layout.nb_channels;
    int room = AUDIO_BUF2_SIZE / channels / 2;
    uint8_t* out = is->audio_buf2;
    int samples
        = swr_convert(is->swr_ctx, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples < 0) {
        fprintf(stderr, "audio_resample() failed\n");
        return -1;
    }
    if (samples == room) {
        fprintf(stderr, "warning: audio buffer is probably too small\n");
        swr_init(is->swr_ctx);
    }
    is->audio_buf = is->audio_buf2;
    return samples * channels * 2;
}

// After an exact seek, the sound before the time asked for is not played: drops the head of the
// converted frame starting at `start` (seconds) that lies before it; the bytes left.
int skip_before_target(VideoState* is, double start, int bytes)
{
    if (is->audio_skip_until == NOPTS_DOUBLE)
        return bytes;
    const int frame_bytes = is->audio_tgt_ch_layout.nb_channels * 2;
    if (frame_bytes <= 0)
        return bytes;
    const int samples = bytes / frame_bytes;
    const int before = samples_before_target(start, samples, is->audio_tgt_freq, is->audio_skip_until);
    if (before < samples)
        is->audio_skip_until = NOPTS_DOUBLE;
    is->audio_buf += before * frame_bytes;
    return bytes - before * frame_bytes;
}

// Whether the decoder has given everything the input holds: it drained at an end packet, which the
// reader puts only at the end, and nothing came after. Waiting for a packet then would hold the
// device's last buffer back.
bool sound_ended(VideoState* is)
{
    return is->audio_decoder_drained && !is->audio_pkt_pending && is->audioq.nb_packets == 0;
}

// Decodes until one frame is ready for the device; its byte count, -1 (paused, aborted) or
// AUDIO_SOUND_ENDED.
int audio_decode_frame(VideoState* is)
{
    AVCodecContext* dec = is->audio_dec;
    for (;;) {
        if (is->paused)
            return -1;
        if (is->audio_pkt_pending) {
            AVPacket* pkt = is->audio_pkt;
            int ret = avcodec_send_packet(dec, pkt->data ? pkt : nullptr);
            if (ret != AVERROR(EAGAIN)) {
                is->audio_pkt_pending = 0;
                av_packet_unref(pkt);
            }
        }
        if (!is->audio_decoder_drained) {
            int ret = avcodec_receive_frame(dec, is->frame);
            if (ret >= 0) {
                AVFrame* frame = is->frame;
                int n = convert_frame(is, frame);
                double duration = frame->sample_rate > 0 ? double(frame->nb_samples) / frame->sample_rate : 0;
                double start
                    = frame->pts != AV_NOPTS_VALUE ? frame->pts * av_q2d(is->audio_st->time_base) : is->audio_end_pts;
                is->audio_end_pts = start + duration;
                if (n < 0)
                    continue;
                n = skip_before_target(is, start, n);
                if (n == 0)
                    continue;
                return n;
            }
            // EAGAIN wants the next packet; other errors drop this packet's output.
            if (ret == AVERROR_EOF)
                is->audio_decoder_drained = 1;
        }
        if (is->audio_pkt_pending)
            continue;
        if (is->paused || is->audioq.abort_request)
            return -1;
        if (sound_ended(is))
            return AUDIO_SOUND_ENDED;
        SeekMark mark;
        if (pktq_get(&is->audioq, is->audio_pkt, &mark) < 0)
            return -1;
        if (is_flush_packet(is->audio_pkt)) {
            avcodec_flush_buffers(dec);
            is->audio_decoder_drained = 0;
            is->audio_skip_until = mark.target;
            av_packet_unref(is->audio_pkt);
            continue;
        }
        if (is->audio_decoder_drained) {
            // A new packet after the drain (a seek back without flush cannot happen; be safe).
            avcodec_flush_buffers(dec);
            is->audio_decoder_drained = 0;
        }
        is->audio_pkt_pending = 1;
    }
}

// A seek was served: what was decoded, or taken from the queue, before it is not played.
void drop_sound_before_seek(VideoState* is)
{
    is->audio_buf_index = int(is->audio_buf_size);
    if (is->audio_pkt_pending) {
        av_packet_unref(is->audio_pkt);
        is->audio_pkt_pending = 0;
    }
    avcodec_flush_buffers(is->audio_dec);
    is->audio_decoder_drained = 0;
    is->audio_sound_ended = 0;
    is->audio_tail_buffers = 0;
    is->audio_played_out = 0;
}

// Counts the buffers filled since the sound ended; the end of the media waits until the device
// has played them out.
void note_tail_buffer(VideoState* is)
{
    if (!is->audio_sound_ended || is->paused || is->audio_played_out)
        return;
    if (++is->audio_tail_buffers > AUDIO_DEVICE_BUFFERS_AHEAD)
        is->audio_played_out = 1;
}

} // namespace

void audio_output_callback(void* opaque, uint8_t* stream, int len)
{
    auto* is = static_cast<VideoState*>(opaque);
    const int serial = is->seek_serial;
    if (serial != is->audio_serial) {
        is->audio_serial = serial;
        drop_sound_before_seek(is);
    }
    if (is->awaiting_picture) {
        // The sound starts with the picture of the start or of a seek.
        memset(stream, 0, size_t(len));
        return;
    }
    int frame_bytes = is->audio_tgt_ch_layout.nb_channels * 2;
    int64_t callback_time = now_micros();
    while (len > 0) {
        if (is->audio_buf_index >= int(is->audio_buf_size)) {
            int n = audio_decode_frame(is);
            if (n == AUDIO_SOUND_ENDED)
                is->audio_sound_ended = 1;
            if (n < 0) {
                is->audio_buf = is->silence_buf;
                is->audio_buf_size = unsigned(silence_length(frame_bytes));
            } else {
                is->audio_buf_size = unsigned(n);
                is->output_started = 1;
                is->audio_sound_ended = 0;
                is->audio_tail_buffers = 0;
            }
            is->audio_buf_index = 0;
        }
        int chunk = int(is->audio_buf_size) - is->audio_buf_index;
        if (chunk > len)
            chunk = len;
        memcpy(stream, is->audio_buf + is->audio_buf_index, size_t(chunk));
        apply_volume(stream, chunk, player_volume.load(), player_muted.load() != 0);
        len -= chunk;
        stream += chunk;
        is->audio_buf_index += chunk;
    }
    note_tail_buffer(is);
    double bytes_per_second = double(is->audio_tgt_freq) * frame_bytes;
    is->audio_write_buf_size = int(is->audio_buf_size) - is->audio_buf_index;
    // Paused, the clock stays where the pause (or a seek made during it) put it.
    if (bytes_per_second > 0 && !is->paused) {
        double pts = is->audio_end_pts - (2.0 * is->audio_hw_buf_size + is->audio_write_buf_size) / bytes_per_second;
        std::lock_guard lock(is->audio_clock_mutex);
        if (!is->awaiting_picture && is->seek_serial == serial) {
            is->audio_current_pts = pts;
            is->audio_current_pts_drift = pts - callback_time / 1000000.0;
        }
    }
}

int audio_open_device(VideoState* is, AVCodecContext* dec)
{
    AVChannelLayout wanted {};
    const char* env = getenv("SDL_AUDIO_CHANNELS");
    // More than two channels are mixed down to stereo.
    if (dec->ch_layout.nb_channels > 2)
        av_channel_layout_default(&wanted, 2);
    else if (env && atoi(env) > 0)
        av_channel_layout_default(&wanted, atoi(env));
    else
        usable_layout(dec->ch_layout, &wanted);
    if (dec->sample_rate <= 0 || wanted.nb_channels <= 0) {
        fprintf(stderr, "Invalid sample rate or channel count!\n");
        av_channel_layout_uninit(&wanted);
        return -1;
    }
    SDL_AudioSpec want {}, have {};
    want.freq = dec->sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(wanted.nb_channels);
    want.silence = 0;
    want.samples = AUDIO_DEVICE_SAMPLES;
    want.callback = audio_output_callback;
    want.userdata = is;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev) {
        fprintf(stderr, "SDL_OpenAudio: %s\n", SDL_GetError());
        av_channel_layout_uninit(&wanted);
        return -1;
    }
    if (have.channels != wanted.nb_channels) {
        av_channel_layout_uninit(&wanted);
        av_channel_layout_default(&wanted, have.channels);
        if (!wanted.nb_channels) {
            fprintf(stderr, "SDL advised channel count %d is not supported!\n", have.channels);
            SDL_CloseAudioDevice(dev);
            return -1;
        }
    }
    is->audio_dev = dev;
    is->audio_hw_buf_size = int(have.size);
    is->audio_tgt_fmt = AV_SAMPLE_FMT_S16;
    is->audio_tgt_freq = have.freq;
    av_channel_layout_uninit(&is->audio_tgt_ch_layout);
    av_channel_layout_copy(&is->audio_tgt_ch_layout, &wanted);
    is->audio_src_fmt = is->audio_tgt_fmt;
    is->audio_src_freq = is->audio_tgt_freq;
    av_channel_layout_uninit(&is->audio_src_ch_layout);
    av_channel_layout_copy(&is->audio_src_ch_layout, &wanted);
    av_channel_layout_uninit(&wanted);
    return 0;
}

void audio_close_device(VideoState* is)
{
    if (is->audio_dev) {
        SDL_CloseAudioDevice(is->audio_dev);
        is->audio_dev = 0;
    }
}
