/*
 * Reads text lines from a file, standard input or a block of memory through one small buffer,
 * turning UTF-16 into UTF-8 on the way. The line readers ask available() for bytes and consume
 * them by advancing `pos`; available() slides the unread rest to the front and refills through
 * readAt(). A seek discards the buffer and starts again at a block boundary. Every refill names an
 * absolute position, so the descriptor's own file position plays no part.
 */
#include "player/subtitles/SubtitleStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr size_t kBufferSize = 2048;
// Standard input is read whole (it cannot seek back), up to this much.
constexpr size_t kMaxStandardInput = 64u << 20;
}

struct file_stream {
    int fd = -1;
    bool ownsFd = false;
    // Memory streams read from here instead of fd.
    std::string memory;
    bool isMemory = false;
    int64_t size = 0;
    // buffer[pos, length) are the bytes at offset + pos ...
    unsigned char buffer[kBufferSize];
    // pos <= length <= kBufferSize holds throughout; the next unread byte lies at offset + pos in
    // the data.
    size_t pos = 0;
    size_t length = 0;
    int64_t offset = 0;
    // Once set, available() stops trying to read; only a seek clears it.
    bool atEnd = false;

    ~file_stream()
    {
        if (ownsFd && fd >= 0)
            ::close(fd);
    }

