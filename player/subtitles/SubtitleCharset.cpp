/*
 * Guesses the encoding of a subtitle file and converts its lines to UTF-8. subtitle_file_charset
 * reads a sample, detect_text_encoding runs uchardet on it, and charset_encoding_for_name looks
 * the reported name up in a table. For conversion, subtitle_line_to_utf8 turns the resulting value
 * back into a name that iconv knows. Failures along the detection path end in `unknown`, which is
 * then handled as UTF-8. The functions take the encoding as an argument and do not touch the
 * shared `subtitle_text_encoding`.
 */
#include "player/subtitles/SubtitleCharset.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <uchardet/uchardet.h>

#include "platform/foundation/StringEncoding.h"

SubtitleEncoding subtitle_text_encoding = SubtitleEncoding::unknown;

namespace {

// How much of a file the detector sees.
constexpr size_t kDetectBytes = 1024;

// Maps one way only, from detector name to encoding, and two names may share an encoding. The way
// back is the switch in subtitle_encoding_iconv_name, so a new encoding needs an entry in both.
struct CharsetRow {
    const char* detectorName;
    SubtitleEncoding encoding;
};

// Searched in order. The detector reports some names other than the historical ones
// ("MAC-CYRILLIC", "UTF-16" and "UTF-32" for text with a byte-order mark), so both forms
// are listed, and names compare without regard to case.
constexpr CharsetRow kCharsetTable[] = {
    { "ISO-2022-JP", SubtitleEncoding::ISO_2022_JP },
    { "ISO-2022-CN", SubtitleEncoding::ISO_2022_CN },
    { "ISO-2022-KR", SubtitleEncoding::ISO_2022_KR },
    { "BIG5", SubtitleEncoding::Big5 },
    { "EUC-JP", SubtitleEncoding::EUC_JP },
    { "EUC-CN", SubtitleEncoding::EUC_CN },
    { "EUC-TW", SubtitleEncoding::EUC_TW },
    { "EUC-KR", SubtitleEncoding::EUC_KR },
    { "SHIFT_JIS", SubtitleEncoding::ShiftJIS },
    { "KOI8-R", SubtitleEncoding::KOI8_R },
    { "MACCYRILLIC", SubtitleEncoding::MacCyrillic },
    { "MAC-CYRILLIC", SubtitleEncoding::MacCyrillic },
    { "UTF-8", SubtitleEncoding::UTF8 },
    { "UTF-16BE", SubtitleEncoding::UTF16BE },
    { "UTF-16LE", SubtitleEncoding::UTF16LE },
    { "UTF-16", SubtitleEncoding::UTF16 },
    { "UTF-32BE", SubtitleEncoding::UTF32BE },
    { "UTF-32LE", SubtitleEncoding::UTF32LE },
    { "UTF-32", SubtitleEncoding::UTF32 },
    { "HZ-GB-2312", SubtitleEncoding::HZ_GB_2312 },
    { "WINDOWS-1250", SubtitleEncoding::WindowsLatin2 },
    { "WINDOWS-1251", SubtitleEncoding::WindowsCyrillic },
    { "WINDOWS-1252", SubtitleEncoding::WindowsLatin1 },
    { "WINDOWS-1253", SubtitleEncoding::WindowsGreek },
    { "WINDOWS-1255", SubtitleEncoding::WindowsHebrew },
    { "ISO-8859-2", SubtitleEncoding::ISOLatin2 },
    { "ISO-8859-5", SubtitleEncoding::ISOLatinCyrillic },
    { "ISO-8859-7", SubtitleEncoding::ISOLatinGreek },
    { "TIS-620", SubtitleEncoding::DOSThai },
    { "IBM866", SubtitleEncoding::DOSRussian },
    { "GB18030", SubtitleEncoding::GB18030 },
};

} // namespace

