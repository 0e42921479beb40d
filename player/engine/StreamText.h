#pragma once
// Texts taken from inside media files: stream names and subtitle event lines. Both come from
// outside, so every copy is bounded.

#include "player/subtitles/AssStyles.h"

#include <cstddef>

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
}

// The display name of a stream from its metadata: the last line of its title, cut to fit `size`
// bytes. Leaves `name` untouched when there is none.
void stream_metadata_text(const AVDictionary* metadata, char* name, size_t size);

// The text of a subtitle event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,
// Effect,Text"): the field after the eighth comma, cut to `size`. False when there is none.
bool subtitle_event_text(const char* ass, char* out, size_t size);

// The styles of a text subtitle track, from the script header its decoder was opened with (ASS
// and SSA tracks carry theirs in the codec's extradata).
AssStyles subtitle_track_styles(const AVCodecContext* decoder);
// Puts the override block of each event line's style before its text, so the line shows with
// its style's look while its own codes still override it.
void apply_event_styles(AVSubtitle* sub, const AssStyles& styles);

// Copies `src` into `dst` of `size` bytes, always terminated, cutting at a UTF-8 boundary.
void copy_bounded(char* dst, size_t size, const char* src, size_t length);
