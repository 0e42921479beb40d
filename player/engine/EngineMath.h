#pragma once
// The engine's arithmetic, kept apart from its threads: seeks, A/V sync, volume, position.

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

// Larger clock differences than this are not corrected (a timestamp jump).
constexpr double AV_NOSYNC_THRESHOLD = 10.0;
constexpr double AV_SYNC_THRESHOLD_MIN = 0.01;
constexpr double FILTER_DELAY_LIMIT = 1.0;
// Bounds of one percentage seek's move, seconds.
constexpr double SEEK_INCREMENT_LIMIT = 600000.0;

// Display width of a picture: its width stretched by the sample aspect ratio, whatever the codec;
// unchanged when the ratio is unknown or beyond what any recording uses (a broken header).
int display_width(int width, AVRational sample_aspect);

// The turn that shows a picture upright, from its display matrix's rotation (degrees
// counterclockwise, NaN when the matrix is no rotation): the nearest of 0, 90, 180 and 270.
int display_rotation(double counterclockwise);

struct SeekRequest {
    int64_t pos;
    int64_t rel;
};
// The seek for a move of `increment` seconds from clock `clock`.
SeekRequest seek_by_increment(double clock, double increment);
// The seek to `percent` of the duration, its target exact to the microsecond (unless the move
// from `clock` exceeds SEEK_INCREMENT_LIMIT); false (no seek) without a known duration.
bool percent_seek(int percent, int64_t duration_us, int64_t start_us, double clock, SeekRequest* seek);

// After an exact seek to `target`: whether a picture at `pts` lasting `duration` is over before
// it, so that it is decoded but not shown.
bool picture_before_target(double pts, double duration, double target);
// How many of the `samples` samples (at `rate` a second) of a sound frame starting at `pts` lie
// before `target`: those are not played.
int samples_before_target(double pts, int samples, int rate, double target);

// The delay before showing the next picture: late video shows at once, early video waits twice
// as long; differences of AV_NOSYNC_THRESHOLD or more are left alone.
double synchronised_delay(double delay, double video_minus_master);

// Position and duration in whole seconds as the commands report them.
int position_seconds(int64_t duration_us, int64_t start_us, double clock, bool* past_end);
int duration_seconds(int64_t duration_us);

// Applies mute or the volume factor to `len` bytes of native signed 16-bit samples.
void apply_volume(uint8_t* samples, int len, float volume, bool muted);

// Frame size of silence that fits the 1024-byte silence buffer for frames of `frame_bytes`.
int silence_length(int frame_bytes);
