/*
 * Reads subtitle entries whose times count ticks of a resolution the script itself can set.
 * readJacoSub goes through the lines: directives starting with '#' update the resolution and shift
 * held in the Reader, and so affect the lines after them, while a timed line is converted to the
 * entry's units, joined with its continuations and stripped of its codes. Lines that do not parse
 * are skipped, and the call returns at the first entry it completes.
 */
#include "player/subtitles/SubtitleFormatReader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

// JacoSub: timed lines in ticks, directives that set the resolution and a shift.

namespace subtitle_formats {

namespace {

// A jacosub line joined with its continuations stops growing here.
constexpr size_t kMaxJoinedLine = kSubtitleLineSize - 1;
constexpr int64_t kJacoMaxResolution = 100000;

} // namespace

// After "#T" or "#S": the optional rest of the directive's word, then spaces.
const char* jacoArgument(const char* p, const char* rest)
{
    if (strncasecmp(p, rest, std::strlen(rest)) == 0)
        p += std::strlen(rest);
    // Refuses words that merely begin with the same letter: for "#TITLE" p stands at 'I', so it is
    // not taken as "#T".
    if (*p != ' ' && *p != '\t' && !std::isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+')
        return nullptr;
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

void jacoDirective(Reader& r, const char* p)
{
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
    if (kind == 'T') {
        const char* arg = jacoArgument(p + 2, "IMERES");
        long resolution;
        if (arg && std::sscanf(arg, "%ld", &resolution) == 1 && resolution > 0 && resolution <= kJacoMaxResolution)
            r.jacoResolution = resolution;
    } else if (kind == 'S') {
        const char* arg = jacoArgument(p + 2, "HIFT");
        if (!arg)
            return;
        int sign = 1;
        if (*arg == '-' || *arg == '+') {
            sign = *arg == '-' ? -1 : 1;
            ++arg;
        }
        unsigned h = 0, m = 0, s = 0, f = 0;
        // The longer forms go first, and a failed scan can leave values behind: "1:30.5" sets h to
        // 1 and m to 30 before the first one gives up, hence the zeroing in the later branches.
        if (std::sscanf(arg, "%u:%u:%u.%u", &h, &m, &s, &f) == 4) {
        } else if (std::sscanf(arg, "%u:%u.%u", &m, &s, &f) == 3) {
            h = 0;
        } else if (std::sscanf(arg, "%u.%u", &s, &f) >= 1) {
            h = m = 0;
        } else {
            return;
        }
        if (!validComponents({ h, m, s, f }))
            return;
        // Kept in ticks at the resolution of this moment: with 30, "#S -0:02.15" gives -(2 * 30 +
        // 15) = -75. A later "#T" does not rescale it.
        r.jacoShift
            = sign * ((static_cast<int64_t>(h) * 3600 + static_cast<int64_t>(m) * 60 + s) * r.jacoResolution + f);
    }
}

// Ticks to hundredths of a second: 75 ticks at resolution 30 with no shift give 250. The shift is
// added before dividing, since it is in ticks as well.
bool jacoTime(const Reader& r, int64_t ticks, uint32_t& out)
{
    return toUnit((ticks + r.jacoShift) * 100 / r.jacoResolution, out);
}

Read readJacoSub(Reader& r, subtitle_entry& entry)
{
    char text[kSubtitleLineSize];
    while (r.readLine()) {
        const char* p = r.line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '#') {
            jacoDirective(r, p);
            continue;
        }
        unsigned h1, m1, s1, f1, h2, m2, s2, f2;
        int64_t startTicks, endTicks;
        // The 999 must stay below kSubtitleLineSize, as sscanf adds a terminating zero. A line
        // with times but no text matches eight fields and is skipped.
        if (std::sscanf(p, "%u:%u:%u.%u %u:%u:%u.%u %999[^\n\r]", &h1, &m1, &s1, &f1, &h2, &m2, &s2, &f2, text) == 9) {
            if (!validComponents({ h1, m1, s1, f1, h2, m2, s2, f2 }))
                continue;
            startTicks = f1 + r.jacoResolution * (static_cast<int64_t>(h1) * 3600 + static_cast<int64_t>(m1) * 60 + s1);
            endTicks = f2 + r.jacoResolution * (static_cast<int64_t>(h2) * 3600 + static_cast<int64_t>(m2) * 60 + s2);
        } else if (std::sscanf(p, "@%u @%u %999[^\n\r]", &h1, &h2, text) == 3) {
            if (!validComponents({ h1, h2 }))
                continue;
            // These numbers are ticks already, so the resolution is not applied.
            startTicks = h1;
            endTicks = h2;
        } else {
            continue;
        }
        if (!jacoTime(r, startTicks, entry.start) || !jacoTime(r, endTicks, entry.end))
            continue;

        // A backslash at the end joins the next line.
        std::string raw = text;
        // The size is tested before readLine, so a full text does not use up another line. A final
        // backslash with nothing to join is dropped by the loop below.
        while (!raw.empty() && raw.back() == '\\' && raw.size() < kMaxJoinedLine && r.readLine()) {
            raw.pop_back();
            std::string next = r.line;
            stripLineEnd(next);
            raw += next;
        }
        if (raw.size() > kMaxJoinedLine)
            raw.resize(kMaxJoinedLine);

        size_t at = 0;
        // A first word starting with a letter or '[' is taken as directives and not shown: "JL
        // Hello" sets alignment 1 and shows "Hello".
        if (!raw.empty() && (std::isalpha(static_cast<unsigned char>(raw[0])) || raw[0] == '[')) {
            size_t wordEnd = raw.find_first_of(" \t");
            std::string directive = raw.substr(0, wordEnd);
            if (directive.find("RDB") != std::string::npos || directive.find("RDC") != std::string::npos
                || directive.find("RLB") != std::string::npos || directive.find("RLG") != std::string::npos)
                continue;
            entry.alignment = directive.find("JL") != std::string::npos ? 1
                : directive.find("JR") != std::string::npos             ? 3
                                                                        : 2;
            at = wordEnd == std::string::npos ? raw.size() : wordEnd;
        }

        std::string current;
        auto finish = [&] {
            while (!current.empty() && current.back() == ' ')
                current.pop_back();
            if (!current.empty())
                addLine(entry, current);
            current.clear();
        };
        for (; at < raw.size(); ++at) {
            char c = raw[at];
            if (c == ' ' || c == '\t' || c == '~') {
                if (!current.empty() && current.back() != ' ')
                    current += ' ';
            } else if (c == '{') {
                // Without a closing brace the rest of the text is dropped.
                size_t close = raw.find('}', at);
                at = close == std::string::npos ? raw.size() : close;
            } else if (c == '\\' && at + 1 < raw.size()) {
                char code = raw[at + 1];
                if (code == 'n') {
                    finish();
                    ++at;
                } else if (code == 'C' || code == 'F' || code == 'c' || code == 'f') {
                    // Lands on the character after the code letter, so the loop's increment drops
                    // that one too.
                    at += 2;
                } else if (code == '\\') {
                    current += '\\';
                    ++at;
                } else if (std::strchr("BIUDNTbiudt", code)) {
                    // These codes are dropped with their letter; for an unlisted one just the
                    // backslash goes and the letter is shown.
                    ++at;
                }
            } else if (c != '\\') {
                current += c;
            }
        }
        finish();
        return Read::Entry;
    }
    return Read::End;
}

} // namespace subtitle_formats
