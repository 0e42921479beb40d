/*
 * Checks that subtitle text comes out as UTF-8 lines whatever its source: single bytes or UTF-16
 * of either byte order, from memory or from a file. The tests build the bytes by hand, open a
 * stream on them and read until the reader returns a negative count. Reading moves the stream's
 * position, so the order of skips, seeks and reads within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/subtitles/SubtitleStream.h"
#include "tests/support/TestSupport.h"

namespace {

// Zero is a valid count and only a negative one ends the loop. `size` must not exceed
// kSubtitleLineSize, the real size of the buffer. Lines are copied as C strings, so a zero
// character inside one would cut it short here.
std::vector<std::string> readAll(file_stream& stream, int mode, int size = kSubtitleLineSize)
{
    std::vector<std::string> lines;
    char buffer[kSubtitleLineSize];
    while (stream_read_text_line(stream, buffer, size, mode) >= 0)
        lines.emplace_back(buffer);
    return lines;
}

// Writes the low byte first, one code unit at a time and without checking pairs, so tests can also
// build broken UTF-16.
std::string utf16le(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(SubtitleStream, Lines)
{
    // Line ends stay in the result, "\r\n" included, and a last line without one is still
    // returned. The big-endian case passes its length of 6 because its first byte is zero and
    // would otherwise end the string at once.
    struct Case {
        const char* name;
        std::string bytes;
        int mode;
        std::vector<std::string> lines;
    } cases[] = {
        { "bytes", "a\r\nbc\n\nlast", kLineBytes, { "a\r\n", "bc\n", "\n", "last" } },
        { "utf16le", utf16le(u"h\u00e9\n\u4e2d"), kLineUTF16LE, { "h\xc3\xa9\n", "\xe4\xb8\xad" } },
        { "utf16be", std::string("\0a\0\n\0b", 6), kLineUTF16BE, { "a\n", "b" } },
        // A surrogate pair becomes one four-byte character.
        { "surrogate_pair", utf16le(u"\U0001F600!\n"), kLineUTF16LE, { "\xf0\x9f\x98\x80!\n" } },
        // A lone surrogate ends the line; the text after it starts the next.
        { "lone_surrogate", utf16le(u"ab") + utf16le(std::u16string(1, char16_t(0xD800))) + utf16le(u"cd\n"),
            kLineUTF16LE, { "ab", "cd\n" } },
        // An odd byte at the end is not half a character.
        { "odd_tail", utf16le(u"x") + "y", kLineUTF16LE, { "x" } },
        { "empty", "", kLineBytes, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStreamPtr stream = open_memory_stream(c.bytes);
        EXPECT_EQ(readAll(*stream, c.mode), c.lines);
    }
}

TEST(SubtitleStream, LongLinesComeInPieces)
{
    // The 2501 bytes split as 999 + 999 + 503, and the newline belongs to the last piece.
    FileStreamPtr bytes = open_memory_stream(std::string(2500, 'x') + "\n");
    std::vector<std::string> lines = readAll(*bytes, kLineBytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 999u);
    EXPECT_EQ(lines[2], std::string(502, 'x') + "\n");

    // Three-byte characters are never split across pieces.
    FileStreamPtr wide = open_memory_stream(utf16le(std::u16string(700, u'\u4e2d')));
    // 700 characters of three bytes make 2100: 333 characters fill a piece of 999 bytes, twice,
    // and 102 bytes remain. The sum shows that none is lost or repeated.
    lines = readAll(*wide, kLineUTF16LE);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), 999u);
    EXPECT_EQ(lines[0].size() + lines[1].size() + lines[2].size(), 2100u);
}

TEST(SubtitleStream, FileSeekAndByteOrderMark)
{
    testsupport::TempDir dir;
    // The literal is split because "f" is a hex digit and would otherwise be read as part of the
    // \xBF escape.
    std::string content = "\xEF\xBB\xBF"
                          "first\n";
    for (int i = 0; i < 1000; ++i)
        content += "line " + std::to_string(i) + "\n";
    testsupport::writeFile(dir / "f.txt", content);
    FileStreamPtr stream = open_file_stream((dir / "f.txt").c_str());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream_size(*stream), static_cast<int64_t>(content.size()));
    stream_skip_byte_order_mark(*stream, kLineBytes);
    char buffer[kSubtitleLineSize];
    ASSERT_GE(stream_read_text_line(*stream, buffer, kSubtitleLineSize, kLineBytes), 0);
    EXPECT_STREQ(buffer, "first\n");

    // A seek past the first buffer lands on the byte asked for.
    const size_t at = content.find("line 700\n");
    stream_seek_to(*stream, static_cast<int64_t>(at));
    ASSERT_GE(stream_read_text_line(*stream, buffer, kSubtitleLineSize, kLineBytes), 0);
    EXPECT_STREQ(buffer, "line 700\n");
    // Going back to 0 does not skip the mark again, so its three bytes now come out as part of the
    // first line.
    stream_seek_to(*stream, 0);
    ASSERT_GE(stream_read_text_line(*stream, buffer, kSubtitleLineSize, kLineBytes), 0);
    EXPECT_STREQ(buffer,
        "\xEF\xBB\xBF"
        "first\n");
    // The first line has just been read, which leaves the 1000 numbered ones.
    EXPECT_EQ(readAll(*stream, kLineBytes).size(), 1000u);

    EXPECT_EQ(open_file_stream((dir / "missing").c_str()), nullptr);
}

} // namespace
