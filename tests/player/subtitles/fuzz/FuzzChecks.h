#pragma once
// What every subtitle reader must hold for any input: the fuzz targets trap when it does not,
// and the test suite replays their corpus through the same checks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleStream.h"

namespace subtitlefuzz {

inline bool sourceIsSound(const subtitle_source* source)
{
    if (!source)
        return true;
    if (source->entries.empty())
        return false;
    for (size_t i = 0; i < source->entries.size(); ++i) {
        const subtitle_entry& e = source->entries[i];
        if (e.lines() < 1 || e.lines() > kSubtitleMaxLines)
            return false;
        for (const std::string& line : e.text) {
            if (line.size() >= static_cast<size_t>(kSubtitleLineSize))
                return false;
        }
        if (i > 0 && source->entries[i - 1].start > e.start)
            return false;
    }
    return true;
}

// The first byte picks one of `formats` and the line mode; the rest is the file.
template <size_t N>
inline bool parseWithChosenFormat(const uint8_t* data, size_t size, const SubtitleFormat (&formats)[N])
{
    if (size < 1)
        return true;
    const SubtitleFormat format = formats[data[0] % N];
    const int mode = (data[0] / N) % 3;
    const bool usesTime = (data[0] / N / 3) % 2 == 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto source = parse_subtitle_bytes_as(bytes, format, usesTime, mode);
    return sourceIsSound(source.get());
}

inline bool detectAndParse(const uint8_t* data, size_t size)
{
    auto source = parse_subtitle_bytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    return sourceIsSound(source.get());
}

constexpr SubtitleFormat kLineFormats[] = { SubtitleFormat::microdvd, SubtitleFormat::subrip, SubtitleFormat::vplayer,
    SubtitleFormat::rt, SubtitleFormat::pjs, SubtitleFormat::aqt, SubtitleFormat::subrip09, SubtitleFormat::mpl2 };
constexpr SubtitleFormat kBlockFormats[]
    = { SubtitleFormat::subviewer, SubtitleFormat::subviewer2, SubtitleFormat::sami, SubtitleFormat::mpsub };
constexpr SubtitleFormat kMergedFormats[] = { SubtitleFormat::ssa, SubtitleFormat::jacosub };

// Reads every line in every mode, with seeks chosen by the data; each line fits its buffer.
inline bool streamIsSound(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (int mode = 0; mode < 3; ++mode) {
        FileStreamPtr stream = open_memory_stream(bytes);
        char line[kSubtitleLineSize];
        size_t total = 0;
        int n;
        const int bufferSize = size > 0 ? 8 + data[0] % (kSubtitleLineSize - 8) : kSubtitleLineSize;
        while ((n = stream_read_text_line(*stream, line, bufferSize, mode)) >= 0) {
            if (n >= bufferSize || line[n] != '\0')
                return false;
            total += static_cast<size_t>(n);
            // UTF-16 text grows to at most three UTF-8 bytes per two input bytes.
            if (total > bytes.size() * 2 + 4)
                return false;
        }
        if (size > 2) {
            stream_seek_to(*stream, data[1] * 37 % static_cast<int64_t>(size));
            stream_read_text_line(*stream, line, kSubtitleLineSize, mode);
        }
    }
    return true;
}

} // namespace subtitlefuzz
