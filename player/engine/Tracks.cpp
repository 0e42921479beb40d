#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/StreamText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

AVMediaType track_type(int kind)
{
    return kind == PLAYER_TRACK_AUDIO ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_SUBTITLE;
}

} // namespace

int player_list_tracks(int kind, int ids[], char names[][PLAYER_TRACK_NAME_SIZE])
{
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    AVFormatContext* ic = is ? is->ic.load() : nullptr;
    if (!ic)
        return 0;
    int count = 0;
    AVMediaType wanted = track_type(kind);
    for (unsigned i = 0; i < ic->nb_streams && count < PLAYER_MAX_TRACKS; i++) {
        AVStream* st = ic->streams[i];
        if (const AVDictionaryEntry* language = av_dict_get(st->metadata, "language", nullptr, 0))
            av_log(nullptr, AV_LOG_INFO, "(%s)\n", language->value);
        if (st->codecpar->codec_type != wanted)
            continue;
        stream_metadata_text(st->metadata, names[count], PLAYER_TRACK_NAME_SIZE);
        ids[count] = int(i);
        count++;
    }
    return count;
}

void player_select_track(int kind, int index)
{
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    AVFormatContext* ic = is ? is->ic.load() : nullptr;
    if (!ic || index < 0 || unsigned(index) >= ic->nb_streams)
        return;
    // Only a stream of the kind asked for replaces the current one.
    if (ic->streams[index]->codecpar->codec_type != track_type(kind))
        return;
    int current = kind == PLAYER_TRACK_AUDIO ? is->audio_stream.load() : is->subtitle_stream.load();
    if (current == index)
        return;
    // The picture on screen, before the switch moves the clocks (rounded up to the millisecond,
    // so the seek lands in that picture and not in the one before).
    double here = is->video_stream >= 0 ? video_clock(is) : master_clock(is);
    if (current >= 0)
        close_stream_component(is, current);
    if (open_stream_component(is, index) < 0) {
        fprintf(stderr, "cannot open stream %d; keeping stream %d\n", index, current);
        if (current >= 0)
            open_stream_component(is, current);
    }
    // The demuxer has read far ahead of what plays (seconds of sound); the new stream's packets
    // start there. Reading again from the current position lets it play at once, and the picture
    // stays where it was.
    push_seek_event(is, EV_SEEK_TO, int(std::ceil(std::clamp(here, 0.0, double(INT_MAX) / 1000) * 1000)));
}
