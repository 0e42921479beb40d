#include "player/engine/CoreSubtitleTiming.h"
#include "player/engine/CustomInput.h"
#include "player/engine/EngineBridge.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/UrlRedaction.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Read-ahead: the demuxer rests once every stream played has more than MIN_FRAMES packets lasting
// over MIN_QUEUED_SECONDS queued (enough to ride out a slow read), or the queues hold
// MAX_QUEUE_SIZE bytes in all; more would only hold memory.
constexpr int MAX_QUEUE_SIZE = 15 * 1024 * 1024;
constexpr int MIN_FRAMES = 25;
constexpr double MIN_QUEUED_SECONDS = 1.0;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(10);
constexpr auto READ_RETRY_INTERVAL = std::chrono::milliseconds(100);
constexpr auto FAILED_OPEN_QUIT_DELAY = std::chrono::microseconds(500000);
// Outside URLs may reach only network protocols (never local files or devices).
constexpr const char* NETWORK_PROTOCOLS
    = "http,https,tls,tcp,udp,rtp,srtp,rtsp,rtsps,rtmp,rtmps,rtmpt,rtmpe,rtmpte,rtmpts,mmsh,mmst,crypto,httpproxy";
constexpr const char* LOCAL_PROTOCOLS = "file,crypto,data";
constexpr const char* HTTP_USER_AGENT = "QuickTime";

bool start_timed_out(VideoState* is)
{
    int64_t deadline = is->start_deadline_us;
    return !is->abort_request && !is->output_started && deadline != 0 && now_micros() >= deadline;
}

// A blocking open, read or seek returns once the playback is torn down, and a network input's
// once its time to play something has passed.
int demux_interrupt_cb(void* opaque)
{
    auto* is = static_cast<VideoState*>(opaque);
    return is->abort_request || start_timed_out(is);
}

void log_start_timeout(const std::string& shown)
{
    fprintf(stderr, "%s: no answer from the server within %lld s\n", shown.c_str(),
        static_cast<long long>((engine_settings.network_open_limit_us + 999999) / 1000000));
}

// The playback is to end for `failure`, unless it is being stopped anyway.
void fail(VideoState* is, PlaybackFailure failure)
{
    if (!is->abort_request)
        is->failure = failure;
}

void sleep_for(std::chrono::microseconds d)
{
    std::this_thread::sleep_for(d);
}

// Waits for room in the queues or for the input to have more, unless a seek or the teardown
// comes first: a seek is served at once, wherever the reading stands.
void rest(VideoState* is, std::chrono::milliseconds d)
{
    std::unique_lock lock(is->demux_mutex);
    is->demux_cond.wait_for(
        lock, d, [is] { return is->seek_req || is->abort_request || is->video_packets_wanted.exchange(0); });
}

bool has_scheme(const char* name)
{
    const char* mark = strstr(name, "://");
    if (!mark || mark == name)
        return false;
    for (const char* p = name; p < mark; p++)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-' && *p != '.')
            return false;
    return strncasecmp(name, "file://", 7) != 0;
}

void log_error(const std::string& shown, int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(err, text, sizeof text) < 0)
        snprintf(text, sizeof text, "%s", strerror(AVUNERROR(err)));
    fprintf(stderr, "%s: %s\n", shown.c_str(), text);
}

// Logs why the input did not open; what the user is told.
PlaybackFailure open_failed(VideoState* is, const std::string& shown, int err)
{
    if (start_timed_out(is)) {
        log_start_timeout(shown);
        return PlaybackFailure::noAnswer;
    }
    log_error(shown, err);
    return failure_for_error(err, is->network_input);
}

