/*
 * Stateless calculations on times, picture geometry and 16-bit samples, working only on what the
 * caller passes in. Media durations and start times come in microseconds and may be
 * AV_NOPTS_VALUE, which is tested before they are used; clocks and picture times are doubles in
 * seconds.
 */
#include "player/engine/EngineMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {
// Sample aspect ratios wider or narrower than this are a broken header, not a recording's.
constexpr int64_t kMaxSampleAspect = 10;
} // namespace

int display_width(int width, AVRational sample_aspect)
{
    // Cross-multiplying in 64 bits compares the ratio without division or overflow; exactly 10:1
    // still passes.
    if (sample_aspect.num < 1 || sample_aspect.den < 1
        || int64_t(sample_aspect.num) > kMaxSampleAspect * sample_aspect.den
        || int64_t(sample_aspect.den) > kMaxSampleAspect * sample_aspect.num)
        return width;
    // A width of 720 at 16:15 gives 768.
    int64_t d = int64_t(width) * sample_aspect.num / sample_aspect.den;
    return d > INT_MAX ? INT_MAX : int(std::max<int64_t>(d, 1));
}

int display_rotation(double counterclockwise)
{
    if (!std::isfinite(counterclockwise))
        return 0;
    long quarters = std::lround(counterclockwise / 90.0) % 4;
    // The remainder of a negative turn is negative, so 4 is added first: -90 gives -1, then 3,
    // then 270.
    return int((quarters + 4) % 4) * 90;
}

SeekRequest seek_by_increment(double clock, double increment)
{
    return { int64_t((clock + increment) * 1000000), int64_t(increment * 1000000) };
}

bool percent_seek(int percent, int64_t duration_us, int64_t start_us, double clock, SeekRequest* seek)
{
    if (duration_us == AV_NOPTS_VALUE || duration_us <= 0)
        return false;
    double fraction = percent / 100.0;
    int64_t target = int64_t(fraction * double(duration_us));
    if (start_us != AV_NOPTS_VALUE)
        target += start_us;
    // Half of a 100 s media starting at 10 s is 60 s; from clock 20 the move is +40 s.
    double incr = target / 1000000.0 - clock;
    if (incr < -SEEK_INCREMENT_LIMIT || incr > SEEK_INCREMENT_LIMIT) {
        *seek = seek_by_increment(clock, std::clamp(incr, -SEEK_INCREMENT_LIMIT, SEEK_INCREMENT_LIMIT));
        return true;
    }
    *seek = { target, int64_t(incr * 1000000) };
    return true;
}

// Timestamps closer than this are the same time (they went through doubles and time bases).
constexpr double TIME_EPSILON = 1e-6;

bool picture_before_target(double pts, double duration, double target)
{
    // A picture ending right at the target counts as over: one at 1.0 lasting 0.04 is skipped for
    // a target of 1.04.
    return pts + std::max(duration, 0.0) <= target + TIME_EPSILON;
}

int samples_before_target(double pts, int samples, int rate, double target)
{
    if (samples <= 0 || rate <= 0 || target <= pts + TIME_EPSILON)
        return 0;
    // From 1.0 to a target of 1.01 at 48000 a second, 480 samples are dropped, or the whole frame
    // if it is shorter.
    double before = std::round((target - pts) * rate);
    return before >= samples ? samples : int(before);
}

double synchronised_delay(double delay, double diff)
{
    // With a delay of 0.04, video 0.05 behind gets 0 and video 0.05 ahead gets 0.08; a smaller
    // difference keeps 0.04.
    double threshold = delay > AV_SYNC_THRESHOLD_MIN ? delay : AV_SYNC_THRESHOLD_MIN;
    if (std::fabs(diff) < AV_NOSYNC_THRESHOLD) {
        if (diff <= -threshold)
            return 0;
        if (diff >= threshold)
            return 2 * delay;
    }
    return delay;
}

int position_seconds(int64_t duration_us, int64_t start_us, double clock, bool* past_end)
{
    int dur = duration_us == AV_NOPTS_VALUE ? -1 : int(duration_us / 1000000);
    int pos;
    if (start_us != AV_NOPTS_VALUE && start_us > 0)
        pos = int(clock) - int(start_us / 1000000);
    else
        pos = int(clock);
    if (pos < 0)
        pos = 0;
    if (past_end)
        *past_end = dur >= 1 && pos - dur >= 1;
    return pos;
}

int duration_seconds(int64_t duration_us)
{
    int dur = duration_us == AV_NOPTS_VALUE ? -1 : int(duration_us / 1000000);
    // An unknown or subsecond duration is reported as 1, so the result is never zero.
    return dur < 1 ? 1 : dur;
}

void apply_volume(uint8_t* samples, int len, float volume, bool muted)
{
    if (muted) {
        memset(samples, 0, size_t(len));
        return;
    }
    int count = len / 2;
    for (int i = 0; i < count; i++) {
        int16_t s;
        memcpy(&s, samples + 2 * i, 2);
        int v = int(volume * float(s));
        // A volume above 1 can push a sample out of the 16-bit range; clamping keeps it from
        // wrapping around.
        s = int16_t(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
        memcpy(samples + 2 * i, &s, 2);
    }
}

int silence_length(int frame_bytes)
{
    // Rounds down to whole frames: 6-byte frames give 1020.
    return frame_bytes > 0 ? 1024 - 1024 % frame_bytes : 1024;
}