    // Reads at `at` into the buffer tail; the bytes read.
    size_t readAt(int64_t at, unsigned char* into, size_t count)
    {
        if (isMemory) {
            if (at >= static_cast<int64_t>(memory.size()))
                return 0;
            size_t n = std::min(count, memory.size() - static_cast<size_t>(at));
            std::memcpy(into, memory.data() + at, n);
            return n;
        }
        size_t done = 0;
        // Loops because pread may return less than asked for. An error other than an interruption
        // ends the data just as end of file does.
        while (done < count) {
            ssize_t n = ::pread(fd, into + done, count - done, at + static_cast<int64_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    // Makes at least `need` bytes available at pos unless the data ends first.
    size_t available(size_t need)
    {
        // A result below `need` means the data has ended. `need` must not exceed kBufferSize, or
        // the refill could never satisfy it.
        size_t have = length - pos;
        if (have >= need || atEnd)
            return have;
        // Moving the rest down keeps a multi-byte unit in one piece: with pos 2046, length 2048
        // and need 4, the last two bytes go to the front, offset grows by 2046 and reading
        // continues behind them.
        if (pos > 0) {
            std::memmove(buffer, buffer + pos, have);
            offset += static_cast<int64_t>(pos);
            pos = 0;
            length = have;
        }
        while (length < kBufferSize) {
            size_t n = readAt(offset + static_cast<int64_t>(length), buffer + length, kBufferSize - length);
            if (n == 0) {
                atEnd = true;
                break;
            }
            length += n;
            if (length - pos >= need)
                break;
        }
        return length - pos;
    }
};

void FileStreamCloser::operator()(file_stream* stream) const
{
    // The destructor closes the descriptor if the stream owns it.
    delete stream;
}

FileStreamPtr open_file_stream(const char* path)
{
    if (!path)
        return nullptr;
    FileStreamPtr stream(new file_stream);
    if (std::strcmp(path, "-") == 0) {
        // Standard input cannot seek: read it whole.
        stream->isMemory = true;
        char chunk[kBufferSize];
        ssize_t n;
        // The limit is checked before each read, so the total can pass it by less than one chunk.
        while (stream->memory.size() < kMaxStandardInput && (n = ::read(0, chunk, sizeof chunk)) > 0)
            stream->memory.append(chunk, static_cast<size_t>(n));
        stream->size = static_cast<int64_t>(stream->memory.size());
        return stream;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    stream->fd = fd;
    // From here on the destructor closes fd, on whichever path the stream is dropped.
    stream->ownsFd = true;
    // This leaves the file position at the end, which does not matter because pread ignores it. A
    // descriptor that cannot seek reports size 0.
    off_t end = ::lseek(fd, 0, SEEK_END);
    stream->size = end < 0 ? 0 : end;
    return stream;
}

FileStreamPtr open_memory_stream(const std::string& bytes)
{
    FileStreamPtr stream(new file_stream);
    stream->isMemory = true;
    // The stream keeps its own copy, so `bytes` may go away before it does.
    stream->memory = bytes;
    stream->size = static_cast<int64_t>(bytes.size());
    return stream;
}

int64_t stream_size(const file_stream& stream)
{
    return stream.size;
}

// Target 5000 loads from block 4096 and skips 904 bytes. The skip is always shorter than the
// buffer, so a single available() call can cover it. A negative target means the start.
void stream_seek_to(file_stream& stream, int64_t target)
{
    if (target < 0)
        target = 0;
    // Refill from the block boundary below the target, then skip forward to it.
    const int64_t block = target - target % static_cast<int64_t>(kBufferSize);
    stream.offset = block;
    stream.pos = 0;
    stream.length = 0;
    // Without this, a seek back after reaching the end would find no data, since available() would
    // refuse to refill.
    stream.atEnd = false;
    size_t skip = static_cast<size_t>(target - block);
    stream.available(skip);
    // A target beyond the data stops at the last byte loaded.
    stream.pos = std::min(skip, stream.length);
}

// Reads from position 0 without touching the buffer or the read position, so it can be called
// between line reads. Data shorter than `count` gives a shorter string.
std::string stream_head(file_stream& stream, size_t count)
{
    std::string head(count, '\0');
    head.resize(stream.readAt(0, reinterpret_cast<unsigned char*>(head.data()), count));
    return head;
}

void stream_skip_byte_order_mark(file_stream& stream, int mode)
{
    // A mark counts only at the very start of the data; the same bytes further on stay part of the
    // text.
    if (stream.offset + static_cast<int64_t>(stream.pos) != 0)
        return;
    static const unsigned char utf8[] = { 0xEF, 0xBB, 0xBF };
    static const unsigned char le[] = { 0xFF, 0xFE };
    static const unsigned char be[] = { 0xFE, 0xFF };
    const unsigned char* mark = mode == kLineUTF16LE ? le : mode == kLineUTF16BE ? be : utf8;
    const size_t length = mode == kLineBytes ? 3 : 2;
    if (stream.available(length) >= length && std::memcmp(stream.buffer + stream.pos, mark, length) == 0)
        stream.pos += length;
}

namespace {

// Returns the bytes stored, newline included, or -1 when no data was left; an empty line therefore
// gives 1. A line too long for `out` continues in the next call: with size 8, "abcdefghij" and its
// newline arrive as "abcdefg", then "hij" with the newline.
int readBytesLine(file_stream& stream, char* out, int size)
{
    int written = 0;
    bool any = false;
    while (written < size - 1) {
        // Asking for one byte returns everything buffered, so a line that crosses a refill is
        // gathered over several rounds.
        size_t have = stream.available(1);
        if (have == 0)
            break;
        any = true;
        const unsigned char* start = stream.buffer + stream.pos;
        size_t room = static_cast<size_t>(size - 1 - written);
        size_t take = std::min(have, room);
        const void* newline = std::memchr(start, '\n', take);
        if (newline)
            take = static_cast<size_t>(static_cast<const unsigned char*>(newline) - start) + 1;
        std::memcpy(out + written, start, take);
        written += static_cast<int>(take);
        stream.pos += take;
        if (newline)
            break;
    }
    out[written] = '\0';
    return any ? written : -1;
}

// Writes one to four bytes without a NUL: 0xE9 becomes C3 A9. The caller has already combined or
// rejected surrogates.
int encodeUTF8(uint32_t code, char* out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

int readUTF16Line(file_stream& stream, char* out, int size, bool bigEndian)
{
    // Works out the address anew on each call, because available() may move the bytes and change
    // `pos` between two uses.
    auto unitAt = [&](size_t index) {
        const unsigned char* p = stream.buffer + stream.pos + index * 2;
        return bigEndian ? static_cast<uint32_t>(p[0] << 8 | p[1]) : static_cast<uint32_t>(p[1] << 8 | p[0]);
    };
    int written = 0;
    bool any = false;
    while (true) {
        // A single odd byte at the end of the data is not a unit and is never delivered.
        if (stream.available(2) < 2)
            break;
        any = true;
        uint32_t code = unitAt(0);
        size_t units = 1;
        bool invalid = false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (stream.available(4) >= 4 && unitAt(1) >= 0xDC00 && unitAt(1) <= 0xDFFF) {
                // For example D83D DE00: 0x3D shifted left by 10 is 0xF400, plus 0x10000 and 0x200
                // gives 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (unitAt(1) - 0xDC00);
                units = 2;
            } else {
                invalid = true;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            invalid = true;
        }
        if (invalid) {
            // A broken surrogate ends the line; the unit is dropped.
            stream.pos += 2;
            break;
        }
        char encoded[4];
        int length = encodeUTF8(code, encoded);
        // The character is not consumed, so the next call begins with it and none is split between
        // two lines.
        if (written + length > size - 1)
            break;
        std::memcpy(out + written, encoded, static_cast<size_t>(length));
        written += length;
        stream.pos += units * 2;
        if (code == '\n')
            break;
    }
    out[written] = '\0';
    // A line holding only a broken surrogate returns 0, not -1, so the caller can tell it from the
    // end of the data.
    return any ? written : -1;
}

} // namespace

// A `size` below 8 is raised to 8, so `buffer` must hold at least that many bytes. The result is
// the length without the NUL, or -1 at the end of the data.
int stream_read_text_line(file_stream& stream, char* buffer, int size, int mode)
{
    // Room for the longest UTF-8 character and the NUL, so every call makes progress.
    size = std::clamp(size, 8, kSubtitleLineSize);
    if (mode == kLineUTF16LE || mode == kLineUTF16BE)
        return readUTF16Line(stream, buffer, size, mode == kLineUTF16BE);
    return readBytesLine(stream, buffer, size);
}
