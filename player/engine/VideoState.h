#pragma once
// One playback of the engine: the input, the packet queues, the picture and subtitle
// queues, the clocks and the seek request.

#include "player/engine/CoreController.h"
#include "player/engine/EngineEvents.h"
#include "player/engine/PacketQueue.h"
#include "player/engine/PlaybackFailure.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

extern "C" {
#include <SDL2/SDL_audio.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

constexpr int AUDIO_BUF2_SIZE = 768000;
constexpr int SILENCE_BUF_SIZE = 1024;
constexpr int SUBPICTURE_QUEUE_SIZE = 4;
constexpr size_t FILENAME_SIZE = 1024;

using AtomicDouble = std::atomic<double>;

// One picture slot. pictq_mutex guards allocated, skip and the timing reset after a flush;
// buffer and geometry are written by the engine thread while the decoder waits for them.
struct VideoPicture {
    double pts = 0;
    double duration = 0;
    int64_t pos = -1;
    int skip = 0;
    uint8_t* buffer = nullptr;
    // A 4:2:0 picture is handed over as the decoder made it (held until drawn), with no buffer.
    AVFrame* frame = nullptr;
    int as_decoded = 0;
    int width = 0, height = 0;
    int stride[3] = {};
    int allocated = 0;
    int reallocate = 0;
    int pix_fmt = -1;
    int serial = 0; // the seek_serial it was decoded after; an older one is not shown
};

struct SubPicture {
    double pts = 0;
    AVSubtitle sub {};
    // A picture subtitle made ready to draw (null for text).
    std::shared_ptr<const CoreSubtitleImage> image;
};

// Threads: the engine thread owns the record; the demux, decode and refresh threads and the
// audio callback share it. Control flags are atomic. The playback lock (EngineGlobals.h)
// serialises the main thread's commands with the refresh, the packet routing and teardown.
struct VideoState {
    std::thread read_tid, video_tid, refresh_tid, subtitle_tid;
    EngineEventQueue events;

    std::atomic<int> abort_request { 0 };
    // A network input that has played nothing by then ends the playback (now_micros() time; 0:
    // no limit).
    std::atomic<int64_t> start_deadline_us { 0 };
    // The first picture or sound has been played.
    std::atomic<int> output_started { 0 };
    // The input's streams are open (and a resume asked for): until then the playback stands
    // nowhere of its own.
    std::atomic<bool> input_opened { false };
    // Why the playback ends before its media did (none: it does not); reported with its stop.
    std::atomic<PlaybackFailure> failure { PlaybackFailure::none };
    std::atomic<int> paused { 0 };
    int last_paused = 0;
    std::atomic<int> seek_req { 0 };
    // Wakes the demux thread from its rests (queues full, end of input, retries) for a seek or
    // the teardown; guards nothing but the wait.
    std::mutex demux_mutex;
    std::condition_variable demux_cond;
    // The video decoder wants packets before the demux thread's rest ends.
    std::atomic<int> video_packets_wanted { 0 };
    int seek_flags = 0;
    int64_t seek_pos = 0, seek_rel = 0;
    // The pending seek goes to the picture at seek_pos itself, not to a key frame near it.
    int seek_exact = 0;
    // Seek events queued by the commands and not yet handled by the engine thread.
    std::atomic<int> seeks_queued { 0 };
    // Counts the seeks served, so a picture shown just before one does not end its wait.
    std::atomic<int> seek_serial { 0 };
    // From the start and from each seek until the next picture is shown (while a video stream
    // plays): the sound waits in silence with its clock held, and a paused playback still decodes
    // that picture. Since when, in now_micros() time.
    std::atomic<int> awaiting_picture { 0 };
    std::atomic<int64_t> awaiting_since_us { 0 };
    // Under the playback lock: the awaited picture went to a display that tells when it is
    // seen; the count of pictures seen before it, its time, position and seek.
    int screen_wait = 0;
    unsigned screen_seen_before = 0;
    double screen_pts = 0;
    int64_t screen_pos = 0;
    int screen_serial = 0;
    std::atomic<int> read_pause_return { 0 };
    std::atomic<AVFormatContext*> ic { nullptr };
    AVIOContext* custom_io = nullptr; // the smb / mms input, when one is used
    double start_time_seconds = 0; // the input's positive start time; written before the refresh starts

    // End of input: seen by the demux thread; a failed input that will never read again; whether
    // the input is a URL (written before the refresh starts).
    std::atomic<int> eof_seen { 0 };
    std::atomic<int> input_failed { 0 };
    bool network_input = false;
    // The playback ends because everything of the media has been played.
    std::atomic<int> played_to_end { 0 };

    // audio
    std::atomic<int> audio_stream { -1 };
    int av_sync_type = 0;
    double audio_end_pts = 0;
    AVStream* audio_st = nullptr;
    AVCodecContext* audio_dec = nullptr;
    PacketQueue audioq;
    SDL_AudioDeviceID audio_dev = 0;
    int audio_hw_buf_size = 0;
    uint8_t audio_buf2[AUDIO_BUF2_SIZE] {};
    uint8_t silence_buf[SILENCE_BUF_SIZE] {};
    uint8_t* audio_buf = nullptr;
    unsigned audio_buf_size = 0;
    int audio_buf_index = 0;
    int audio_write_buf_size = 0;
    AVPacket* audio_pkt = nullptr;
    int audio_pkt_pending = 0; // audio_pkt was just taken and not yet sent to the decoder
    int audio_decoder_drained = 0;
    // Audio callback only: the decoder has given the last sound of the input, and how many device
    // buffers have been filled since.
    int audio_sound_ended = 0;
    int audio_tail_buffers = 0;
    // The device has played the last sound of the input.
    std::atomic<int> audio_played_out { 0 };
    double audio_skip_until = NOPTS_DOUBLE; // audio callback only: the exact seek's time
    int audio_serial = 0; // audio callback only: the seek_serial its sound belongs to
    std::atomic<int> audio_starved { 0 }; // the callback found nothing to play since the last packet
    AVSampleFormat audio_src_fmt = AV_SAMPLE_FMT_NONE, audio_tgt_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout audio_src_ch_layout {}, audio_tgt_ch_layout {};
    int audio_src_freq = 0, audio_tgt_freq = 0;
    SwrContext* swr_ctx = nullptr;
    AtomicDouble audio_current_pts { 0 };
    AtomicDouble audio_current_pts_drift { 0 };
    // Orders the audio callback's clock writes with a seek's: a callback that began before a seek
    // does not write the time from before it. Held only for the writes.
    std::mutex audio_clock_mutex;
    std::atomic<int> frame_drops_early { 0 };
    int64_t last_end_check_us = 0; // event loop only: when the end of the media was last checked
    AVFrame* frame = nullptr;
    std::atomic<int> show_mode { -1 };

    // subtitles
    std::atomic<int> subtitle_stream { -1 };
    std::atomic<int> subtitle_stream_changed { 0 };
    AVStream* subtitle_st = nullptr;
    AVCodecContext* subtitle_dec = nullptr;
    PacketQueue subtitleq;
    SubPicture subpq[SUBPICTURE_QUEUE_SIZE];
    int subpq_size = 0, subpq_rindex = 0, subpq_windex = 0; // guarded by subpq_mutex
    std::mutex subpq_mutex;
    std::condition_variable subpq_cond;

    // video timing
    AtomicDouble frame_timer { 0 };
    // No picture shown yet: the first one sets the pace (as after a seek).
    AtomicDouble frame_last_pts { static_cast<double>(AV_NOPTS_VALUE) };
    AtomicDouble frame_last_duration { 0 };
    AtomicDouble frame_last_dropped_pts { 0 };
    AtomicDouble frame_last_returned_time { 0 };
    AtomicDouble frame_last_filter_delay { 0 };
    std::atomic<int64_t> frame_last_dropped_pos { 0 };
    double video_next_pts = 0;

    // video
    std::atomic<int> video_stream { -1 };
    AVStream* video_st = nullptr;
    AVCodecContext* video_dec = nullptr;
    PacketQueue videoq;
    std::atomic<int> video_drained { 0 }; // the decoder gave out its last picture after the end
    AtomicDouble video_current_pts { 0 };
    AtomicDouble video_current_pts_drift { 0 };
    std::atomic<int64_t> video_current_pos { 0 };
    VideoPicture pictq[1];
    int pictq_size = 0, pictq_rindex = 0, pictq_windex = 0; // guarded by pictq_mutex
    std::mutex pictq_mutex;
    std::condition_variable pictq_cond;
    SwsContext* sws_ctx = nullptr; // video decode thread only

    char filename[FILENAME_SIZE] {};
    // A movie's resume place, a share of its duration; 0 plays it from the beginning.
    int start_percent = 0;
    std::atomic<int> step { 0 };
    std::atomic<int> refresh { 0 };
};
