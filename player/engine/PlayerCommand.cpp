/*
 * Carries out the application's commands on the running playback. Mute and volume only change
 * globals and work with no playback; the other commands look one up under the playback lock. Stops
 * and seeks are queued as events for the engine's own loop, so they return before the work is
 * done, while pausing and queries are handled at once.
 */
#include "player/engine/CodecNames.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"

#include <cstdio>
#include <cstring>

namespace {

// One stream's description is formatted into this many bytes.
constexpr size_t STREAM_INFO_SIZE = 64;
constexpr int VOLUME_MAX_PERCENT = 100;

// The running playback with its input open; call with the playback lock held.
VideoState* playback()
{
    VideoState* is = current_video_state;
    // The record is published before its input is open, so ic is tested as well.
    return is && is->ic ? is : nullptr;
}

void media_info(VideoState* is)
{
    if (is) {
        describe_streams(is->ic, media_info_audio, media_info_video);
        return;
    }
    // Emptied so that the texts of an earlier playback do not linger.
    media_info_audio[0] = 0;
    media_info_video[0] = 0;
}

int position(VideoState* is)
{
    AVFormatContext* ic = is->ic;
    bool past_end = false;
    // Asking for the position can also end the playback: when the clock is past the end a quit is
    // queued, and the position is still returned.
    int pos = position_seconds(ic->duration, ic->start_time, master_clock(is), &past_end);
    if (past_end)
        push_event(is, EV_QUIT);
    return pos;
}

} // namespace

// Both texts start empty, so a kind of stream the media lacks stays empty. Each stream overwrites
// the text of its kind, so the last one is kept; a stereo track at 44100 Hz reads "2ch 44100hz"
// after its codec name.
void describe_streams(const AVFormatContext* ic, char audio[MEDIA_INFO_SIZE], char video[MEDIA_INFO_SIZE])
{
    audio[0] = 0;
    video[0] = 0;
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        const AVCodecParameters* par = ic->streams[i]->codecpar;
        char text[STREAM_INFO_SIZE];
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            snprintf(text, sizeof text, "%s %dch %dhz ", codec_table_name(par->codec_id), par->ch_layout.nb_channels,
                par->sample_rate);
            snprintf(audio, MEDIA_INFO_SIZE, "%s", text);
        } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            snprintf(text, sizeof text, "%s %dx%d ", codec_table_name(par->codec_id), par->width, par->height);
            snprintf(video, MEDIA_INFO_SIZE, "%s", text);
        }
    }
}

int player_command(int command, int argument)
{
    switch (command) {
    case PLAYER_CMD_TOGGLE_MUTE:
        player_muted = player_muted ? 0 : 1;
        return player_muted;
    case PLAYER_CMD_SET_VOLUME: {
        // Clamped to 0 to 100, so 150 is stored as 1.0 and -5 as 0.0.
        int percent = argument < 0 ? 0 : argument > VOLUME_MAX_PERCENT ? VOLUME_MAX_PERCENT : argument;
        player_volume = float(percent) / 100.0f;
        return 0;
    }
    default:
        break;
    }

    // Held until the return. teardown() takes the same lock to clear the pointer before it frees
    // the record, so the record stays valid for the whole command.
    std::lock_guard lock(player_lock());
    VideoState* is = playback();
    switch (command) {
    case PLAYER_CMD_STOP:
        // The answer is 1 when there is nothing to stop, which includes a playback whose input is
        // not open yet.
        if (!is)
            return 1;
        push_event(is, EV_QUIT);
        return 0;
    case PLAYER_CMD_POSITION:
        return is ? position(is) : 0;
    case PLAYER_CMD_DURATION:
        // Without a playback the library's "no timestamp" value is passed on, the same as for
        // media of unknown length.
        return duration_seconds(is ? is->ic.load()->duration : AV_NOPTS_VALUE);
    case PLAYER_CMD_SEEK_PERCENT:
        if (is)
            push_seek_event(is, EV_SEEK_PERCENT, argument);
        return 0;
    case PLAYER_CMD_FORWARD_10:
        if (is)
            push_seek_event(is, EV_SEEK_FWD_10);
        return 0;
    case PLAYER_CMD_BACK_10:
        if (is)
            push_seek_event(is, EV_SEEK_BACK_10);
        return 0;
    case PLAYER_CMD_FORWARD_60:
        if (is)
            push_seek_event(is, EV_SEEK_FWD_60);
        return 0;
    case PLAYER_CMD_BACK_60:
        if (is)
            push_seek_event(is, EV_SEEK_BACK_60);
        return 0;
    case PLAYER_CMD_SEEK_BY:
        if (is)
            push_seek_event(is, EV_SEEK_BY, argument);
        return 0;
    case PLAYER_CMD_MEDIA_INFO:
        media_info(is);
        return 0;
    case PLAYER_CMD_TOGGLE_PAUSE:
        if (is) {
            pause_toggle(is);
            is->step = 0;
        }
        return 0;
    // The size is 0 until alloc_picture() stores that of a picture.
    case PLAYER_CMD_VIDEO_WIDTH:
        return is ? player_video_width.load() : 0;
    case PLAYER_CMD_VIDEO_HEIGHT:
        return is ? player_video_height.load() : 0;
    default:
        return 0;
    }
}

// Ends the running playback even before its input is open (a new playback replaces it).
void player_request_quit()
{
    // Reads the pointer directly, since playback() gives null until the input is open.
    std::lock_guard lock(player_lock());
    if (VideoState* is = current_video_state)
        push_event(is, EV_QUIT);
}
