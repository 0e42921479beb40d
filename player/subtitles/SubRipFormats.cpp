/*
 * Four readers, each of which skips lines until one matches its time pattern, then fills one entry
 * from that time and the text below; running out of lines gives Read::End. Times become hundredths
 * of a second through clockTime. Two of the patterns hold a start only: readSubRip09 leaves the
 * end for its next call to set, while readSubViewer2 stores zero. Only readSubViewer converts
 * tags, through convertTags and styledTextLines.
 */
#include "player/subtitles/SubtitleFormatReader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "player/subtitles/StyledText.h"

// SubRip, SubRip 0.9, SubViewer and SubViewer 2.0: clock times, the text on the lines below.

namespace subtitle_formats {

// Expects a line such as "00:00:01.50,00:00:03.00", stored as 150 and 300, and takes just the one
// line after it as text. "Hello[br]world" becomes "Hello|world", which splitAtBar makes into two
// lines.
Read readSubRip(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        int h1, m1, s1, c1, h2, m2, s2, c2;
        if (std::sscanf(r.line, "%d:%d:%d.%d,%d:%d:%d.%d", &h1, &m1, &s1, &c1, &h2, &m2, &s2, &c2) != 8)
            continue;
        if (!clockTime(h1, m1, s1, c1, entry.start) || !clockTime(h2, m2, s2, c2, entry.end))
            continue;
        if (!r.readLine())
            return Read::End;
        // "[br]" breaks a line like "|" does.
        std::string text;
        for (const char* p = r.line; *p && *p != '\r' && *p != '\n'; ++p) {
            if (std::strncmp(p, "[br", 3) == 0) {
                text += '|';
                const char* close = std::strchr(p, ']');
                if (!close)
                    break;
                p = close;
                continue;
            }
            text += *p;
        }
        splitAtBar(text.c_str(), entry);
        return Read::Entry;
    }
    return Read::End;
}

Read readSubRip09(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        int h, m, s;
        if (std::sscanf(r.line, "[%d:%d:%d]", &h, &m, &s) != 3 || !clockTime(h, m, s, 0, entry.start))
            continue;
        // A start of 500 closes the previous entry at 499. This needs the entry returned last to
        // be in the reader's list before the next call; the test for zero keeps the unsigned
        // subtraction from wrapping.
        if (subtitle_entry* previous = r.previous(); previous && entry.start > 0)
            previous->end = entry.start - 1;
        if (!r.readLine())
            return Read::End;
        splitAtBar(r.line, entry);
        // A marker with a bare line below it has closed the previous entry above and adds none of
        // its own.
        if (entry.lines() == 0)
            return Read::End;
        return Read::Entry;
    }
    return Read::End;
}

// The switch of styled text that a SubRip tag stands for ("<i>" -> "{\i1}"); empty for the
// tags the labels cannot draw (font, colour), which go.
std::string_view switchForTag(std::string_view tag)
{
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing)
        tag.remove_prefix(1);
    if (tag.size() != 1)
        return {};
    switch (std::tolower(static_cast<unsigned char>(tag[0]))) {
    case 'b':
        return closing ? "{\\b0}" : "{\\b1}";
    case 'i':
        return closing ? "{\\i0}" : "{\\i1}";
    case 'u':
        return closing ? "{\\u0}" : "{\\u1}";
    default:
        return {};
    }
}

// Rebuilds the text with "<i>Hi</i>" as "{\i1}Hi{\i0}"; a "<" with no ">" after it ends the text
// there.
void convertTags(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close == std::string::npos)
                break;
            out += switchForTag(std::string_view(text).substr(i + 1, close - i - 1));
            i = close;
            continue;
        }
        out += text[i];
    }
    text = std::move(out);
}

Read readSubViewer(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        int h1, m1, s1, f1, h2, m2, s2, f2;
        char sep1[4], sep2[4];
        if (std::sscanf(
                r.line, "%d:%d:%d%3[,.:]%d --> %d:%d:%d%3[,.:]%d", &h1, &m1, &s1, sep1, &f1, &h2, &m2, &s2, sep2, &f2)
            != 10)
            continue;
        // The thousandths are checked before the division, as -5 / 10 is 0 and would hide the sign
        // from clockTime. A failed check does not leave the loop here, so the cue's text is still
        // read past.
        const bool timed = validComponents({ f1, f2 }) && clockTime(h1, m1, s1, f1 / 10, entry.start)
            && clockTime(h2, m2, s2, f2 / 10, entry.end);
        // An earlier cue that was turned down may have left its lines in the entry.
        entry.text.clear();
        gfx::TextTraits traits;
        while (r.readLine()) {
            if (isBlank(r.line))
                break;
            std::string text = r.line;
            stripLineEnd(text);
            convertTags(text);
            // `traits` goes in and comes back changed, so an "<i>" opened on one line still holds
            // on the next; each cue begins with fresh ones.
            std::vector<std::string> lines = styledTextLines(text, traits);
            // A line of tags alone keeps its place.
            if (lines.empty())
                lines.emplace_back();
            for (std::string& line : lines)
                addLine(entry, std::move(line));
        }
        if (timed && entry.lines() > 0)
            return Read::Entry;
    }
    return Read::End;
}

// Reads "{T 00:00:14:500" as a start of 1450, then takes lines up to one that begins with "}" or
// the end of the input, leaving out empty ones.
Read readSubViewer2(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        int h, m, s, f;
        if (r.line[0] != '{' || std::sscanf(r.line, "{T %d:%d:%d:%d", &h, &m, &s, &f) != 4)
            continue;
        if (!validComponents({ f }) || !clockTime(h, m, s, f / 10, entry.start))
            continue;
        entry.end = 0;
        while (r.readLine()) {
            if (r.line[0] == '}')
                break;
            std::string text = r.line;
            stripLineEnd(text);
            if (!text.empty())
                addLine(entry, std::move(text));
        }
        return Read::Entry;
    }
    return Read::End;
}

} // namespace subtitle_formats
