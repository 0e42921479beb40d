#pragma once
// Texts taken from inside media files: stream names and subtitle event lines. Both come from
// outside, so every copy is bounded.

#include <cstddef>

#include <cstdint>

extern "C" {
#include <libavutil/dict.h>
}

// The display name of a stream from its metadata: the last line of its title, cut to fit `size`
// bytes. Leaves `name` untouched when there is none.
void stream_metadata_text(const AVDictionary* metadata, char* name, size_t size);

// The text of a subtitle event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,
// Effect,Text"): the field after the eighth comma, cut to `size`. False when there is none.
bool subtitle_event_text(const char* ass, char* out, size_t size);

// Copies `src` into `dst` of `size` bytes, always terminated, cutting at a UTF-8 boundary.
void copy_bounded(char* dst, size_t size, const char* src, size_t length);
