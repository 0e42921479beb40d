#pragma once
// The character set of a subtitle file, guessed from its first bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// String encodings by their Core Foundation numbers; each converts through an iconv name.
enum class SubtitleEncoding : uint32_t {
    unknown = 0, // read as UTF-8
    ISO_2022_JP = 0x820,
    ISO_2022_CN = 0x830,
    ISO_2022_KR = 0x840,
    Big5 = 0xA03,
    EUC_JP = 0x920,
    EUC_CN = 0x930,
    EUC_TW = 0x931,
    EUC_KR = 0x940,
    ShiftJIS = 0xA01,
    KOI8_R = 0xA02,
    MacCyrillic = 0x7,
    UTF8 = 0x8000100,
    UTF16 = 0x100, // with a byte-order mark
    UTF16BE = 0x10000100,
    UTF16LE = 0x14000100,
    UTF32 = 0x0C000100, // with a byte-order mark
    UTF32BE = 0x18000100,
    UTF32LE = 0x1C000100,
    HZ_GB_2312 = 0xA05,
    WindowsLatin2 = 0x501,
    WindowsCyrillic = 0x502,
    WindowsLatin1 = 0x500,
    WindowsGreek = 0x503,
    WindowsHebrew = 0x505,
    ISOLatin2 = 0x202,
    ISOLatinCyrillic = 0x205,
    ISOLatinGreek = 0x207,
    DOSThai = 0x41D,
    DOSRussian = 0x41B,
    GB18030 = 0x632,
};

// The iconv name of `encoding` ("UTF-8" for unknown).
const char* subtitle_encoding_iconv_name(SubtitleEncoding encoding);
bool is_utf16_or_utf32(SubtitleEncoding encoding);

// The encoding for a detector's character-set name (compared without regard to case), or
// unknown.
SubtitleEncoding charset_encoding_for_name(std::string_view detectorName);
// Runs the detector on `bytes`; the encoding it reports, or unknown.
SubtitleEncoding detect_text_encoding(const void* bytes, size_t count);
// The encoding of the file at `path` from its first 1024 bytes; a file whose lines the reader
// delivers as UTF-8 (`linesAreUTF8`, or UTF-16/32 text) gives UTF8.
SubtitleEncoding subtitle_file_charset(const char* path, bool linesAreUTF8 = false);

// The encoding of the subtitle lines handed to the movie view last (unknown: UTF-8).
extern SubtitleEncoding subtitle_text_encoding;

// `line` in `encoding` as UTF-8; nothing when it does not convert.
std::optional<std::string> subtitle_line_to_utf8(std::string_view line, SubtitleEncoding encoding);
