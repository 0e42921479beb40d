/*
 * Three readers for formats that keep an entry's time and text on one line. Each goes through the
 * lines until one parses, fills the entry and returns, with the text handed to splitAtBar or
 * addLine. A missing end time is handled per format: VPlayer stores 0, RT adds a default length to
 * the start.
 */
#include "player/subtitles/SubtitleFormatReader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

// VPlayer, RT and PJS: an entry's time and text on one line.

namespace subtitle_formats {

namespace {

constexpr int64_t kRtDefaultLength = 200; // centiseconds

} // namespace

Read readVPlayer(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        int h, m, s, consumed = 0;
        char separator;
        // %n is not counted in sscanf's result, so consumed is tested on its own; it tells where
        // the text starts. %c accepts any single character as the separator.
        if (std::sscanf(r.line, "%d:%d:%d%c%n", &h, &m, &s, &separator, &consumed) < 4 || consumed == 0)
            continue;
        const char* text = r.line + consumed;
        if (!clockTime(h, m, s, 0, entry.start) || entry.start == 0 || *text == '|')
            continue;
        entry.end = 0;
        splitAtBar(text, entry);
        return Read::Entry;
    }
    return Read::End;
}

// "s.f", "m:s", "m:s.f" or "h:m:s.f".
bool rtTime(const std::string& value, uint32_t& out)
{
    int h = 0, m = 0, s = 0, f = 0, n = 0;
    const char* v = value.c_str();
    if (std::sscanf(v, "%d:%d:%d.%d", &h, &m, &s, &f) == 4) {
    } else if (std::sscanf(v, "%d:%d.%d", &m, &s, &f) == 3) {
        h = 0;
    } else if (std::sscanf(v, "%d:%d%n", &m, &s, &n) == 2 && v[n] == '\0') {
        // Reaching the end of the text is required so that "1:30:15" does not pass as 1:30; having
        // no fraction, it fits no form and is refused.
        h = 0;
        f = 0;
    } else if (std::sscanf(v, "%d.%d", &s, &f) == 2) {
        h = m = 0;
    } else {
        return false;
    }
    return validComponents({ f }) && clockTime(h, m, s, f / 10, out);
}

// The quoted value of `name` (first letter in either case) inside `tag`.
bool rtAttribute(const std::string& tag, const char* name, std::string& value)
{
    std::string lower = name, upper = name;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    // The capitalised spelling is tried first, and the equals sign and quote must follow the name
    // directly.
    for (const std::string& candidate : { upper + "=\"", lower + "=\"" }) {
        size_t at = tag.find(candidate);
        if (at == std::string::npos)
            continue;
        at += candidate.size();
        size_t close = tag.find('"', at);
        if (close == std::string::npos)
            return false;
        value = tag.substr(at, close - at);
        return true;
    }
    return false;
}

Read readRT(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        std::string line = r.line;
        size_t open = line.find_first_not_of(" \t");
        if (open == std::string::npos || (line.compare(open, 5, "<Time") != 0 && line.compare(open, 5, "<time") != 0))
            continue;
        size_t close = line.find('>', open);
        if (close == std::string::npos)
            continue;
        const std::string tag = line.substr(open, close - open);
        std::string begin, end;
        if (!rtAttribute(tag, "Begin", begin) || !rtTime(begin, entry.start))
            continue;
        // A missing or unreadable End is replaced: a start of 500 gives an end of 700.
        if (!rtAttribute(tag, "End", end) || !rtTime(end, entry.end)) {
            if (!toUnit(static_cast<int64_t>(entry.start) + kRtDefaultLength, entry.end))
                continue;
        }
        // The search starts at the end of the time tag. Both spellings have eight characters,
        // which the + 8 below relies on.
        size_t clear = line.find("<clear/>", close);
        if (clear == std::string::npos)
            clear = line.find("<Clear/>", close);
        if (clear == std::string::npos)
            continue;
        std::string text = line.substr(clear + 8);
        stripLineEnd(text);
        if (text.empty())
            continue;
        splitAtBar(text.c_str(), entry);
        return Read::Entry;
    }
    return Read::End;
}

Read readPJS(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        const char* p = r.line;
        while (*p == ' ' || *p == '\t')
            ++p;
        // A blank line ends the subtitles here, unlike lines that merely fail to parse, which are
        // skipped.
        if (*p == '\0' || *p == '\r' || *p == '\n')
            return Read::End;
        long start, end;
        int consumed = 0;
        if (std::sscanf(p, "%ld,%ld,%n", &start, &end, &consumed) < 2 || consumed == 0)
            continue;
        const char* q = p + consumed;
        while (*q == ' ' || *q == '\t')
            ++q;
        if (*q != '"')
            continue;
        // Clamping comes before the multiplication so that it cannot overflow: 12 becomes 120, and
        // any negative number becomes -10.
        if (!toUnit(static_cast<int64_t>(std::clamp(start, -1L, 1L << 40)) * 10, entry.start)
            || !toUnit(static_cast<int64_t>(std::clamp(end, -1L, 1L << 40)) * 10, entry.end))
            continue;
        ++q;
        // The text also ends at the line's end, so a missing closing quote is accepted.
        const char* close = q;
        while (*close && *close != '"' && *close != '\r' && *close != '\n')
            ++close;
        addLine(entry, std::string(q, close));
        return Read::Entry;
    }
    return Read::End;
}

} // namespace subtitle_formats
