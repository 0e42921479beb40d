/*
 * Recognises which of fourteen subtitle formats a file uses and turns the file into a list of
 * timed text entries. parseStream tries the possible line modes until detectLine knows a line,
 * then parseAs rewinds and calls readEntry over and over, which hands the work to that format's
 * reader. The readers share one Reader, which carries the stream, the current line and whatever
 * state must last from one entry to the next. Times come out as centiseconds when uses_time is set
 * and as frame counts otherwise. After reading, parseAs sorts the entries, settles overlaps and
 * records the text encoding, in that order.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/foundation/AsciiCase.h"
#include "player/subtitles/AssStyles.h"
#include "player/subtitles/StyledText.h"
#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleStream.h"

// Subtitle files arrive from anywhere (uploads, shares, the cloud): every reader below is
// bounded in line length, lines per entry, entries per file and text kept, and a malformed
// entry is passed over while the rest of the file loads.

namespace {

// Lines looked at per line mode to recognise the format.
constexpr int kDetectLines = 100;
// Entries and text bytes one file may give.
constexpr size_t kMaxEntries = 100000;
// 32 MiB. The total is checked before an entry is read, so the last entry taken may carry it
// slightly past this figure.
constexpr size_t kMaxTextBytes = 32u << 20;
// Bytes of a SAMI file read (it is parsed as a whole).
constexpr size_t kMaxSamiBytes = 16u << 20;
// A jacosub line joined with its continuations stops growing here.
constexpr size_t kMaxJoinedLine = kSubtitleLineSize - 1;
// A SAMI line stops growing here; the rest of it up to the next break is dropped.
constexpr size_t kMaxSamiLine = kSubtitleLineSize - 1;
// The style-field comma count the ssa reader starts from, and its first limit.
constexpr int kSsaFirstComma = 4;
// More commas than the fields before the text need, so the first dialogue line of a file is
// limited by its own content and not by this number.
constexpr int kSsaCommaLimit = 32;
constexpr int64_t kSamiDefaultSlack = 2000; // centiseconds
// Used by readRT when a tag has no readable End: a Begin at 500 then ends at 700.
constexpr int64_t kRtDefaultLength = 200; // centiseconds
constexpr int64_t kJacoDefaultResolution = 30;
// Together with kMaxComponent this keeps jacoTime inside 64 bits: the largest clock gives about
// 3.7e16 ticks, a shift of the same size doubles that, and the factor of 100 brings it to about
// 7.3e18, under the limit of 9.2e18.
constexpr int64_t kJacoMaxResolution = 100000;
// Largest clock component accepted before the arithmetic (keeps it far from overflow).
constexpr int64_t kMaxComponent = 100000000;

// A reader gives one entry, or says the file has no more.
enum class Read { Entry, End };

// What the reading of one file carries from entry to entry. parseAs makes one per file; it keeps
// the stream and the entry list by reference, so both must outlive it.
struct Reader {
    // The multiplier turns the numbers of an mpsub file into the entries' unit: seconds times 100
    // are centiseconds, while frame counts stay as they are.
    Reader(file_stream& s, int m, bool time, std::vector<subtitle_entry>& e)
        : stream(s)
        , mode(m)
        , multiplier(time ? 100.0 : 1.0)
        , entries(e)
    {
    }

    file_stream& stream;
    int mode;
    double multiplier;
    // The entries accepted so far, not the one being read. Readers of formats without end times
    // reach back into it to close the last entry.
    std::vector<subtitle_entry>& entries;

    // Overwritten by the next real read, so text needed after that has to be copied out first.
    char line[kSubtitleLineSize] = {};
    bool pushedBack = false;

    // Per-file state: a new file starts from the defaults.
    double mpsubPosition = 0;
    // Lowered by readSSA as dialogue lines show how many fields come before the text; it does not
    // rise again within a file.
    int ssaCommaLimit = kSsaCommaLimit;
    AssStyles ssaStyles;
    // Ticks per second, and the divisor in jacoTime, so it must stay above zero.
    int64_t jacoResolution = kJacoDefaultResolution;
    // Added to both times of an entry. It is counted in ticks of the resolution in force when the
    // shift directive was read.
    int64_t jacoShift = 0;
    std::string sami;
    // Where the next search for "Start=" begins. It must move forward on each pass, or readSAMI
    // would find the same tag for ever.
    size_t samiPos = 0;
    bool samiLoaded = false;
    // How long an entry lasts when no readable start follows it.
    int64_t samiSlack = kSamiDefaultSlack;

    // A pushed-back line is still in the buffer, so the call just clears the flag and reports
    // success. There is room for one such line, and unread must come before another read replaces
    // it.
    bool readLine()
    {
        if (pushedBack) {
            pushedBack = false;
            return true;
        }
        return stream_read_text_line(stream, line, kSubtitleLineSize, mode) >= 0;
    }
    // The line just read is read again next time.
    void unread() { pushedBack = true; }
    // Null until a first entry has been stored. The pointer is into a vector that grows, so use it
    // at once and do not keep it across entries.
    subtitle_entry* previous() { return entries.empty() ? nullptr : &entries.back(); }
};

// Limits size, not clock sense: 75 minutes passes, a negative value or one above 100000000 does
// not. Callers that divide a fraction by 10 check it here first, because -5 / 10 is 0 in C++ and
// the sign would be lost.
bool validComponents(std::initializer_list<int64_t> values)
{
    for (int64_t v : values) {
        if (v < 0 || v > kMaxComponent)
            return false;
    }
    return true;
}

// A value in the entries' unit, or false when it falls outside it.
bool toUnit(int64_t value, uint32_t& out)
{
    // The result is left untouched on failure, so a caller that carries on must set it or try
    // another entry.
    if (value < 0 || value > static_cast<int64_t>(UINT32_MAX))
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// 0:01:02.50 gives 6000 + 200 + 50 = 6250. The components are checked before the sum, which keeps
// the products small enough for 64 bits; the sum must then fit 32 bits, which allows a little over
// 11930 hours.
bool clockTime(int64_t h, int64_t m, int64_t s, int64_t c, uint32_t& out)
{
    if (!validComponents({ h, m, s, c }))
        return false;
    return toUnit(h * 360000 + m * 6000 + s * 100 + c, out);
}

// A full entry drops further lines silently, so readers can keep consuming a long entry's text
// without counting it themselves.
void addLine(subtitle_entry& entry, std::string text)
{
    if (entry.lines() >= kSubtitleMaxLines)
        return;
    // A line read whole can still grow past a line's room as its tags are rewritten; cut it
    // at a character's start.
    if (text.size() >= static_cast<size_t>(kSubtitleLineSize)) {
        size_t cut = kSubtitleLineSize - 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back over them lands on
        // the character's first byte, and cutting there drops the whole character and not half of
        // it.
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

// The text up to "|", a line end or the end is a line; separators after it are skipped.
void splitAtBar(const char* text, subtitle_entry& entry)
{
    // "a||b" gives the lines "a" and "b", since a run of separators counts as one. A leading bar
    // does make an empty first line: "|a" gives "" and "a".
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

// Compares ASCII letters without case and returns npos when nothing matches. A start past the end
// of the text finds nothing, and an empty search string is refused, as it would match everywhere.
size_t findNoCase(const std::string& text, const char* what, size_t from)
{
    const size_t length = std::strlen(what);
    if (length == 0 || text.size() < length)
        return std::string::npos;
    for (size_t i = from; i + length <= text.size(); ++i) {
        // The first letter is compared alone to spare a library call at most positions, which
        // counts when a whole SAMI file is searched.
        if (foundation::asciiLower(text[i]) == foundation::asciiLower(what[0])
            && strncasecmp(text.data() + i, what, length) == 0)
            return i;
    }
    return std::string::npos;
}

// ---- detection ----

struct Detected {
    SubtitleFormat format;
    // True when the entries hold centiseconds, false when they hold frames. The mpsub format can
    // be either, so this cannot be derived from the format alone.
    bool usesTime;
};

// Tests one line against the opening pattern of each format and stops at the first match, so the
// order of the tests is part of the result. sscanf returns the number of values it stored and does
// not report whether literal text after the last one matched.
bool detectLine(const char* line, Detected& out)
{
    int a, b, c, d, e, f, g, h;
    int n = 0;
    char sep1[4], sep2[4], letter;
    auto found = [&](SubtitleFormat format, bool usesTime) {
        out = { format, usesTime };
        return true;
    };
    if (std::sscanf(line, "{%d}{%d}", &a, &b) == 2)
        return found(SubtitleFormat::microdvd, false);
    n = 0;
    // Here the count alone would accept "{10}" followed by anything. %n is stored only once "{}"
    // has matched too, so a positive n proves an empty second bracket.
    if (std::sscanf(line, "{%d}{}%n", &a, &n) == 1 && n > 0)
        return found(SubtitleFormat::microdvd, false);
    if (std::sscanf(line, "[%d][%d]", &a, &b) == 2)
        return found(SubtitleFormat::mpl2, true);
    if (std::sscanf(line, "%d:%d:%d.%d,%d:%d:%d.%d", &a, &b, &c, &d, &e, &f, &g, &h) == 8)
        return found(SubtitleFormat::subrip, true);
    // Must come before the vplayer test: with a colon as the separator, "00:00:01:500 -->
    // 00:00:03:000" also looks like a clock time followed by ':'. Each separator set takes up to
    // three characters, which with the terminator fills the four-byte arrays.
    if (std::sscanf(line, "%d:%d:%d%3[,.:]%d --> %d:%d:%d%3[,.:]%d", &a, &b, &c, sep1, &d, &e, &f, &g, sep2, &h) == 10)
        return found(SubtitleFormat::subviewer, true);
    if (std::sscanf(line, "{T %d:%d:%d:%d", &a, &b, &c, &d) == 4)
        return found(SubtitleFormat::subviewer2, true);
    // Must come before the rt test, which accepts any line that starts with '<'.
    if (strcasestr(line, "<SAMI>"))
        return found(SubtitleFormat::sami, true);
    if (std::sscanf(line, "%d:%d:%d.%d %d:%d:%d.%d", &a, &b, &c, &d, &e, &f, &g, &h) == 8
        || std::sscanf(line, "@%d @%d", &a, &b) == 2)
        return found(SubtitleFormat::jacosub, true);
    n = 0;
    // The character after the seconds decides: "0:01:02:Hello" and "0:01:02 Hello" match, while a
    // '.' there means a fraction and is left to other formats.
    if (std::sscanf(line, "%d:%d:%d%n", &a, &b, &c, &n) == 3 && n > 0 && (line[n] == ':' || line[n] == ' '))
        return found(SubtitleFormat::vplayer, true);
    if (line[0] == '<')
        return found(SubtitleFormat::rt, true);
    if (std::strncmp(line, "Dialogue: ", 10) == 0)
        return found(SubtitleFormat::ssa, true);
    if (std::sscanf(line, "%d,%d, \"%c", &a, &b, &letter) == 3)
        return found(SubtitleFormat::pjs, true);
    // A number after "FORMAT=" means the file counts frames. The word TIME fails this conversion
    // and is caught by the next test, which selects seconds.
    if (std::sscanf(line, "FORMAT=%d", &a) == 1)
        return found(SubtitleFormat::mpsub, false);
    if (std::sscanf(line, "FORMAT=TIM%c", &letter) == 1 && letter == 'E')
        return found(SubtitleFormat::mpsub, true);
    if (std::strstr(line, "-->>"))
        return found(SubtitleFormat::aqt, false);
    if (std::sscanf(line, "[%d:%d:%d]", &a, &b, &c) == 3)
        return found(SubtitleFormat::subrip09, true);
    return false;
}

// UTF-16 text shows as bytes with every other one zero; such files are tried in UTF-16 first.
std::vector<int> lineModeOrder(file_stream& stream)
{
    // Gives the order in which line modes are tried. A byte order mark settles the first choice;
    // without one the zero bytes are counted. All three modes stay in the list, so a wrong guess
    // still leaves the others to be tried.
    const std::string head = stream_head(stream, 512);
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xFE)
        return { kLineUTF16LE, kLineBytes, kLineUTF16BE };
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFE && static_cast<unsigned char>(head[1]) == 0xFF)
        return { kLineUTF16BE, kLineBytes, kLineUTF16LE };
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\0')
            (i % 2 ? zeroOdd : zeroEven)++;
    }
    const size_t half = head.size() / 2;
    // Plain Latin text in little-endian UTF-16 has its zeros at odd offsets: 512 such bytes give
    // zeroOdd 256 and zeroEven 0, against a half of 256. More than half of one side must be zero
    // and less than an eighth of the other, so scattered zeros in other data decide nothing.
    if (half > 0 && zeroOdd * 2 > half && zeroEven * 8 < half)
        return { kLineUTF16LE, kLineBytes, kLineUTF16BE };
    if (half > 0 && zeroEven * 2 > half && zeroOdd * 8 < half)
        return { kLineUTF16BE, kLineBytes, kLineUTF16LE };
    return { kLineBytes, kLineUTF16LE, kLineUTF16BE };
}

// ---- readers ----

Read readMicroDVD(Reader& r, subtitle_entry& entry)
{
    char text[kSubtitleLineSize];
    while (r.readLine()) {
        long start = 0, end = 0;
        // "{100}{}Hello" has no end frame and is stored with end 0. For "{100}{200}Hello" this
        // pattern stops at the '2' and the second one takes the line.
        if (std::sscanf(r.line, "{%ld}{}%999[^\r\n]", &start, text) == 2) {
            end = 0;
        } else if (std::sscanf(r.line, "{%ld}{%ld}%999[^\r\n]", &start, &end, text) != 3) {
            continue;
        }
        // The start may already be written when the end is refused. That does no harm, because the
        // next accepted line overwrites both.
        if (!toUnit(start, entry.start) || !toUnit(end, entry.end))
            continue;
        splitAtBar(text, entry);
        return Read::Entry;
    }
    return Read::End;
}

// A timing line with both clocks, then exactly one line of text. Lines that do not fit the timing
// pattern, such as headers and blanks, are passed over.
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
        // "Hello[br]World" becomes "Hello|World", which splitAtBar turns into two lines. The jump
        // lands on ']' and the loop's own step moves past it; without a ']' the rest of the line
        // is dropped.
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

// The switch of styled text that a SubRip tag stands for ("<i>" -> "{\i1}"); empty for the
// tags the labels cannot draw (font, colour), which go.
std::string_view switchForTag(std::string_view tag)
{
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing)
        tag.remove_prefix(1);
    // Single letters alone name a switch here, so "font" and an empty tag both give nothing. The
    // views returned elsewhere point at string literals and stay valid after the call.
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

// "<i>Hi</i>" becomes "{\i1}Hi{\i0}", the form styledTextLines reads. Unknown tags vanish without
// a trace in the text, and a '<' with no '>' after it ends the line there.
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
        // Fractions are thousandths: "00:00:01,500" gives 100 + 50 = 150. A bad time is only noted
        // at this point, so that the loop below still consumes the text belonging to it.
        const bool timed = validComponents({ f1, f2 }) && clockTime(h1, m1, s1, f1 / 10, entry.start)
            && clockTime(h2, m2, s2, f2 / 10, entry.end);
        // The same entry object is used again after a rejected one, whose lines would otherwise
        // appear in front of these.
        entry.text.clear();
        // One object is passed for all the lines of this entry and a new one is made for the next,
        // so styling state does not pass between entries.
        gfx::TextTraits traits;
        while (r.readLine()) {
            if (isBlank(r.line))
                break;
            std::string text = r.line;
            stripLineEnd(text);
            convertTags(text);
            std::vector<std::string> lines = styledTextLines(text, traits);
            // A line of tags alone keeps its place.
            if (lines.empty())
                lines.emplace_back();
            for (std::string& line : lines)
                addLine(entry, std::move(line));
        }
        // Reaching the end of the file also ends the text loop, so a last entry without a blank
        // line after it is still returned.
        if (timed && entry.lines() > 0)
            return Read::Entry;
    }
    return Read::End;
}

// Reads a number after optional quotes and spaces; false when there are no digits.
bool samiNumber(const std::string& text, size_t at, int64_t& value)
{
    while (at < text.size() && (text[at] == '"' || text[at] == '\'' || text[at] == ' '))
        ++at;
    size_t digits = 0;
    value = 0;
    // Twelve digits at most, which keeps the value below 10^12 and far from overflow. Further
    // digits are ignored, and the value is 0 when there were none.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 12) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++digits;
    }
    return digits > 0;
}

// Ends the line being gathered: "  Hello   world " is added as "Hello world". A line with nothing
// but spaces adds nothing, so two breaks in a row leave no empty line.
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

// Works on the file as one string, because tags and text may be spread over lines in any way. The
// first call loads it, and later calls go on from samiPos.
Read readSAMI(Reader& r, subtitle_entry& entry)
{
    if (!r.samiLoaded) {
        r.samiLoaded = true;
        while (r.sami.size() < kMaxSamiBytes && r.readLine())
            r.sami += r.line;
        // The label is ten characters long, hence the offset, and the number is in milliseconds:
        // "Slacktime:3000" sets 300.
        size_t slack = findNoCase(r.sami, "Slacktime:", 0);
        int64_t value;
        if (slack != std::string::npos && samiNumber(r.sami, slack + 10, value))
            r.samiSlack = value / 10;
    }
    const std::string& text = r.sami;
    while (true) {
        size_t at = findNoCase(text, "Start=", r.samiPos);
        if (at == std::string::npos)
            return Read::End;
        // Moved before the number is checked, so the continue below goes on to a later tag and
        // does not meet this one again.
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
        // An entry ends just before the next begins: starts of 1000 and 4000 give 100 to 399. With
        // no readable start after it, the slack is added instead, so with the default the same
        // entry would end at 2100.
        int64_t end = next != std::string::npos && samiNumber(text, next + 6, nextStart) ? nextStart / 10 - 1
                                                                                         : start / 10 + r.samiSlack;
        // Left on the following "Start=", which the next pass must still find because it opens an
        // entry of its own.
        r.samiPos = textEnd;
        if (!toUnit(start / 10, entry.start))
            continue;
        // A following start of 0 gives an end of -1, for example. The entry is kept, with 0 as its
        // end.
        if (!toUnit(end, entry.end))
            entry.end = 0;

        std::string current;
        for (size_t i = tagEnd + 1; i < textEnd && entry.lines() < kSubtitleMaxLines; ++i) {
            char c = text[i];
            if (c == '<') {
                if (textEnd - i >= 3 && strncasecmp(text.data() + i, "<br", 3) == 0)
                    samiFinishLine(current, entry);
                size_t close = text.find('>', i);
                // The range stops at the next "Start=", which lies inside a tag. That tag's
                // beginning is therefore unclosed within the range, and jumping to textEnd keeps
                // it out of the text.
                i = close == std::string::npos || close >= textEnd ? textEnd : close;
            } else if (c == '{') {
                size_t close = text.find('}', i);
                size_t blockEnd = close == std::string::npos || close >= textEnd ? textEnd : close;
                // Looks for an alignment code in the braces: "{\a6}" gives 6 and "{\a10}" gives 1
                // * 10 + 0 = 10. Codes outside 1 to 11 are ignored and the last valid one counts.
                // The block itself is not shown as text.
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
                // Five here and one from the loop cover the six characters of "&nbsp;".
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
        if (entry.lines() > 0)
            return Read::Entry;
        // An entry holding just "&nbsp;" has no text, but its start has already served as the end
        // of the one before. The reset keeps its alignment and times from reaching the next entry.
        entry = subtitle_entry {};
    }
}

Read readVPlayer(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        int h, m, s, consumed = 0;
        char separator;
        // %n is stored after the separator character, so consumed gives the offset of the text
        // whatever that character is.
        if (std::sscanf(r.line, "%d:%d:%d%c%n", &h, &m, &s, &separator, &consumed) < 4 || consumed == 0)
            continue;
        const char* text = r.line + consumed;
        // A start of zero and a text that opens with a bar are both passed over. The format gives
        // no end time, so accepted entries leave with end 0.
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
    // Patterns go from longest to shortest, and a failed one may already have stored values:
    // "1:30.500" puts 1 into h before it fails here. That is why the later branches reset the
    // parts they do not read.
    if (std::sscanf(v, "%d:%d:%d.%d", &h, &m, &s, &f) == 4) {
    } else if (std::sscanf(v, "%d:%d.%d", &m, &s, &f) == 3) {
        h = 0;
    } else if (std::sscanf(v, "%d:%d%n", &m, &s, &n) == 2 && v[n] == '\0') {
        h = 0;
        f = 0;
    } else if (std::sscanf(v, "%d.%d", &s, &f) == 2) {
        h = m = 0;
    } else {
        return false;
    }
    // The fraction counts thousandths, so "12.500" gives 1200 + 50 = 1250. It is checked before
    // the division so that a negative one cannot turn into 0.
    return validComponents({ f }) && clockTime(h, m, s, f / 10, out);
}

// The quoted value of `name` (first letter in either case) inside `tag`.
bool rtAttribute(const std::string& tag, const char* name, std::string& value)
{
    std::string lower = name, upper = name;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    // The capitalised name is tried first. A name found without a closing quote fails at once, and
    // the other spelling is then not tried.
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

// One source line must hold the whole entry: a time tag, a clear tag after it, and the text. Lines
// lacking any of these are passed over.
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
        // Begin is required, End is not: a missing or unreadable End is replaced by the default
        // length, and the entry is dropped only if that sum leaves the 32-bit range.
        if (!rtAttribute(tag, "End", end) || !rtTime(end, entry.end)) {
            if (!toUnit(static_cast<int64_t>(entry.start) + kRtDefaultLength, entry.end))
                continue;
        }
        size_t clear = line.find("<clear/>", close);
        if (clear == std::string::npos)
            clear = line.find("<Clear/>", close);
        if (clear == std::string::npos)
            continue;
        // Eight is the length of the clear tag in either spelling. What stands between the two
        // tags is not kept.
        std::string text = line.substr(clear + 8);
        stripLineEnd(text);
        if (text.empty())
            continue;
        splitAtBar(text.c_str(), entry);
        return Read::Entry;
    }
    return Read::End;
}

Read readSSA(Reader& r, subtitle_entry& entry)
{
    char text[kSubtitleLineSize];
    while (r.readLine()) {
        // All lines go to the style table first, dialogue lines included, so the styles defined
        // above a dialogue line are known by the time its text is built.
        r.ssaStyles.readLine(r.line);
        int layer, h1, m1, s1, c1, h2, m2, s2, c2;
        // The two patterns differ only in how the first field is written. In both, the last
        // conversion takes the rest of the line from the style name on.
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
        // Found once, before the walk. Commas beyond the first brace belong to an override block
        // or to the text, so the walk must not step over them.
        const char* block = std::strchr(p, '{');
        // In "Default,,0,0,0,,Hello" the walk starts after the style name at 4, passes five commas
        // and stops at 9 in front of "Hello". With the limit now 9, a later
        // "Default,,0,0,0,,Well,yes" stops at the same place and keeps its comma.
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
        // The walk can stop on a comma that closes an empty field, as in ",, Hello" where a space
        // follows. That comma is a separator and is skipped here.
        if (*p == ',')
            ++p;
        // The switches of the line's style go in front, so override blocks in the text come later
        // and can change them. The style name is what stands before the first comma.
        const std::string styled = r.ssaStyles.switchesFor(std::string_view(text, std::strcspn(text, ","))) + p;
        for (std::string& line : styledTextLines(styled))
            addLine(entry, std::move(line));
        return Read::Entry;
    }
    return Read::End;
}

// One line per entry, with times in tenths of a second: 150,180 becomes 1500 to 1800. Unlike other
// malformed lines, a blank line ends the reading.
Read readPJS(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        const char* p = r.line;
        while (*p == ' ' || *p == '\t')
            ++p;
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
        // Clamping comes before the multiplication so that it cannot overflow. The clamped values
        // are still refused: -1 becomes -10, and 2^40 times 10 is above the 32-bit range.
        if (!toUnit(static_cast<int64_t>(std::clamp(start, -1L, 1L << 40)) * 10, entry.start)
            || !toUnit(static_cast<int64_t>(std::clamp(end, -1L, 1L << 40)) * 10, entry.end))
            continue;
        ++q;
        // A missing closing quote is accepted, and the text then runs to the end of the line.
        const char* close = q;
        while (*close && *close != '"' && *close != '\r' && *close != '\n')
            ++close;
        addLine(entry, std::string(q, close));
        return Read::Entry;
    }
    return Read::End;
}

// Times are relative: each timing line gives a pause since the last end and a duration. In
// seconds, "1.5 2" gives 150 to 350, and "1 2" after it gives 450 to 650.
Read readMPSub(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        float pause, duration;
        if (std::sscanf(r.line, "%f %f", &pause, &duration) != 2)
            continue;
        const double start = r.mpsubPosition + pause * r.multiplier;
        const double end = r.mpsubPosition + (static_cast<double>(pause) + duration) * r.multiplier;
        // %f also accepts "inf" and "nan", and converting such a value, or one out of range, to an
        // integer is undefined. The check therefore stands before both the casts and the change of
        // position.
        if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || end < 0 || start > UINT32_MAX
            || end > UINT32_MAX)
            continue;
        // Kept as a double, so fractions cut off in the stored times do not add up over the file.
        // It advances even when the entry turns out to have no text, which keeps later entries in
        // step.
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

// A marker gives a start frame and up to two lines of text follow. A marker without text ends the
// reading, but it has by then closed the entry before it.
Read readAQT(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        long frame;
        if (std::sscanf(r.line, "-->> %ld", &frame) != 1 || !toUnit(frame, entry.start))
            continue;
        // The format has no end frames, so a new start closes the last stored entry one frame
        // earlier. The test for zero prevents an unsigned wrap to the largest value.
        if (subtitle_entry* previous = r.previous(); previous && entry.start > 0)
            previous->end = entry.start - 1;
        // A placeholder, replaced when the next marker is read; the last entry of a file keeps it.
        entry.end = entry.start;
        std::string first, second;
        if (r.readLine()) {
            long next;
            // A marker where text was expected opens the next entry, so it is handed back and not
            // lost.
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
        if (first.empty() && second.empty())
            return Read::End;
        // The first source line gives at most one line, the part before its first bar, while the
        // second may give several. The temporary entry is there so that the extra parts can be
        // left out.
        subtitle_entry firstPart;
        splitAtBar(first.c_str(), firstPart);
        if (firstPart.lines() > 0)
            addLine(entry, firstPart.text[0]);
        splitAtBar(second.c_str(), entry);
        return Read::Entry;
    }
    return Read::End;
}

// A block opens with "{T" and a time and runs to a line that starts with '}', or to the end of the
// file if there is none. Empty lines inside it are skipped, and the end stays 0.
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

// A time in brackets, then one text line. An empty text line ends the reading, after its time has
// already closed the entry before it.
Read readSubRip09(Reader& r, subtitle_entry& entry)
{
    while (r.readLine()) {
        int h, m, s;
        if (std::sscanf(r.line, "[%d:%d:%d]", &h, &m, &s) != 3 || !clockTime(h, m, s, 0, entry.start))
            continue;
        // The same closing of the last entry as in readAQT, here one centisecond before the new
        // start.
        if (subtitle_entry* previous = r.previous(); previous && entry.start > 0)
            previous->end = entry.start - 1;
        if (!r.readLine())
            return Read::End;
        splitAtBar(r.line, entry);
        if (entry.lines() == 0)
            return Read::End;
        return Read::Entry;
    }
    return Read::End;
}

// After "#T" or "#S": the optional rest of the directive's word, then spaces.
const char* jacoArgument(const char* p, const char* rest)
{
    if (strncasecmp(p, rest, std::strlen(rest)) == 0)
        p += std::strlen(rest);
    // Accepts "#T100", "#T 100" and "#TIMERES 100" alike. Another word with the same first letter,
    // such as "#TITLE", leaves a letter here and gives null.
    if (*p != ' ' && *p != '\t' && !std::isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+')
        return nullptr;
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// Changes the reading state for the entries below the directive; those already read keep their
// times. Other directives, and values that cannot be read, change nothing.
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
        // Longest pattern first, as in rtTime, with the same resets. The last one also accepts
        // bare seconds, so "5" means s = 5 and f = 0.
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
        // The part after the dot counts ticks, not a decimal fraction: "-2.15" at 30 ticks per
        // second gives -(2 * 30 + 15) = -75.
        r.jacoShift
            = sign * ((static_cast<int64_t>(h) * 3600 + static_cast<int64_t>(m) * 60 + s) * r.jacoResolution + f);
    }
}

// 75 ticks at 30 per second give 75 * 100 / 30 = 250. Multiplying before dividing keeps the part
// below a second. The caller skips an entry that a negative shift moves out of range.
bool jacoTime(const Reader& r, int64_t ticks, uint32_t& out)
{
    return toUnit((ticks + r.jacoShift) * 100 / r.jacoResolution, out);
}

// Two line forms give times, as clocks or as bare ticks. The rest of the line may continue on the
// lines below, may start with a directive word, and has its escapes resolved last.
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
        // %u turns a negative number into a very large one, which validComponents then refuses.
        // The clock 0:00:02.15 at 30 ticks per second is 15 + 30 * 2 = 75 ticks, the same as
        // "@75".
        if (std::sscanf(p, "%u:%u:%u.%u %u:%u:%u.%u %999[^\n\r]", &h1, &m1, &s1, &f1, &h2, &m2, &s2, &f2, text) == 9) {
            if (!validComponents({ h1, m1, s1, f1, h2, m2, s2, f2 }))
                continue;
            startTicks = f1 + r.jacoResolution * (static_cast<int64_t>(h1) * 3600 + static_cast<int64_t>(m1) * 60 + s1);
            endTicks = f2 + r.jacoResolution * (static_cast<int64_t>(h2) * 3600 + static_cast<int64_t>(m2) * 60 + s2);
        } else if (std::sscanf(p, "@%u @%u %999[^\n\r]", &h1, &h2, text) == 3) {
            if (!validComponents({ h1, h2 }))
                continue;
            startTicks = h1;
            endTicks = h2;
        } else {
            continue;
        }
        if (!jacoTime(r, startTicks, entry.start) || !jacoTime(r, endTicks, entry.end))
            continue;

        // A backslash at the end joins the next line.
        std::string raw = text;
        // readLine stands last in the condition, so no line is taken from the file unless it will
        // be joined. When the file ends after a backslash, that backslash stays in raw and the
        // loop below drops it.
        while (!raw.empty() && raw.back() == '\\' && raw.size() < kMaxJoinedLine && r.readLine()) {
            raw.pop_back();
            std::string next = r.line;
            stripLineEnd(next);
            raw += next;
        }
        if (raw.size() > kMaxJoinedLine)
            raw.resize(kMaxJoinedLine);

        size_t at = 0;
        // A first word that starts with a letter or '[' is taken as the directive and kept out of
        // the text. "JL Hello" sets alignment 1 and leaves "Hello"; a word with neither JL nor JR
        // gives 2.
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
            // '~' counts as a space here. Runs become one space and leading ones vanish, which
            // also removes the gap after the directive word.
            if (c == ' ' || c == '\t' || c == '~') {
                if (!current.empty() && current.back() != ' ')
                    current += ' ';
            } else if (c == '{') {
                size_t close = raw.find('}', at);
                at = close == std::string::npos ? raw.size() : close;
            } else if (c == '\\' && at + 1 < raw.size()) {
                char code = raw[at + 1];
                if (code == 'n') {
                    finish();
                    ++at;
                } else if (code == 'C' || code == 'F' || code == 'c' || code == 'f') {
                    // These codes take one more character: two skipped here and one by the loop
                    // remove all of "\C3".
                    at += 2;
                } else if (code == '\\') {
                    current += '\\';
                    ++at;
                } else if (std::strchr("BIUDNTbiudt", code)) {
                    // Skips the letter as well as the backslash. For a code not handled here
                    // nothing is skipped, so just the backslash goes and the letter is kept as
                    // text.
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

Read readMPL2(Reader& r, subtitle_entry& entry)
{
    char text[kSubtitleLineSize];
    while (r.readLine()) {
        long start, end;
        if (std::sscanf(r.line, "[%ld][%ld]%999[^\r\n]", &start, &end, text) != 3)
            continue;
        // Times are tenths of a second: "[150][180]Hi" gives 1500 to 1800. The range is tested
        // before multiplying, so the products cannot overflow.
        if (start < 0 || end < 0 || start > (1L << 40) || end > (1L << 40) || !toUnit(start * 10, entry.start)
            || !toUnit(end * 10, entry.end))
            continue;
        splitAtBar(text, entry);
        return Read::Entry;
    }
    return Read::End;
}

// A new format needs a case here, in detectLine and in subtitle_format_name. There is no default
// label, so compilers can warn about a missing case; a value outside the enumeration reads as an
// empty file.
Read readEntry(SubtitleFormat format, Reader& r, subtitle_entry& entry)
{
    switch (format) {
    case SubtitleFormat::microdvd:
        return readMicroDVD(r, entry);
    case SubtitleFormat::subrip:
        return readSubRip(r, entry);
    case SubtitleFormat::subviewer:
        return readSubViewer(r, entry);
    case SubtitleFormat::sami:
        return readSAMI(r, entry);
    case SubtitleFormat::vplayer:
        return readVPlayer(r, entry);
    case SubtitleFormat::rt:
        return readRT(r, entry);
    case SubtitleFormat::ssa:
        return readSSA(r, entry);
    case SubtitleFormat::pjs:
        return readPJS(r, entry);
    case SubtitleFormat::mpsub:
        return readMPSub(r, entry);
    case SubtitleFormat::aqt:
        return readAQT(r, entry);
    case SubtitleFormat::subviewer2:
        return readSubViewer2(r, entry);
    case SubtitleFormat::subrip09:
        return readSubRip09(r, entry);
    case SubtitleFormat::jacosub:
        return readJacoSub(r, entry);
    case SubtitleFormat::mpl2:
        return readMPL2(r, entry);
    }
    return Read::End;
}

std::unique_ptr<subtitle_source> parseAs(
    file_stream& stream, const std::string& name, float frameRate, Detected detected, int lineMode);

std::unique_ptr<subtitle_source> parseStream(file_stream& stream, const std::string& name, float frameRate)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // falls back to the default.
    if (!(frameRate > 0) || !std::isfinite(frameRate))
        frameRate = kSubtitleDefaultFrameRate;
    Detected detected {};
    int lineMode = -1;
    char line[kSubtitleLineSize];
    for (int mode : lineModeOrder(stream)) {
        // Each mode scans from the start again, because the one before has used up the stream. The
        // mark is skipped after the rewind so that it does not hide the pattern at the start of
        // the first line.
        stream_seek_to(stream, 0);
        stream_skip_byte_order_mark(stream, mode);
        for (int i = 0; i < kDetectLines && stream_read_text_line(stream, line, kSubtitleLineSize, mode) >= 0; ++i) {
            // The first line that fits any format decides for the whole file, and the mode in
            // which it was read is then used for all of it.
            if (detectLine(line, detected)) {
                lineMode = mode;
                break;
            }
        }
        if (lineMode >= 0)
            break;
    }
    if (lineMode < 0)
        return nullptr;
    return parseAs(stream, name, frameRate, detected, lineMode);
}

std::unique_ptr<subtitle_source> parseAs(
    file_stream& stream, const std::string& name, float frameRate, Detected detected, int lineMode)
{
    // Checked again because parse_subtitle_bytes_as arrives here without going through
    // parseStream.
    if (!(frameRate > 0) || !std::isfinite(frameRate))
        frameRate = kSubtitleDefaultFrameRate;
    // Detection stopped somewhere inside the file. Reading from the top also gives the readers the
    // headers above that place, such as styles, slack time and directives.
    stream_seek_to(stream, 0);
    stream_skip_byte_order_mark(stream, lineMode);
    auto source = std::make_unique<subtitle_source>();
    source->filename = name;
    source->format = detected.format;
    source->uses_time = detected.usesTime;
    source->line_mode = lineMode;
    std::vector<subtitle_entry>& entries = source->entries;
    entries.reserve(32);
    // The reader sees the very list that is filled below, which is what lets it close the entry
    // stored last.
    Reader reader(stream, lineMode, detected.usesTime, entries);
    size_t textBytes = 0;
    while (entries.size() < kMaxEntries && textBytes < kMaxTextBytes) {
        subtitle_entry entry;
        Read result = readEntry(detected.format, reader, entry);
        if (result == Read::End)
            break;
        // Readers may return an entry that has times but no text. It is dropped here, so the
        // readers' link to the last entry leads to one with text.
        if (entry.text.empty())
            continue;
        for (const std::string& text : entry.text)
            textBytes += text.size() + 1;
        entries.push_back(std::move(entry));
    }
    if (entries.empty())
        return nullptr;

    // The lookup bisects, so entries go in order of their start whatever the file's order.
    std::stable_sort(entries.begin(), entries.end(),
        [](const subtitle_entry& a, const subtitle_entry& b) { return a.start < b.start; });
    if (detected.format == SubtitleFormat::ssa || detected.format == SubtitleFormat::jacosub) {
        // Both steps work on the sorted list. For these two formats the entries are merged into a
        // new list, which replaces the old one; the others have their overlaps fixed in place.
        fix_subtitle_overlaps(entries, false, source->uses_time, frameRate);
        entries = merge_subtitle_overlaps(std::move(entries));
    } else {
        fix_subtitle_overlaps(entries, true, source->uses_time, frameRate);
    }

    // Lines read from UTF-16 are UTF-8 already.
    if (lineMode != kLineBytes) {
        source->encoding = SubtitleEncoding::UTF8;
    } else {
        const std::string head = stream_head(stream, 1024);
        SubtitleEncoding encoding = detect_text_encoding(head.data(), head.size());
        // These lines were read byte by byte, so a verdict of UTF-16 or UTF-32 is not passed on
        // and UTF-8 is recorded instead.
        source->encoding = is_utf16_or_utf32(encoding) ? SubtitleEncoding::UTF8 : encoding;
    }
    return source;
}

} // namespace

// Returns string literals, which callers need not free. Two names contain a space and a version
// number, so they differ from the enumerator names.
const char* subtitle_format_name(SubtitleFormat format)
{
    switch (format) {
    case SubtitleFormat::microdvd:
        return "microdvd";
    case SubtitleFormat::subrip:
        return "subrip";
    case SubtitleFormat::subviewer:
        return "subviewer";
    case SubtitleFormat::sami:
        return "sami";
    case SubtitleFormat::vplayer:
        return "vplayer";
    case SubtitleFormat::rt:
        return "rt";
    case SubtitleFormat::ssa:
        return "ssa";
    case SubtitleFormat::pjs:
        return "pjs";
    case SubtitleFormat::mpsub:
        return "mpsub";
    case SubtitleFormat::aqt:
        return "aqt";
    case SubtitleFormat::subviewer2:
        return "subviewer 2.0";
    case SubtitleFormat::subrip09:
        return "subrip 0.9";
    case SubtitleFormat::jacosub:
        return "jacosub";
    case SubtitleFormat::mpl2:
        return "mpl2";
    }
    return "";
}

// Gives null when the file cannot be opened, when no format is recognised and when no entry has
// text. The path must not be null, as a std::string is made from it.
std::unique_ptr<subtitle_source> parse_subtitle_file(const char* path, float frameRate)
{
    FileStreamPtr stream = open_file_stream(path);
    if (!stream)
        return nullptr;
    return parseStream(*stream, path, frameRate);
}

// Takes the same route as a file. The name is just recorded in the result and has no part in
// recognising the format.
std::unique_ptr<subtitle_source> parse_subtitle_bytes(
    const std::string& bytes, const std::string& name, float frameRate)
{
    FileStreamPtr stream = open_memory_stream(bytes);
    return parseStream(*stream, name, frameRate);
}

// For callers that already know the format: detection is skipped, so a wrong choice shows up as
// null or as few entries. The result has an empty filename.
std::unique_ptr<subtitle_source> parse_subtitle_bytes_as(
    const std::string& bytes, SubtitleFormat format, bool usesTime, int lineMode, float frameRate)
{
    FileStreamPtr stream = open_memory_stream(bytes);
    // A number outside 0 to 2 is moved to the nearest of them, so the caller's value need not be
    // checked beforehand.
    lineMode = std::clamp(lineMode, 0, 2);
    return parseAs(*stream, "", frameRate, Detected { format, usesTime }, lineMode);
}