// Opens the input, its streams and their decoders; why not.
PlaybackFailure open_input(VideoState* is, const std::string& shown)
{
    AVFormatContext* ic = avformat_alloc_context();
    if (!ic)
        return PlaybackFailure::unreadable;
    ic->interrupt_callback.callback = demux_interrupt_cb;
    ic->interrupt_callback.opaque = is;

    AVDictionary* options = nullptr;
    bool custom = custom_input_kind(is->filename) != CustomInputKind::None;
    if (is->network_input)
        is->start_deadline_us = now_micros() + engine_settings.network_open_limit_us;
    if (custom) {
        int err = custom_input_open(is->filename, &is->custom_io, &ic->interrupt_callback);
        if (err < 0) {
            avformat_free_context(ic);
            return open_failed(is, shown, err);
        }
        ic->pb = is->custom_io;
        ic->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else if (is->network_input) {
        av_dict_set(&options, "protocol_whitelist", NETWORK_PROTOCOLS, 0);
        av_dict_set(&options, "user_agent", HTTP_USER_AGENT, 0);
    } else {
        av_dict_set(&options, "protocol_whitelist", LOCAL_PROTOCOLS, 0);
    }
    int err = avformat_open_input(&ic, is->filename, nullptr, &options);
    av_dict_free(&options);
    if (err < 0)
        return open_failed(is, shown, err);
    is->ic = ic;

    if (avformat_find_stream_info(ic, nullptr) < 0) {
        if (start_timed_out(is)) {
            log_start_timeout(shown);
            return PlaybackFailure::noAnswer;
        }
        fprintf(stderr, "%s: could not find codec parameters\n", shown.c_str());
        return PlaybackFailure::unreadable;
    }
    if (ic->pb)
        ic->pb->eof_reached = 0;
    for (unsigned i = 0; i < ic->nb_streams; i++)
        ic->streams[i]->discard = AVDISCARD_ALL;

    int video = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int audio = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    int subtitle = av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, -1, audio >= 0 ? audio : video, nullptr, 0);
    av_dump_format(ic, 0, shown.c_str(), 0);

    if (ic->start_time != AV_NOPTS_VALUE && ic->start_time > 0)
        is->start_time_seconds = ic->start_time / double(AV_TIME_BASE);
    if (video >= 0) {
        AVRational rate = av_guess_frame_rate(ic, ic->streams[video], nullptr);
        playback_subtitle_timing().subtitleFrameRate(rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0);
    }

    is->show_mode = -1;
    int mode = 2;
    {
        std::lock_guard lock(player_lock());
        // The sound starts with the first picture, not before it.
        if (video >= 0)
            await_picture(is, ic->streams[video]);
        if (audio >= 0)
            open_stream_component(is, audio);
        if (video >= 0 && open_stream_component(is, video) >= 0)
            mode = 0;
        else
            is->awaiting_picture = 0;
    }
    is->refresh_tid = std::thread(refresh_timer_thread, is);
    if (is->show_mode == -1)
        is->show_mode = mode;
    if (subtitle >= 0) {
        std::lock_guard lock(player_lock());
        open_stream_component(is, subtitle);
    }
    if (is->video_stream < 0 && is->audio_stream < 0) {
        fprintf(stderr, "%s: could not open codecs\n", shown.c_str());
        return PlaybackFailure::unsupported;
    }
    player_audio_only = is->video_stream < 0 ? 1 : 0;
    // A resumed movie starts at its place: nothing from its beginning is read or heard.
    if (is->video_stream >= 0 && is->start_percent >= 1 && is->start_percent <= 99)
        seek_to_percent(is, is->start_percent, is->start_time_seconds);
    is->input_opened = true;
    notify_playback_started();
    return PlaybackFailure::none;
}

