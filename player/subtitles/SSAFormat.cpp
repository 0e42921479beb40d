#include "player/subtitles/SubtitleFormatReader.h"

#include <cstdio>
#include <cstring>

#include "player/subtitles/StyledText.h"

// SSA and ASS: "Dialogue:" lines with style fields before the text.

namespace subtitle_formats {

namespace {

// The style-field comma count the ssa reader starts from.
constexpr int kSsaFirstComma = 4;

} // namespace

Read readSSA(Reader& r, subtitle_entry& entry)
{
    char text[kSubtitleLineSize];
    while (r.readLine()) {
        r.ssaStyles.readLine(r.line);
        int layer, h1, m1, s1, c1, h2, m2, s2, c2;
        if (std::sscanf(r.line, "Dialogue: Marked=%d,%d:%d:%d.%d,%d:%d:%d.%d,%999[^\n\r]", &layer, &h1, &m1, &s1, &c1,
                &h2, &m2, &s2, &c2, text)
                != 10
            && std::sscanf(r.line, "Dialogue: %d,%d:%d:%d.%d,%d:%d:%d.%d,%999[^\n\r]", &layer, &h1, &m1, &s1, &c1, &h2,
                   &m2, &s2, &c2, text)
                != 10)
            continue;
        if (!clockTime(h1, m1, s1, c1, entry.start) || !clockTime(h2, m2, s2, c2, entry.end))
            continue;
        // The text follows the style fields; a comma followed by a space belongs to the text,
        // as does one after an override block opens ("{\pos(10,20)}"), and the field count found
        // on earlier lines caps where the text may start.
        const char* p = std::strchr(text, ',');
        if (!p)
            continue;
        ++p;
        const char* block = std::strchr(p, '{');
        int count = kSsaFirstComma;
        while (count < r.ssaCommaLimit) {
            const char* comma = std::strchr(p, ',');
            if (!comma || comma[1] == ' ' || (block && comma > block))
                break;
            p = comma + 1;
            ++count;
        }
        if (count < r.ssaCommaLimit)
            r.ssaCommaLimit = count;
        if (*p == ',')
            ++p;
        const std::string styled = r.ssaStyles.switchesFor(std::string_view(text, std::strcspn(text, ","))) + p;
        for (std::string& line : styledTextLines(styled))
            addLine(entry, std::move(line));
        return Read::Entry;
    }
    return Read::End;
}

} // namespace subtitle_formats
