/*
 * Checks the engine's arithmetic with tables of inputs and expected results, without starting a
 * playback. Clocks and delays are in seconds as doubles, while stream positions, durations and
 * seek targets are in microseconds as 64-bit integers, so many rows exercise the step between the
 * two. `AV_NOPTS_VALUE` stands for an unknown time. Each row names its case or prints its inputs
 * on failure.
 */
#include "player/engine/EngineMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// The width is scaled by the aspect: 720 * 16 / 15 = 768. An aspect with a zero in it, or one as
// extreme as 100:1 or 1:100, leaves the width as it was. 300000000 * 10 does not fit in an int, so
// the result stops at 2147483647.
TEST(EngineMath, DisplayWidthFollowsTheSampleAspect)
{
    struct Case {
        int w;
        AVRational sar;
        int expect;
    };
    const Case cases[] = {
        { 720, { 16, 15 }, 768 }, // PAL 4:3
        { 720, { 64, 45 }, 1024 }, // PAL 16:9
        { 720, { 8, 9 }, 640 }, { 1080, { 1, 1 }, 1080 }, // a portrait phone recording keeps its shape
        { 352, { 0, 1 }, 352 }, // unknown aspect
        { 720, { 1, 0 }, 720 }, { 720, { 100, 1 }, 720 }, // a broken header
        { 720, { 1, 100 }, 720 }, { 300000000, { 10, 1 }, 2147483647 }, // 64-bit product, clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_width(c.w, c.sar), c.expect) << c.w << " " << c.sar.num << ":" << c.sar.den;
}

// Angles are rounded and brought into one turn from 0 up to, but not including, 360: -90 becomes
// 270, and 360 becomes 0. NaN has to be caught before any conversion to an integer and counts as
// no rotation.
TEST(EngineMath, DisplayRotationIsAQuarterTurnCounterclockwise)
{
    struct Case {
        double counterclockwise;
        int rotation;
    };
    const Case cases[] = {
        { 0, 0 }, { 90, 90 }, { -90, 270 }, { 180, 180 }, { -180, 180 }, { 270, 270 }, { 360, 0 },
        { 89.6, 90 }, // a matrix rounded on its way through the container
        { std::nan(""), 0 }, // a matrix that is no rotation
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_rotation(c.counterclockwise), c.rotation) << c.counterclockwise;
}

// The target is the clock plus the increment, and `rel` is the increment alone, both in
// microseconds. At 3 s a step of -5 gives -2000000: the target is not clamped to the start here.
TEST(EngineMath, RelativeSeeks)
{
    struct Case {
        double clock, increment;
        int64_t pos, rel;
    };
    const Case cases[] = {
        { 3.0, -5, -2000000, -5000000 },
        { 20.0, 10, 30000000, 10000000 },
        { 100.0, -60, 40000000, -60000000 },
        { 0.5, 60, 60500000, 60000000 },
    };
    for (const auto& c : cases) {
        SeekRequest s = seek_by_increment(c.clock, c.increment);
        EXPECT_EQ(s.pos, c.pos) << c.clock << " " << c.increment;
        EXPECT_EQ(s.rel, c.rel) << c.clock << " " << c.increment;
    }
}

// The target is the start time plus the percentage of the duration, and `rel` is the way there
// from the clock: 1.4 s + 50 s = 51.4 s, less 10 s gives 41.4 s. An unknown start counts as 0.
// Without a duration the function returns false, and `seek` is then not looked at.
TEST(EngineMath, PercentSeeks)
{
    struct Case {
        int percent;
        int64_t duration, start;
        double clock;
        bool seeks;
        int64_t pos, rel;
    };
    const Case cases[] = {
        { 50, 100000000, AV_NOPTS_VALUE, 10.0, true, 50000000, 40000000 },
        { 50, 100000000, 1400000, 10.0, true, 51400000, 41400000 }, // target counts from the start time
        { 0, 100000000, 0, 30.0, true, 0, -30000000 },
        // The target itself, not the clock plus a move that went through a double.
        { 40, 25000000, AV_NOPTS_VALUE, 0.1, true, 10000000, 9900000 },
        { 50, AV_NOPTS_VALUE, 0, 10.0, false, 0, 0 }, // live: no duration, no seek
        { 50, 0, 0, 10.0, false, 0, 0 },
    };
    for (const auto& c : cases) {
        SeekRequest seek { -1, -1 };
        EXPECT_EQ(percent_seek(c.percent, c.duration, c.start, c.clock, &seek), c.seeks);
        if (c.seeks) {
            EXPECT_EQ(seek.pos, c.pos) << c.percent << "% of " << c.duration;
            // The distance comes from a clock held as a double, so it may be a microsecond off;
            // the target above must be exact.
            EXPECT_NEAR(double(seek.rel), double(c.rel), 1) << c.percent << "% of " << c.duration;
        }
    }
}

// A picture is skipped when its end, pts + duration, is not after the target: 9.96875 + 0.03125 =
// 10. One ending at 10.02 still covers the target and is kept. An end a nanosecond past the target
// also counts as before, or rounding would let the previous picture show.
TEST(EngineMath, AnExactSeekSkipsWhatEndsBeforeItsTime)
{
    struct Case {
        const char* what;
        double pts, duration, target;
        bool before;
    };
    // 32 pictures a second: 10 s falls on the start of picture 320.
    const Case pictures[] = {
        { "the picture ending at the target", 9.96875, 0.03125, 10.0, true },
        { "the picture starting at the target", 10.0, 0.03125, 10.0, false },
        { "the picture the target falls in", 9.98, 0.04, 10.0, false },
        { "a picture a little later", 10.5, 0.04, 10.0, false },
        { "the target off by a rounding", 9.96875, 0.03125, 10.0 - 1e-9, true },
    };
    for (const auto& c : pictures)
        EXPECT_EQ(picture_before_target(c.pts, c.duration, c.target), c.before) << c.what;

    struct SoundCase {
        const char* what;
        double pts;
        int samples, rate;
        double target;
        int before;
    };
    // The count is the time up to the target times the rate, held between 0 and the frame's
    // samples. For 9.99 it is 0.01 * 48000 = 480, but the doubles come out slightly below that, so
    // cutting instead of rounding would give 479.
    const SoundCase sounds[] = {
        { "a frame wholly before", 9.0, 1024, 48000, 10.0, 1024 },
        { "a frame starting at the target", 10.0, 1024, 48000, 10.0, 0 },
        { "a frame after", 10.5, 1024, 48000, 10.0, 0 },
        { "the target 10 ms into the frame", 9.99, 1024, 48000, 10.0, 480 },
        { "no samples", 9.0, 0, 48000, 10.0, 0 },
    };
    for (const auto& c : sounds)
        EXPECT_EQ(samples_before_target(c.pts, c.samples, c.rate, c.target), c.before) << c.what;
}

// `diff` is how far the video is ahead of the clock it follows. Late video shortens the delay but
// never below 0: 0.04 - 0.2 gives 0. Early video doubles it. Small differences and very large ones
// leave it alone, and the threshold does not shrink along with a tiny delay, though 0.011 s is
// already enough to exceed it.
TEST(EngineMath, SynchronisedDelay)
{
    struct Case {
        const char* what;
        double delay, diff, expect;
    };
    const Case cases[] = {
        { "video 0.2 s late shows at once", 0.04, -0.2, 0 },
        { "video 0.2 s early waits twice as long", 0.04, 0.2, 0.08 },
        { "within the threshold", 0.04, 0.02, 0.04 },
        { "a 12 s jump is not corrected", 0.04, 12.0, 0.04 },
        { "minimum threshold for tiny delays", 0.001, -0.011, 0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(synchronised_delay(c.delay, c.diff), c.expect) << c.what;
}

// The position is the clock less the start time, cut to whole seconds: 11.9 - 1.4 = 10.5 gives 10.
// Past the end the position is not held at the duration; 101 is returned and the flag tells. An
// hour is 3600000000 microseconds, more than 32 bits signed can hold.
TEST(EngineMath, PositionAndDuration)
{
    struct Case {
        const char* what;
        int64_t duration, start;
        double clock;
        int pos;
        bool past_end;
    };
    const Case cases[] = {
        { "past the end", 100000000, AV_NOPTS_VALUE, 101.5, 101, true },
        { "transport stream start", 60000000, 1400000, 11.9, 10, false },
        { "before the start clamps to 0", 60000000, 10000000, 4.0, 0, false },
        { "60 minutes, no overflow", 3600000000LL, 0, 3599.2, 3599, false },
        { "live", AV_NOPTS_VALUE, AV_NOPTS_VALUE, 5000.0, 5000, false },
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a function that left the flag
        // unwritten would fail.
        bool past = !c.past_end;
        EXPECT_EQ(position_seconds(c.duration, c.start, c.clock, &past), c.pos) << c.what;
        EXPECT_EQ(past, c.past_end) << c.what;
    }
    // An unknown duration and one under a second both give 1, so the result is not 0 for either.
    EXPECT_EQ(duration_seconds(AV_NOPTS_VALUE), 1);
    EXPECT_EQ(duration_seconds(500000), 1);
    EXPECT_EQ(duration_seconds(3600000000LL * 2), 7200);
}

// Products are cut toward zero: 1001 * 0.5 = 500.5 gives 500, and -1.5 gives -1. Mute wins over
// any volume.
TEST(EngineMath, VolumeAndMute)
{
    struct Case {
        float volume;
        bool muted;
        std::vector<int16_t> in, out;
    };
    const Case cases[] = {
        { 0.5f, false, { 1001, -3, 32767, -32768 }, { 500, -1, 16383, -16384 } },
        { 1.0f, false, { 1001, -3, 32767, -32768 }, { 1001, -3, 32767, -32768 } },
        { 0.0f, false, { 1001, -3 }, { 0, 0 } },
        { 0.7f, true, { 1001, -3 }, { 0, 0 } },
    };
    for (const auto& c : cases) {
        std::vector<int16_t> samples = c.in;
        // Scales in place, hence the copy, and takes its length in bytes: 4 samples are 8.
        apply_volume(reinterpret_cast<uint8_t*>(samples.data()), int(samples.size() * 2), c.volume, c.muted);
        EXPECT_EQ(samples, c.out) << "volume " << c.volume << (c.muted ? " muted" : "");
    }
}

// The length is the largest multiple of the frame size within 1024: for 6 bytes, 170 * 6 = 1020. A
// partial frame would shift the channels of the sound after it.
TEST(EngineMath, SilenceIsWholeFrames)
{
    EXPECT_EQ(silence_length(4), 1024);
    EXPECT_EQ(silence_length(2), 1024);
    EXPECT_EQ(silence_length(6), 1020);
}

} // namespace
