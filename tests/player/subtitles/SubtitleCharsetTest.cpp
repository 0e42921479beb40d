/*
 * Follows the text encoding from a detector's name to readable UTF-8. Names map to
 * SubtitleEncoding values, bytes and files are detected, and lines are converted from the encoding
 * found. Loading a movie's subtitles also sets the global subtitle_text_encoding, which sub_free
 * puts back to unknown, so a test that loads has to free before it ends.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "player/subtitles/SubtitleCharset.h"
#include "player/subtitles/SubtitleReader.h"
#include "tests/player/subtitles/SubtitleTestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

using subtitletest::fixture;

// ASCII counts as unknown, which loses nothing because unknown text is converted as UTF-8 and
// ASCII reads the same there. The name with an X at the end makes sure that a matching beginning
// is not enough.
TEST(SubtitleCharset, NameTable)
{
    struct Case {
        const char* name;
        SubtitleEncoding encoding;
    } cases[] = {
        { "WINDOWS-1251", SubtitleEncoding::WindowsCyrillic },
        { "UTF-8", SubtitleEncoding::UTF8 },
        { "UTF-16LE", SubtitleEncoding::UTF16LE },
        { "ISO-2022-JP", SubtitleEncoding::ISO_2022_JP },
        { "GB18030", SubtitleEncoding::GB18030 },
        { "IBM866", SubtitleEncoding::DOSRussian },
        // The names the installed detector really reports.
        { "MAC-CYRILLIC", SubtitleEncoding::MacCyrillic },
        { "UTF-16", SubtitleEncoding::UTF16 },
        { "UTF-32", SubtitleEncoding::UTF32 },
        { "WINDOWS-1255", SubtitleEncoding::WindowsHebrew },
        // Case does not matter.
        { "windows-1255", SubtitleEncoding::WindowsHebrew },
        { "windows-1252", SubtitleEncoding::WindowsLatin1 },
        { "ASCII", SubtitleEncoding::unknown },
        { "", SubtitleEncoding::unknown },
        { "WINDOWS-1251X", SubtitleEncoding::unknown },
    };
    for (const Case& c : cases)
        EXPECT_EQ(charset_encoding_for_name(c.name), c.encoding) << c.name;
}

TEST(SubtitleCharset, RealFiles)
{
    const char* russian = "Привет, как дела? Это тестовая строка субтитров.";
    struct Case {
        // The encoding is that of the loaded entries, not of the file on disk: Windows-1251 text
        // keeps its bytes until it is converted, while UTF-16 has already become UTF-8 on loading.
        const char* file;
        SubtitleEncoding encoding;
        const char* firstLine;
    } cases[] = {
        { "cp1251.srt", SubtitleEncoding::WindowsCyrillic, russian },
        { "utf8.srt", SubtitleEncoding::UTF8, russian },
        // UTF-16 text reaches the movie view as UTF-8, whatever the extension.
        { "utf16le-bom.srt", SubtitleEncoding::UTF8, russian },
        { "utf16le.srt", SubtitleEncoding::UTF8, russian },
        { "utf16le-bom.ass", SubtitleEncoding::UTF8, "{\\i1}First, line" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto source = parse_subtitle_file(fixture(c.file).c_str());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->encoding, c.encoding);
        ASSERT_FALSE(source->entries.empty());
        // Gives no value if the bytes do not fit the encoding, so the result is checked before it
        // is read.
        auto text = subtitle_line_to_utf8(source->entries[0].text[0], source->encoding);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.firstLine);
    }
}

TEST(SubtitleCharset, DetectorOnBytes)
{
    // No data at all is a valid question, and the answer is unknown.
    EXPECT_EQ(detect_text_encoding(nullptr, 0), SubtitleEncoding::unknown);
    const std::string cp1251 = testsupport::readFile(fixture("cp1251.srt"));
    EXPECT_EQ(detect_text_encoding(cp1251.data(), cp1251.size()), SubtitleEncoding::WindowsCyrillic);
    EXPECT_EQ(subtitle_file_charset(fixture("cp1251.srt").c_str()), SubtitleEncoding::WindowsCyrillic);
    // A UTF-16 file is reported as UTF-8, in line with the entries the loader makes from it.
    EXPECT_EQ(subtitle_file_charset(fixture("utf16le-bom.srt").c_str()), SubtitleEncoding::UTF8);
    EXPECT_EQ(subtitle_file_charset(fixture("missing.srt").c_str()), SubtitleEncoding::unknown);
}

TEST(SubtitleCharset, TheShownFileDecidesTheEncoding)
{
    // Under "C" the names sort by byte, which puts "-" (0x2D) before "_" (0x5F); another locale
    // may order punctuation differently. The setting holds for the whole process.
    std::setlocale(LC_COLLATE, "C");
    testsupport::TempDir dir;
    // "movie-" is shown (first in collation order); "movie_", loaded after it, is UTF-8.
    testsupport::writeFile(dir / "movie-.srt", testsupport::readFile(fixture("cp1251.srt")));
    testsupport::writeFile(dir / "movie_.srt", testsupport::readFile(fixture("utf8.srt")));
    EXPECT_EQ(read_subtitles_file((dir / "movie.mkv").c_str()), dir / "movie-.srt");
    EXPECT_EQ(subtitle_text_encoding, SubtitleEncoding::WindowsCyrillic);
    // Both files did load, so the Cyrillic result above is not just that of the only file.
    ASSERT_EQ(subtitle_sources().size(), 2u);
    // Drops the sources and resets the encoding, so the second half starts from unknown.
    sub_free();
    EXPECT_EQ(subtitle_text_encoding, SubtitleEncoding::unknown);

    // A file in an encoding the detector cannot name reads as UTF-8, not as the previous file's.
    testsupport::writeFile(dir / "plain.srt", "1\n00:00:01,000 --> 00:00:02,000\nplain\n");
    EXPECT_EQ(read_subtitles_file((dir / "plain.avi").c_str()), dir / "plain.srt");
    EXPECT_EQ(subtitle_text_encoding, SubtitleEncoding::unknown);
    sub_free();
}

TEST(SubtitleCharset, IconvNames)
{
    EXPECT_STREQ(subtitle_encoding_iconv_name(SubtitleEncoding::unknown), "UTF-8");
    EXPECT_STREQ(subtitle_encoding_iconv_name(SubtitleEncoding::WindowsCyrillic), "WINDOWS-1251");
    // Three Windows-1251 bytes, one for each letter, become six bytes of UTF-8.
    EXPECT_EQ(
        subtitle_line_to_utf8("\xcf\xf0\xe8", SubtitleEncoding::WindowsCyrillic), std::optional<std::string>("При"));
    // Neither 0xFF nor 0xFE can occur in UTF-8, so the whole line is refused instead of being
    // converted in part.
    EXPECT_EQ(subtitle_line_to_utf8("\xff\xfe", SubtitleEncoding::UTF8), std::nullopt);
}

} // namespace
