/*
 * Parses a SAMI file held in memory as one string and hands out one cue per call. The first
 * readSAMI call gathers the lines into `r.sami` and picks up the slack time; every call then
 * searches on from `r.samiPos`, which moves forward past rejected cues too. A cue's text runs up
 * to the next "Start=", whose number also gives the end time, and samiFinishLine adds the tidied
 * lines to the entry.
 */
#include "player/subtitles/SubtitleFormatReader.h"

#include <cctype>
#include <strings.h>

// SAMI: markup read as a whole, an entry per "Start=".

namespace subtitle_formats {

namespace {

// Bytes of a SAMI file read (it is parsed as a whole).
constexpr size_t kMaxSamiBytes = 16u << 20;
// A SAMI line stops growing here; the rest of it up to the next break is dropped.
constexpr size_t kMaxSamiLine = kSubtitleLineSize - 1;

} // namespace

// Reads a number after optional quotes and spaces; false when there are no digits.
bool samiNumber(const std::string& text, size_t at, int64_t& value)
{
    while (at < text.size() && (text[at] == '"' || text[at] == '\'' || text[at] == ' '))
        ++at;
    size_t digits = 0;
    value = 0;
    // At most twelve digits are taken, which keeps the product well inside int64_t.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 12) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    return digits > 0;
}

// Squeezes runs of spaces to one and trims both ends, so "  a   b " is added as "a b" and a line
// of spaces adds nothing. `current` is emptied either way, ready for the next line.
void samiFinishLine(std::string& current, subtitle_entry& entry)
{
    std::string squeezed;
    for (char c : current) {
        if (c == ' ' && (squeezed.empty() || squeezed.back() == ' '))
            continue;
        squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    if (!squeezed.empty())
        addLine(entry, std::move(squeezed));
    current.clear();
}

Read readSAMI(Reader& r, subtitle_entry& entry)
{
    if (!r.samiLoaded) {
        r.samiLoaded = true;
        while (r.sami.size() < kMaxSamiBytes && r.readLine())
            r.sami += r.line;
        size_t slack = findNoCase(r.sami, "Slacktime:", 0);
        int64_t value;
        // The file counts in thousandths of a second, entries in hundredths: a slack of 1000 is
        // kept as 100.
        if (slack != std::string::npos && samiNumber(r.sami, slack + 10, value))
            r.samiSlack = value / 10;
    }
    const std::string& text = r.sami;
    while (true) {
        size_t at = findNoCase(text, "Start=", r.samiPos);
        if (at == std::string::npos)
            return Read::End;
        r.samiPos = at + 6;
        int64_t start;
        if (!samiNumber(text, at + 6, start))
            continue;
        size_t tagEnd = text.find('>', at);
        if (tagEnd == std::string::npos)
            return Read::End;
        size_t next = findNoCase(text, "Start=", tagEnd);
        size_t textEnd = next == std::string::npos ? text.size() : next;
        int64_t nextStart = 0;
        // The cue ends one hundredth before the next one starts: starts of 1500 and 4000 give 150
        // to 399. Without a readable next start, the slack is added to this start instead.
        int64_t end = next != std::string::npos && samiNumber(text, next + 6, nextStart) ? nextStart / 10 - 1
                                                                                         : start / 10 + r.samiSlack;
        r.samiPos = textEnd;
        if (!toUnit(start / 10, entry.start))
            continue;
        if (!toUnit(end, entry.end))
            entry.end = 0;

        std::string current;
        for (size_t i = tagEnd + 1; i < textEnd && entry.lines() < kSubtitleMaxLines; ++i) {
            char c = text[i];
            if (c == '<') {
                if (textEnd - i >= 3 && strncasecmp(text.data() + i, "<br", 3) == 0)
                    samiFinishLine(current, entry);
                size_t close = text.find('>', i);
                // The range stops at the next "Start=", inside that cue's own tag, so the tag's
                // ">" lies beyond `textEnd` and the clamp drops its opening part.
                i = close == std::string::npos || close >= textEnd ? textEnd : close;
            } else if (c == '{') {
                size_t close = text.find('}', i);
                size_t blockEnd = close == std::string::npos || close >= textEnd ? textEnd : close;
                // "\a" with one or two digits sets the alignment, so "\a10" gives 10. Values
                // outside 1 to 11 are ignored, and the last valid one wins.
                for (size_t k = i; k + 2 < blockEnd; ++k) {
                    if (text[k] == '\\' && text[k + 1] == 'a'
                        && std::isdigit(static_cast<unsigned char>(text[k + 2]))) {
                        int code = text[k + 2] - '0';
                        if (k + 3 < blockEnd && std::isdigit(static_cast<unsigned char>(text[k + 3])))
                            code = code * 10 + (text[k + 3] - '0');
                        if (code >= 1 && code <= 11)
                            entry.alignment = static_cast<unsigned char>(code);
                    }
                }
                i = blockEnd;
            } else if (c == '&' && textEnd - i >= 6 && strncasecmp(text.data() + i, "&nbsp;", 6) == 0) {
                if (current.size() < kMaxSamiLine)
                    current += ' ';
                i += 5;
            } else if (c == '\t' || c == '\r' || c == '\n') {
                // Words on separate source lines stay apart.
                if (current.size() < kMaxSamiLine)
                    current += ' ';
            } else if (current.size() < kMaxSamiLine) {
                current += c;
            }
        }
        samiFinishLine(current, entry);
        // A cue of "&nbsp;" alone has no lines and is passed over, though its start has already
        // served as the end of the cue before. The reset keeps its alignment out of the next cue.
        if (entry.lines() > 0)
            return Read::Entry;
        entry = subtitle_entry {};
    }
}

} // namespace subtitle_formats