// The switch has no default, which lets a compiler warn about an enumerator without a case. The
// return after it covers numbers cast to the type that match no enumerator. The names are string
// literals, so the caller frees nothing.
const char* subtitle_encoding_iconv_name(SubtitleEncoding encoding)
{
    switch (encoding) {
    case SubtitleEncoding::unknown:
    case SubtitleEncoding::UTF8:
        return "UTF-8";
    case SubtitleEncoding::ISO_2022_JP:
        return "ISO-2022-JP";
    case SubtitleEncoding::ISO_2022_CN:
        return "ISO-2022-CN";
    case SubtitleEncoding::ISO_2022_KR:
        return "ISO-2022-KR";
    case SubtitleEncoding::Big5:
        return "BIG5";
    case SubtitleEncoding::EUC_JP:
        return "EUC-JP";
    case SubtitleEncoding::EUC_CN:
        return "EUC-CN";
    case SubtitleEncoding::EUC_TW:
        return "EUC-TW";
    case SubtitleEncoding::EUC_KR:
        return "EUC-KR";
    case SubtitleEncoding::ShiftJIS:
        return "SHIFT_JIS";
    case SubtitleEncoding::KOI8_R:
        return "KOI8-R";
    case SubtitleEncoding::MacCyrillic:
        return "MAC-CYRILLIC";
    case SubtitleEncoding::UTF16:
        return "UTF-16";
    case SubtitleEncoding::UTF16BE:
        return "UTF-16BE";
    case SubtitleEncoding::UTF16LE:
        return "UTF-16LE";
    case SubtitleEncoding::UTF32:
        return "UTF-32";
    case SubtitleEncoding::UTF32BE:
        return "UTF-32BE";
    case SubtitleEncoding::UTF32LE:
        return "UTF-32LE";
    case SubtitleEncoding::HZ_GB_2312:
        return "HZ-GB-2312";
    case SubtitleEncoding::WindowsLatin2:
        return "WINDOWS-1250";
    case SubtitleEncoding::WindowsCyrillic:
        return "WINDOWS-1251";
    case SubtitleEncoding::WindowsLatin1:
        return "WINDOWS-1252";
    case SubtitleEncoding::WindowsGreek:
        return "WINDOWS-1253";
    case SubtitleEncoding::WindowsHebrew:
        return "WINDOWS-1255";
    case SubtitleEncoding::ISOLatin2:
        return "ISO-8859-2";
    case SubtitleEncoding::ISOLatinCyrillic:
        return "ISO-8859-5";
    case SubtitleEncoding::ISOLatinGreek:
        return "ISO-8859-7";
    case SubtitleEncoding::DOSThai:
        return "TIS-620";
    case SubtitleEncoding::DOSRussian:
        return "IBM866";
    case SubtitleEncoding::GB18030:
        return "GB18030";
    }
    return "UTF-8";
}

// Tells subtitle_file_charset which detected encodings the line reader has already turned into
// UTF-8.
bool is_utf16_or_utf32(SubtitleEncoding encoding)
{
    switch (encoding) {
    case SubtitleEncoding::UTF16:
    case SubtitleEncoding::UTF16BE:
    case SubtitleEncoding::UTF16LE:
    case SubtitleEncoding::UTF32:
    case SubtitleEncoding::UTF32BE:
    case SubtitleEncoding::UTF32LE:
        return true;
    default:
        return false;
    }
}

SubtitleEncoding charset_encoding_for_name(std::string_view detectorName)
{
    for (const CharsetRow& row : kCharsetTable) {
        // Comparing lengths first makes the whole name count, so "UTF-16" does not match the
        // "UTF-16BE" row. It also bounds the comparison, as a string_view need not end in a zero
        // byte.
        if (detectorName.size() == std::strlen(row.detectorName)
            && strncasecmp(detectorName.data(), row.detectorName, detectorName.size()) == 0)
            return row.encoding;
    }
    // An empty name ends here, as does one without a row such as "ASCII"; plain ASCII is valid
    // UTF-8, so its lines still convert.
    return SubtitleEncoding::unknown;
}

SubtitleEncoding detect_text_encoding(const void* bytes, size_t count)
{
    if (!bytes || count == 0)
        return SubtitleEncoding::unknown;
    uchardet_t detector = uchardet_new();
    if (!detector)
        return SubtitleEncoding::unknown;
    std::string name;
    if (uchardet_handle_data(detector, static_cast<const char*>(bytes), count) == 0) {
        // The detector settles its guess when told that the data has ended, so this comes before
        // asking for the name.
        uchardet_data_end(detector);
        // The reported string belongs to the detector; it is copied because the lookup happens
        // after uchardet_delete.
        if (const char* reported = uchardet_get_charset(detector))
            name = reported;
    }
    uchardet_delete(detector);
    return charset_encoding_for_name(name);
}

SubtitleEncoding subtitle_file_charset(const char* path, bool linesAreUTF8)
{
    // The line reader has turned UTF-16 text into UTF-8 already.
    if (linesAreUTF8)
        return SubtitleEncoding::UTF8;
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return SubtitleEncoding::unknown;
    char bytes[kDetectBytes];
    // A file shorter than the buffer gives a smaller count, and an empty one gives 0, which
    // detect_text_encoding answers with `unknown`.
    size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    SubtitleEncoding encoding = detect_text_encoding(bytes, count);
    // The sample is raw file bytes, but the lines arrive converted. Returning UTF16 here would
    // make subtitle_line_to_utf8 decode UTF-8 text as two-byte units.
    return is_utf16_or_utf32(encoding) ? SubtitleEncoding::UTF8 : encoding;
}

std::optional<std::string> subtitle_line_to_utf8(std::string_view line, SubtitleEncoding encoding)
{
    // Nothing is converted here, only checked and copied. Text in an unrecognised encoding
    // therefore gives nothing unless it happens to be valid UTF-8: a Latin-1 "é" (0xE9) before a
    // space is not.
    if (encoding == SubtitleEncoding::unknown || encoding == SubtitleEncoding::UTF8)
        return foundation::isValidUTF8(line) ? std::optional<std::string>(std::string(line)) : std::nullopt;
    return foundation::convertToUTF8(line, subtitle_encoding_iconv_name(encoding));
}
