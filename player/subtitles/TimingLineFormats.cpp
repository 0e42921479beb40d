/*
 * Reads MPSub and AQT entries one per call, and both readers rely on what earlier calls left in
 * the Reader. MPSub times are relative, so a running position is carried from entry to entry. An
 * AQT timing line gives only a start, so reading one entry also sets the end of the entry before
 * it.
 */
#include "player/subtitles/SubtitleFormatReader.h"

#include <cmath>
#include <cstdio>

// MPSub and AQT: a timing line, then the entry's text lines.

namespace subtitle_formats {

Read readMPSub(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        float pause, duration;
        if (std::sscanf(r.line, "%f %f", &pause, &duration) != 2)
            continue;
        // The pause counts from the end of the previous entry: at position 500 with a multiplier
        // of 100, "2 3" gives 700 to 1000, and the next pause counts from 1000. A rejected line
        // leaves the position as it was.
        const double start = r.mpsubPosition + pause * r.multiplier;
        const double end = r.mpsubPosition + (static_cast<double>(pause) + duration) * r.multiplier;
        if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || end < 0 || start > UINT32_MAX
            || end > UINT32_MAX)
            continue;
        r.mpsubPosition = end;
        entry.start = static_cast<uint32_t>(start);
        entry.end = static_cast<uint32_t>(end);
        while (r.readLine()) {
            const char* p = r.line;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (isBlank(p))
                break;
            std::string text = p;
            stripLineEnd(text);
            addLine(entry, std::move(text));
        }
        return Read::Entry;
    }
    return Read::End;
}

Read readAQT(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        long frame;
        if (std::sscanf(r.line, "-->> %ld", &frame) != 1 || !toUnit(frame, entry.start))
            continue;
        // The ends are unsigned, so at start 0 the subtraction would wrap to the largest value.
        if (subtitle_entry* previous = r.previous(); previous && entry.start > 0)
            previous->end = entry.start - 1;
        entry.end = entry.start;
        std::string first, second;
        if (r.readLine()) {
            long next;
            // A timing line here belongs to the next entry, so it is put back for the next call
            // instead of showing as text.
            if (std::sscanf(r.line, "-->> %ld", &next) == 1)
                r.unread();
            else
                first = r.line;
        }
        if (!first.empty() && r.readLine()) {
            long next;
            if (std::sscanf(r.line, "-->> %ld", &next) == 1)
                r.unread();
            else
                second = r.line;
        }
        stripLineEnd(first);
        stripLineEnd(second);
        // The previous entry already has its end, so a timing line without text still closes it.
        if (first.empty() && second.empty())
            return Read::End;
        subtitle_entry firstPart;
        splitAtBar(first.c_str(), firstPart);
        if (firstPart.lines() > 0)
            addLine(entry, firstPart.text[0]);
        splitAtBar(second.c_str(), entry);
        return Read::Entry;
    }
    return Read::End;
}

} // namespace subtitle_formats
