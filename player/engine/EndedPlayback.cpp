#include "player/engine/EndedPlayback.h"

#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"
#include "player/engine/PlayerEngine.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace {

// ended_mutex guards ended: written by the engine thread as a playback starts and ends, taken
// by the main thread.
std::mutex ended_mutex;
std::optional<EndedPlayback> ended;

} // namespace

void forget_ended_playback()
{
    std::lock_guard lock(ended_mutex);
    ended.reset();
}

void keep_ended_playback(VideoState* is)
{
    std::optional<EndedPlayback> left;
    {
        std::lock_guard lock(player_lock());
        const AVFormatContext* ic = is->ic;
        if (ic && is->input_opened && !is->awaiting_picture) {
            char audio[MEDIA_INFO_SIZE], video[MEDIA_INFO_SIZE];
            describe_streams(ic, audio, video);
            const int duration = duration_seconds(ic->duration);
            // Played to the end it stands at the end, not at the start of its last picture, so
            // it is not resumed a moment before its end.
            const int position = is->played_to_end && ic->duration != AV_NOPTS_VALUE
                ? duration
                : position_seconds(ic->duration, ic->start_time, master_clock(is), nullptr);
            left = EndedPlayback { duration, position, std::string(audio, strnlen(audio, MEDIA_INFO_SIZE)),
                std::string(video, strnlen(video, MEDIA_INFO_SIZE)) };
        }
    }
    std::lock_guard lock(ended_mutex);
    ended = std::move(left);
}

std::optional<EndedPlayback> take_ended_playback()
{
    std::lock_guard lock(ended_mutex);
    return std::exchange(ended, std::nullopt);
}
