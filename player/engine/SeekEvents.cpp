#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"

#include <cstdio>

namespace {

// Flag bit of a seek by bytes; engine seeks are always by time.
constexpr int SEEK_BY_BYTES_FLAG = 2;

void request_seek(VideoState* is, SeekRequest seek, bool exact)
{
    if (is->seek_req)
        return;
    is->seek_pos = seek.pos;
    is->seek_rel = seek.rel;
    is->seek_exact = exact ? 1 : 0;
    is->seek_flags &= ~SEEK_BY_BYTES_FLAG;
    is->seek_req = 1;
    wake_demux(is);
}

void print_hms(const char* label, int seconds)
{
    fprintf(stderr, "%s(%2d:%02d:%02d)", label, seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

} // namespace

void seek_to_percent(VideoState* is, int percent, double clock)
{
    std::lock_guard lock(player_lock());
    AVFormatContext* ic = is->ic;
    if (!ic)
        return;
    // Without a known duration there is nothing to take a share of.
    SeekRequest seek;
    if (!percent_seek(percent, ic->duration, ic->start_time, clock, &seek))
        return;
    int total = int(ic->duration / 1000000);
    fprintf(stderr, "Seek to %2.0f%% ", double(percent));
    print_hms("", int(total * (percent / 100.0)));
    print_hms(" of total duration ", total);
    fprintf(stderr, "       \n");
    // The slider, a resume and a percentage ask for a time: the picture of that time shows.
    request_seek(is, seek, true);
}

void push_seek_event(VideoState* is, uint32_t type, int code)
{
    is->seeks_queued += 1;
    push_event(is, type, code);
}

void handle_seek_event(VideoState* is, const EngineEvent& event)
{
    is->seeks_queued -= 1;
    double clock = master_clock(is);
    double increment = 0;
    switch (event.type) {
    case EV_SEEK_PERCENT:
        seek_to_percent(is, event.code, clock);
        return;
    case EV_SEEK_TO: {
        double target = event.code / 1000.0;
        request_seek(is, { int64_t(event.code) * 1000, int64_t((target - clock) * 1000000) }, true);
        return;
    }
    case EV_SEEK_BACK_10:
        increment = -10;
        break;
    case EV_SEEK_FWD_10:
        increment = 10;
        break;
    case EV_SEEK_BACK_60:
        increment = -60;
        break;
    case EV_SEEK_FWD_60:
        increment = 60;
        break;
    case EV_SEEK_BY:
        increment = event.code;
        break;
    default:
        return;
    }
    // Steps by a number of seconds land on a key frame near the new time.
    request_seek(is, seek_by_increment(clock, increment), false);
}
