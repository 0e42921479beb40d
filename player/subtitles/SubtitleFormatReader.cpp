/*
 * Holds what the format readers share: a line source with one line of push-back, checked time
 * arithmetic in hundredths of a second, and helpers that clean, split and search text. The time
 * helpers report bad values by returning false, which lets a reader skip the cue. Text reaches an
 * entry through addLine, which enforces the limits on line count and length.
 */
#include "player/subtitles/SubtitleFormatReader.h"

#include <cstring>
#include <strings.h>

#include "platform/foundation/AsciiCase.h"

namespace subtitle_formats {

namespace {

// Largest clock component accepted before the arithmetic (keeps it far from overflow).
constexpr int64_t kMaxComponent = 100000000;

} // namespace

Reader::Reader(file_stream& s, int m, bool time, std::vector<subtitle_entry>& e)
    : stream(s)
    , mode(m)
    , multiplier(time ? 100.0 : 1.0)
    , entries(e)
{
}

bool Reader::readLine()
{
    // `line` still holds the last line read, so it is simply delivered again. There is room for
    // one: calling unread twice repeats the line once.
    if (pushedBack) {
        pushedBack = false;
        return true;
    }
    return stream_read_text_line(stream, line, kSubtitleLineSize, mode) >= 0;
}

void Reader::unread()
{
    pushedBack = true;
}

// The pointer goes stale once the list grows, so use it before another entry is added.
subtitle_entry* Reader::previous()
{
    return entries.empty() ? nullptr : &entries.back();
}

bool validComponents(std::initializer_list<int64_t> values)
{
    for (int64_t v : values) {
        if (v < 0 || v > kMaxComponent)
            return false;
    }
    return true;
}

// Leaves `out` as it was when the value does not fit.
bool toUnit(int64_t value, uint32_t& out)
{
    if (value < 0 || value > static_cast<int64_t>(UINT32_MAX))
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool clockTime(int64_t h, int64_t m, int64_t s, int64_t c, uint32_t& out)
{
    if (!validComponents({ h, m, s, c }))
        return false;
    // 1:02:03 with 45 hundredths is 360000 + 12000 + 300 + 45 = 372345. Minutes and seconds above
    // 59 are accepted and simply add up.
    return toUnit(h * 360000 + m * 6000 + s * 100 + c, out);
}

void addLine(subtitle_entry& entry, std::string text)
{
    if (entry.lines() >= kSubtitleMaxLines)
        return;
    // A line read whole can still grow past a line's room as its tags are rewritten; cut it
    // at a character's start.
    if (text.size() >= static_cast<size_t>(kSubtitleLineSize)) {
        size_t cut = kSubtitleLineSize - 1;
        // `cut` is the first byte to go. While it is a UTF-8 continuation byte (10xxxxxx), step
        // back to the lead byte, so that the whole character is dropped rather than split.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    entry.text.push_back(std::move(text));
}

void stripLineEnd(std::string& text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
}

bool isBlank(const char* text)
{
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    }
    return true;
}

// Runs of bars and line ends count as one break: "a||b" gives "a" and "b", and a trailing bar adds
// nothing. A leading bar does give an empty first line.
void splitAtBar(const char* text, subtitle_entry& entry)
{
    const char* p = text;
    // A bare line end is no text at all.
    if (*p == '\r' || *p == '\n')
        return;
    while (*p && entry.lines() < kSubtitleMaxLines) {
        const char* end = p;
        while (*end && *end != '|' && *end != '\n' && *end != '\r')
            ++end;
        addLine(entry, std::string(p, end));
        p = end;
        while (*p == '|' || *p == '\n' || *p == '\r')
            ++p;
    }
}

size_t findNoCase(const std::string& text, const char* what, size_t from)
{
    const size_t length = std::strlen(what);
    if (length == 0 || text.size() < length)
        return std::string::npos;
    // The cheap test of the first letter spares most positions the full comparison; a `from` at
    // the end of the text finds nothing.
    for (size_t i = from; i + length <= text.size(); ++i) {
        if (foundation::asciiLower(text[i]) == foundation::asciiLower(what[0])
            && strncasecmp(text.data() + i, what, length) == 0)
            return i;
    }
    return std::string::npos;
}

} // namespace subtitle_formats
