#pragma once
// What the readers of the subtitle file formats share: one file's reading state, and the
// pieces of entry building several formats use. Each family of formats has its reader file;
// SubtitleFormats.cpp recognises a file's format and runs its reader.
//
// Subtitle files arrive from anywhere (uploads, shares, the cloud): every reader is bounded in
// line length, lines per entry, entries per file and text kept, and a malformed entry is passed
// over while the rest of the file loads.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "player/subtitles/AssStyles.h"
#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleStream.h"

namespace subtitle_formats {

// The style-field comma limit the ssa reader starts a file with.
constexpr int kSsaCommaLimit = 32;
constexpr int64_t kSamiDefaultSlack = 2000; // centiseconds
constexpr int64_t kJacoDefaultResolution = 30;

// A reader gives one entry, or says the file has no more.
enum class Read { Entry, End };

struct Reader {
    Reader(file_stream& s, int m, bool time, std::vector<subtitle_entry>& e);

    file_stream& stream;
    int mode;
    double multiplier;
    std::vector<subtitle_entry>& entries;

    char line[kSubtitleLineSize] = {};
    bool pushedBack = false;

    // Per-file state: a new file starts from the defaults.
    double mpsubPosition = 0;
    int ssaCommaLimit = kSsaCommaLimit;
    AssStyles ssaStyles;
    int64_t jacoResolution = kJacoDefaultResolution;
    int64_t jacoShift = 0;
    std::string sami;
    size_t samiPos = 0;
    bool samiLoaded = false;
    int64_t samiSlack = kSamiDefaultSlack;

    // The next line into `line`; false at the end of the file.
    bool readLine();
    // The line just read is read again next time.
    void unread();
    subtitle_entry* previous();
};

// Whether every clock component lies in the range the time arithmetic accepts.
bool validComponents(std::initializer_list<int64_t> values);
// A value in the entries' unit, or false when it falls outside it.
bool toUnit(int64_t value, uint32_t& out);
// Hours, minutes, seconds and centiseconds in centiseconds.
bool clockTime(int64_t h, int64_t m, int64_t s, int64_t c, uint32_t& out);
// Adds a line while the entry has room for one, cut to a line's room.
void addLine(subtitle_entry& entry, std::string text);
void stripLineEnd(std::string& text);
bool isBlank(const char* text);
// The text up to "|", a line end or the end is a line; separators after it are skipped.
void splitAtBar(const char* text, subtitle_entry& entry);
size_t findNoCase(const std::string& text, const char* what, size_t from);

// The readers, by the file that holds them.
// MicroDVDFormats.cpp: frame or decisecond counts in brackets, one line per entry.
Read readMicroDVD(Reader& r, subtitle_entry& entry);
Read readMPL2(Reader& r, subtitle_entry& entry);
// SubRipFormats.cpp: clock times, the text on the lines below.
Read readSubRip(Reader& r, subtitle_entry& entry);
Read readSubRip09(Reader& r, subtitle_entry& entry);
Read readSubViewer(Reader& r, subtitle_entry& entry);
Read readSubViewer2(Reader& r, subtitle_entry& entry);
// OneLineFormats.cpp: an entry's time and text on one line.
Read readVPlayer(Reader& r, subtitle_entry& entry);
Read readRT(Reader& r, subtitle_entry& entry);
Read readPJS(Reader& r, subtitle_entry& entry);
// TimingLineFormats.cpp: a timing line, then the entry's text lines.
Read readMPSub(Reader& r, subtitle_entry& entry);
Read readAQT(Reader& r, subtitle_entry& entry);
// SSAFormat.cpp
Read readSSA(Reader& r, subtitle_entry& entry);
// SAMIFormat.cpp
Read readSAMI(Reader& r, subtitle_entry& entry);
// JacoSubFormat.cpp
Read readJacoSub(Reader& r, subtitle_entry& entry);

} // namespace subtitle_formats