// A stream's packets count by their durations, or by their number when they tell none. A cover
// picture is one packet. Subtitles are sparse and not counted: they come interleaved with the
// sound and pictures of their time.
bool stream_has_enough(int stream, const AVStream* st, const PacketQueue& q)
{
    if (stream < 0 || !st || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return true;
    int64_t duration = q.duration;
    return q.nb_packets > MIN_FRAMES && (duration <= 0 || duration * av_q2d(st->time_base) > MIN_QUEUED_SECONDS);
}

bool queues_full(VideoState* is)
{
    int total = is->audioq.size + is->videoq.size + is->subtitleq.size;
    if (total > MAX_QUEUE_SIZE)
        return true;
    std::lock_guard lock(player_lock());
    return stream_has_enough(is->audio_stream, is->audio_st, is->audioq)
        && stream_has_enough(is->video_stream, is->video_st, is->videoq);
}

void serve_seek(VideoState* is, AVFormatContext* ic)
{
    int64_t target = is->seek_pos;
    bool exact = is->seek_exact != 0;
    int64_t min = is->seek_rel > 0 ? target - is->seek_rel + 2 : INT64_MIN;
    int64_t max = is->seek_rel < 0 ? target - is->seek_rel - 2 : INT64_MAX;
    // An exact seek starts at the key frame at or before its time, and decodes up to it.
    if (exact)
        max = target;
    int ret = avformat_seek_file(ic, -1, min, target, max, is->seek_flags);
    if (ret < 0 && exact)
        ret = avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, is->seek_flags);
    if (ret < 0) {
        fprintf(stderr, "%s: error while seeking\n", redact_url(ic->url ? ic->url : "").c_str());
    } else {
        std::lock_guard lock(player_lock());
        SeekMark mark;
        mark.target = exact ? target / double(AV_TIME_BASE) : NOPTS_DOUBLE;
        {
            std::lock_guard clock(is->audio_clock_mutex);
            mark.serial = ++is->seek_serial;
            if (is->video_stream >= 0)
                await_picture(is, is->video_st);
            // Until the new picture shows, the position is the time asked for.
            is->audio_current_pts = target / double(AV_TIME_BASE);
        }
        if (is->audio_stream >= 0) {
            pktq_flush(&is->audioq);
            pktq_put_flush(&is->audioq, mark);
        }
        if (is->subtitle_stream >= 0) {
            pktq_flush(&is->subtitleq);
            pktq_put_flush(&is->subtitleq, mark);
            // Frees ring slots a decoder may be waiting for; it purges again at the flush packet.
            subpictures_purge(is);
        }
        if (is->video_stream >= 0) {
            pktq_flush(&is->videoq);
            pktq_put_flush(&is->videoq, mark);
            // A decoder waiting to hand over a picture from before the seek drops it instead.
            std::lock_guard pictq(is->pictq_mutex);
            is->pictq_cond.notify_all();
        }
    }
    is->seek_req = 0;
    is->eof_seen = 0;
    // The picture from before the seek leaves the slot now, not at the timer's next tick.
    wake_refresh(is);
}

void put_end_packets(VideoState* is)
{
    std::lock_guard lock(player_lock());
    AVPacket* empty = av_packet_alloc();
    if (!empty)
        return;
    if (is->video_stream >= 0) {
        empty->stream_index = is->video_stream;
        pktq_put(&is->videoq, empty);
    }
    // Every audio decoder gets one: the sound ends when it has drained.
    if (is->audio_stream >= 0 && is->audio_dec) {
        empty->stream_index = is->audio_stream;
        pktq_put(&is->audioq, empty);
    }
    av_packet_free(&empty);
}

void route_packet(VideoState* is, AVPacket* packet)
{
    std::lock_guard lock(player_lock());
    if (packet->stream_index == is->audio_stream)
        pktq_put(&is->audioq, packet);
    else if (packet->stream_index == is->video_stream)
        pktq_put(&is->videoq, packet);
    else if (packet->stream_index == is->subtitle_stream)
        pktq_put(&is->subtitleq, packet);
    else
        av_packet_unref(packet);
}

bool pauses_reading(VideoState* is, AVFormatContext* ic)
{
    if (!is->paused)
        return false;
    return strcmp(ic->iformat->name, "rtsp") == 0 || (ic->pb && strncmp(is->filename, "mmsh:", 5) == 0);
}

