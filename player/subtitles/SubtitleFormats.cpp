#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "player/subtitles/SubtitleFormatReader.h"
#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleStream.h"

// Recognises a subtitle file's format and line mode and runs the format's reader over it.

using namespace subtitle_formats;

namespace {

// Lines looked at per line mode to recognise the format.
constexpr int kDetectLines = 100;
// Entries and text bytes one file may give.
constexpr size_t kMaxEntries = 100000;
constexpr size_t kMaxTextBytes = 32u << 20;

// ---- detection ----

struct Detected {
    SubtitleFormat format;
    bool usesTime;
};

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
    if (std::sscanf(line, "{%d}{}%n", &a, &n) == 1 && n > 0)
        return found(SubtitleFormat::microdvd, false);
    if (std::sscanf(line, "[%d][%d]", &a, &b) == 2)
        return found(SubtitleFormat::mpl2, true);
    if (std::sscanf(line, "%d:%d:%d.%d,%d:%d:%d.%d", &a, &b, &c, &d, &e, &f, &g, &h) == 8)
        return found(SubtitleFormat::subrip, true);
    if (std::sscanf(line, "%d:%d:%d%3[,.:]%d --> %d:%d:%d%3[,.:]%d", &a, &b, &c, sep1, &d, &e, &f, &g, sep2, &h) == 10)
        return found(SubtitleFormat::subviewer, true);
    if (std::sscanf(line, "{T %d:%d:%d:%d", &a, &b, &c, &d) == 4)
        return found(SubtitleFormat::subviewer2, true);
    if (strcasestr(line, "<SAMI>"))
        return found(SubtitleFormat::sami, true);
    if (std::sscanf(line, "%d:%d:%d.%d %d:%d:%d.%d", &a, &b, &c, &d, &e, &f, &g, &h) == 8
        || std::sscanf(line, "@%d @%d", &a, &b) == 2)
        return found(SubtitleFormat::jacosub, true);
    n = 0;
    if (std::sscanf(line, "%d:%d:%d%n", &a, &b, &c, &n) == 3 && n > 0 && (line[n] == ':' || line[n] == ' '))
        return found(SubtitleFormat::vplayer, true);
    if (line[0] == '<')
        return found(SubtitleFormat::rt, true);
    if (std::strncmp(line, "Dialogue: ", 10) == 0)
        return found(SubtitleFormat::ssa, true);
    if (std::sscanf(line, "%d,%d, \"%c", &a, &b, &letter) == 3)
        return found(SubtitleFormat::pjs, true);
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
    if (half > 0 && zeroOdd * 2 > half && zeroEven * 8 < half)
        return { kLineUTF16LE, kLineBytes, kLineUTF16BE };
    if (half > 0 && zeroEven * 2 > half && zeroOdd * 8 < half)
        return { kLineUTF16BE, kLineBytes, kLineUTF16LE };
    return { kLineBytes, kLineUTF16LE, kLineUTF16BE };
}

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
    if (!(frameRate > 0) || !std::isfinite(frameRate))
        frameRate = kSubtitleDefaultFrameRate;
    Detected detected {};
    int lineMode = -1;
    char line[kSubtitleLineSize];
    for (int mode : lineModeOrder(stream)) {
        stream_seek_to(stream, 0);
        stream_skip_byte_order_mark(stream, mode);
        for (int i = 0; i < kDetectLines && stream_read_text_line(stream, line, kSubtitleLineSize, mode) >= 0; ++i) {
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
    if (!(frameRate > 0) || !std::isfinite(frameRate))
        frameRate = kSubtitleDefaultFrameRate;
    stream_seek_to(stream, 0);
    stream_skip_byte_order_mark(stream, lineMode);
    auto source = std::make_unique<subtitle_source>();
    source->filename = name;
    source->format = detected.format;
    source->uses_time = detected.usesTime;
    source->line_mode = lineMode;
    std::vector<subtitle_entry>& entries = source->entries;
    entries.reserve(32);
    Reader reader(stream, lineMode, detected.usesTime, entries);
    size_t textBytes = 0;
    while (entries.size() < kMaxEntries && textBytes < kMaxTextBytes) {
        subtitle_entry entry;
        Read result = readEntry(detected.format, reader, entry);
        if (result == Read::End)
            break;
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
        source->encoding = is_utf16_or_utf32(encoding) ? SubtitleEncoding::UTF8 : encoding;
    }
    return source;
}

} // namespace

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

std::unique_ptr<subtitle_source> parse_subtitle_file(const char* path, float frameRate)
{
    FileStreamPtr stream = open_file_stream(path);
    if (!stream)
        return nullptr;
    return parseStream(*stream, path, frameRate);
}

std::unique_ptr<subtitle_source> parse_subtitle_bytes(
    const std::string& bytes, const std::string& name, float frameRate)
{
    FileStreamPtr stream = open_memory_stream(bytes);
    return parseStream(*stream, name, frameRate);
}

std::unique_ptr<subtitle_source> parse_subtitle_bytes_as(
    const std::string& bytes, SubtitleFormat format, bool usesTime, int lineMode, float frameRate)
{
    FileStreamPtr stream = open_memory_stream(bytes);
    lineMode = std::clamp(lineMode, 0, 2);
    return parseAs(*stream, "", frameRate, Detected { format, usesTime }, lineMode);
}
