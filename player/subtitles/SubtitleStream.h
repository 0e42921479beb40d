#pragma once
// A buffered byte stream that hands out text lines as bytes or as UTF-8 from UTF-16.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Longest line the readers see, with its NUL; longer lines arrive in pieces.
constexpr int kSubtitleLineSize = 1000;

enum SubtitleLineMode { kLineBytes = 0, kLineUTF16LE = 1, kLineUTF16BE = 2 };

struct file_stream;

struct FileStreamCloser {
    void operator()(file_stream* stream) const;
};
using FileStreamPtr = std::unique_ptr<file_stream, FileStreamCloser>;

// Opens `path` read-only (null when it cannot be opened); "-" reads standard input.
FileStreamPtr open_file_stream(const char* path);
// A stream over a copy of `bytes`.
FileStreamPtr open_memory_stream(const std::string& bytes);
// Copies the next line, up to and including its line feed, into `buffer` (NUL-terminated;
// `size` at most kSubtitleLineSize) in `mode`. Returns the bytes written, or -1 at the end of
// the data when nothing was read.
int stream_read_text_line(file_stream& stream, char* buffer, int size, int mode);
// Moves to an absolute byte offset.
void stream_seek_to(file_stream& stream, int64_t offset);
// Skips a byte-order mark for `mode` when the stream stands at its start.
void stream_skip_byte_order_mark(file_stream& stream, int mode);
int64_t stream_size(const file_stream& stream);
// Up to `count` bytes from the start of the stream (the position is kept).
std::string stream_head(file_stream& stream, size_t count);
