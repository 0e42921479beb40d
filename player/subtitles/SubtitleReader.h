#pragma once
// External subtitle files beside a movie: discovery, the text formats, and the sources of
// one playback.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/subtitles/SubtitleCharset.h"

// Loads the subtitle files beside `moviePath` (main thread, when a playback has started);
// the active source's file name, or empty.
std::string read_subtitles_file(const char* moviePath);
// Frees every source of the playback (main thread, when the playback has stopped).
void sub_free();

// Most text lines one entry keeps; longer entries lose their extra lines.
constexpr int kSubtitleMaxLines = 12;
// Most sources one playback loads.
constexpr int kSubtitleMaxSources = 128;
// The frame rate of frame-based files when nothing better is known.
constexpr float kSubtitleDefaultFrameRate = 25.0f;

struct subtitle_entry {
    // Start and end in centiseconds (time-based sources) or frames; end 0 until repaired.
    uint32_t start = 0;
    uint32_t end = 0;
    // At most kSubtitleMaxLines.
    std::vector<std::string> text;
    // Screen position code (1-3 bottom, 4-6 middle, 7-9 top) from the formats that carry one.
    unsigned char alignment = 0;

    int lines() const { return static_cast<int>(text.size()); }
};

enum class SubtitleFormat : int {
    microdvd = 0,
    subrip = 1,
    subviewer = 2,
    sami = 3,
    vplayer = 4,
    rt = 5,
    ssa = 6,
    pjs = 7,
    mpsub = 8,
    aqt = 9,
    subviewer2 = 10,
    subrip09 = 11,
    jacosub = 12,
    mpl2 = 13,
};

const char* subtitle_format_name(SubtitleFormat format);

struct subtitle_source {
    std::vector<subtitle_entry> entries; // ordered by start
    std::string filename;
    bool uses_time = true; // centiseconds; false: frames
    int errs = 0;
    SubtitleFormat format = SubtitleFormat::subviewer;
    // 0 bytes, 1 UTF-16LE, 2 UTF-16BE; lines read in 1 and 2 are UTF-8.
    int line_mode = 0;
    // The character set of this file's lines (unknown reads as UTF-8).
    SubtitleEncoding encoding = SubtitleEncoding::unknown;
};

// Parses one file and appends it to the playback's sources (ignored at kSubtitleMaxSources).
void add_subtitle_file(const char* path, float frameRate = kSubtitleDefaultFrameRate);
// The subtitle files beside `moviePath` (and in `hint` when not empty), in collation order,
// at most kSubtitleMaxSources.
std::vector<std::string> find_subtitle_files(const char* hint, const char* moviePath);
// The key under which a file name (without its extension) matches a movie's: lower case,
// every run of characters other than letters and digits one space, none at either end.
std::string subtitle_name_key(const std::string& nameWithoutExtension);
// Whether `extension` (without the dot) is one of the subtitle file extensions.
bool is_subtitle_extension(const std::string& extension);

// One file as a source, or null when it cannot be read, has no known format or no entry.
std::unique_ptr<subtitle_source> parse_subtitle_file(const char* path, float frameRate = kSubtitleDefaultFrameRate);
// The same for bytes in memory (named `name`).
std::unique_ptr<subtitle_source> parse_subtitle_bytes(
    const std::string& bytes, const std::string& name, float frameRate = kSubtitleDefaultFrameRate);
// Bytes read with a given format and line mode (0 bytes, 1 UTF-16LE, 2 UTF-16BE), without
// recognising the format first.
std::unique_ptr<subtitle_source> parse_subtitle_bytes_as(const std::string& bytes, SubtitleFormat format, bool usesTime,
    int lineMode, float frameRate = kSubtitleDefaultFrameRate);

// Gives entries without an end one, and with `block` keeps each entry off the next one.
void fix_subtitle_overlaps(std::vector<subtitle_entry>& entries, bool block, bool usesTime, float frameRate);
// Turns entries that overlap into a sequence of entries each showing every line then active.
std::vector<subtitle_entry> merge_subtitle_overlaps(std::vector<subtitle_entry> entries);

// The playback's sources, in loading order; the first is the active one.
const std::vector<std::unique_ptr<subtitle_source>>& subtitle_sources();
// The source shown, or null.
const subtitle_source* active_subtitle_source();
