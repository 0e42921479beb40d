#pragma once
// The subtitle lines for the playback clock, handed to the movie view.

#include <atomic>

// Called by the engine's refresh with the master clock (seconds) for every picture shown.
void update_subtitle(double time);
// Hands `count` lines to the movie view (count 0 clears); also used for embedded subtitles.
// Runs render_sub / clear_sub on the main thread while the calling thread waits.
void subtitle_show_lines(int count, char** lines);

// What the movie view does with the lines (implemented by the movie view).
class SubtitleDisplay {
public:
    virtual ~SubtitleDisplay() = default;
    // Shows subtitle_lines[0 .. subtitle_line_count) in subtitle_text_encoding.
    virtual void render_sub() = 0;
    virtual void clear_sub() = 0;
};

// The movie view last created, or null (main thread only).
extern SubtitleDisplay* movie_view_instance;
// Room in subtitle_lines; an entry holds at most this many lines.
constexpr int kSubtitleHandOffLines = 12;
// The lines handed over last and their count (0: nothing shown). Stable while render_sub runs.
extern int subtitle_line_count;
extern char* subtitle_lines[kSubtitleHandOffLines];
// 0: nothing is handed over (the subtitle setting, written by the movie view).
extern std::atomic<unsigned char> subtitles_shown_flag;

// Seconds added to the clock before the lookup.
void set_subtitle_delay(double seconds);
// The rate for frame-based files (the video stream's; kept until the playback's sources are
// freed); 0 or less: 25.
void set_subtitle_frame_rate(double framesPerSecond);

// Sets the current entry for `time` (seconds) on the active source.
void subtitle_for_time(double time, double frameRate);
// Hands the current entry's lines over, or clears what an entry showed.
void show_current_subtitle();
// The entry covering the last key looked up, or null.
const struct subtitle_entry* current_subtitle_entry();
// Forgets what was handed to the movie view, so the lines shown now are sent again (for a
// movie view that has cleared or replaced its labels by itself).
void reset_subtitle_hand_off();
// Forgets the lookup state (the gap, the search hint, the last time, the current entry).
void reset_subtitle_lookup();