// Reads until the playback is torn down (none) or cannot go on (why).
PlaybackFailure read_loop(VideoState* is, AVFormatContext* ic, const std::string& shown)
{
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return PlaybackFailure::unreadable;
    bool eof = false;
    // The input failed for good: what is queued plays out, and the end test then stops.
    bool broken = false;
    // An input that ends before it gave a single packet has nothing to play: an index that
    // points past the data, or data the server cannot send again from where it lies.
    bool nothing_read = true;
    PlaybackFailure failure = PlaybackFailure::none;
    while (!is->abort_request) {
        if (start_timed_out(is)) {
            log_start_timeout(shown);
            failure = PlaybackFailure::noAnswer;
            break;
        }
        if (is->paused != is->last_paused) {
            is->last_paused = is->paused;
            if (is->paused)
                is->read_pause_return = av_read_pause(ic);
            else
                av_read_play(ic);
        }
        if (pauses_reading(is, ic)) {
            std::this_thread::sleep_for(POLL_INTERVAL);
            continue;
        }
        if (is->seek_req && broken) {
            // Nothing more comes from anywhere: the seek would leave the picture standing.
            failure = broken_input_failure(is);
            break;
        }
        if (is->seek_req) {
            serve_seek(is, ic);
            eof = false;
        }
        if (broken || queues_full(is)) {
            rest(is, broken ? READ_RETRY_INTERVAL : POLL_INTERVAL);
            continue;
        }
        if (eof) {
            put_end_packets(is);
            rest(is, POLL_INTERVAL);
            eof = false;
            continue;
        }
        int ret = av_read_frame(ic, packet);
        if (ret < 0) {
            if (ret == AVERROR_EOF || (ic->pb && avio_feof(ic->pb))) {
                if (nothing_read) {
                    fprintf(stderr, "%s: no data to play\n", shown.c_str());
                    failure = PlaybackFailure::unreadable;
                    break;
                }
                eof = true;
                is->eof_seen = 1;
            }
            if (ic->pb && ic->pb->error) {
                // A stop interrupts the read too.
                if (is->abort_request)
                    break;
                if (start_timed_out(is)) {
                    log_start_timeout(shown);
                    failure = PlaybackFailure::noAnswer;
                    break;
                }
                log_error(shown, ic->pb->error);
                put_end_packets(is);
                is->input_failed = 1;
                broken = true;
                continue;
            }
            rest(is, READ_RETRY_INTERVAL);
            continue;
        }
        nothing_read = false;
        route_packet(is, packet);
    }
    av_packet_free(&packet);
    return failure;
}

} // namespace

void wake_demux(VideoState* is)
{
    // Taken so the wake-up cannot fall between the rest's test and its wait.
    std::lock_guard lock(is->demux_mutex);
    is->demux_cond.notify_all();
}

void video_packet_taken(VideoState* is)
{
    // The video stream is not closed while its decoder runs: no lock is needed to read it.
    if (stream_has_enough(is->video_stream, is->video_st, is->videoq))
        return;
    std::lock_guard lock(is->demux_mutex);
    is->video_packets_wanted = 1;
    is->demux_cond.notify_all();
}

PlaybackFailure broken_input_failure(const VideoState* is)
{
    return is->network_input && is->output_started ? PlaybackFailure::connectionLost : PlaybackFailure::unreadable;
}

void demux_thread(VideoState* is)
{
    is->video_stream = -1;
    is->audio_stream = -1;
    is->subtitle_stream = -1;
    std::string shown = redact_url(is->filename);
    is->network_input = custom_input_kind(is->filename) != CustomInputKind::None || has_scheme(is->filename);

    PlaybackFailure failure = open_input(is, shown);
    if (failure == PlaybackFailure::none)
        failure = read_loop(is, is->ic, shown);

    AVIOContext* custom_io = nullptr;
    {
        std::lock_guard lock(player_lock());
        if (is->audio_stream >= 0)
            close_stream_component(is, is->audio_stream);
        if (is->video_stream >= 0)
            close_stream_component(is, is->video_stream);
        if (is->subtitle_stream >= 0)
            close_stream_component(is, is->subtitle_stream);
        AVFormatContext* ic = is->ic.exchange(nullptr);
        if (ic)
            avformat_close_input(&ic);
        custom_io = std::exchange(is->custom_io, nullptr);
    }
    // Closing a custom input waits for its server, so no lock is held.
    custom_input_close(&custom_io);
    if (failure != PlaybackFailure::none) {
        fail(is, failure);
        if (!is->abort_request)
            sleep_for(FAILED_OPEN_QUIT_DELAY);
        push_event(is, EV_QUIT);
    }
}
