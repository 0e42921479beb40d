/*
 * Reads one entry per line in either format, skipping lines that do not match and leaving the text
 * to splitAtBar.
 */
#include "player/subtitles/SubtitleFormatReader.h"

#include <cstdio>

// MicroDVD (frames in braces) and MPL2 (deciseconds in brackets): one line per entry.

namespace subtitle_formats {

Read readMicroDVD(Reader& r, subtitle_entry& entry)
{
    char text[kSubtitleLineSize];
    while (r.readLine()) {
        long start = 0, end = 0;
        // "{10}{}Hi" matches here and gets end 0. For "{10}{20}Hi" this scan stops after the first
        // number and the next one reads both.
        if (std::sscanf(r.line, "{%ld}{}%999[^\r\n]", &start, text) == 2) {
            end = 0;
        } else if (std::sscanf(r.line, "{%ld}{%ld}%999[^\r\n]", &start, &end, text) != 3) {
            continue;
        }
        if (!toUnit(start, entry.start) || !toUnit(end, entry.end))
            continue;
        splitAtBar(text, entry);
        return Read::Entry;
    }
    return Read::End;
}

Read readMPL2(Reader& r, subtitle_entry& entry)
{
    char text[kSubtitleLineSize];
    while (r.readLine()) {
        long start, end;
        if (std::sscanf(r.line, "[%ld][%ld]%999[^\r\n]", &start, &end, text) != 3)
            continue;
        // The bound is checked before the multiplication so that times 10 cannot overflow; 15
        // deciseconds become 150 hundredths.
        if (start < 0 || end < 0 || start > (1L << 40) || end > (1L << 40) || !toUnit(start * 10, entry.start)
            || !toUnit(end * 10, entry.end))
            continue;
        splitAtBar(text, entry);
        return Read::Entry;
    }
    return Read::End;
}

} // namespace subtitle_formats
