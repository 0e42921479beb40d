#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/subtitles/SubtitleReader.h"
#include "tests/player/subtitles/SubtitleTestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

struct Expected {
    uint32_t start;
    uint32_t end;
    std::vector<std::string> lines;
};

struct FormatCase {
    const char* file;
    const char* format;
    bool usesTime;
    std::vector<Expected> entries;
};

using subtitletest::fixture;

void expectEntries(const subtitle_source& source, const std::vector<Expected>& expected)
{
    ASSERT_EQ(source.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(source.entries[i].start, expected[i].start);
        EXPECT_EQ(source.entries[i].end, expected[i].end);
        EXPECT_EQ(source.entries[i].text, expected[i].lines);
    }
}

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.file;
}

class EveryFormat : public testing::TestWithParam<FormatCase> { };

TEST_P(EveryFormat, LoadsTimesAndTexts)
{
    const FormatCase& c = GetParam();
    auto source = parse_subtitle_file(fixture(c.file).c_str());
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(subtitle_format_name(source->format), c.format);
    EXPECT_EQ(source->uses_time, c.usesTime);
    EXPECT_EQ(source->line_mode, 0);
    expectEntries(*source, c.entries);
}

// Times in centiseconds, or frames for frame-based files; ends without a given value come
// from the repair (next start - 1, at most six seconds).
INSTANTIATE_TEST_SUITE_P(SubtitleFixtures, EveryFormat,
    testing::Values(
        FormatCase { "microdvd.sub", "microdvd", false,
            { { 100, 250, { "Hello", "World" } }, { 300, 350, { "Second line" } }, { 400, 450, { "Third" } } } },
        FormatCase {
            "subrip.txt", "subrip", true, { { 150, 300, { "Hello", "World" } }, { 400, 525, { "One", "Two" } } } },
        FormatCase { "subviewer.srt", "subviewer", true,
            { { 6250, 6400, { "{\\i1}Hello{\\i0} there", "Second" } }, { 6405, 6600, { "Next" } } } },
        FormatCase {
            "sami.smi", "sami", true, { { 100, 299, { "Hello", "World again" } }, { 400, 2400, { "Last line" } } } },
        FormatCase {
            "vplayer.txt", "vplayer", true, { { 100, 399, { "Hello", "World" } }, { 400, 1000, { "Second" } } } },
        FormatCase { "realtext.rt", "rt", true, { { 150, 300, { "Hello", "World" } }, { 400, 600, { "Second" } } } },
        // Two dialogue lines overlapping for two seconds: alone, together, alone, with the first
        // keeping its screen line; of the override blocks only the italic stays, and ", " stays
        // in the text.
        FormatCase { "ssa.ass", "ssa", true,
            { { 100, 199, { "{\\i1}First, line", " ", " " } }, { 200, 400, { "{\\i1}First, line", "Second", "Two" } },
                { 401, 600, { " ", "Second", "Two" } } } },
        FormatCase { "pjs.txt", "pjs", true, { { 100, 300, { "Hello" } }, { 400, 600, { "World" } } } },
        FormatCase { "mpsub.sub", "mpsub", true, { { 100, 300, { "Hello", "World" } }, { 450, 550, { "Second" } } } },
        FormatCase { "aqt.aqt", "aqt", false, { { 25, 99, { "Hello", "World" } }, { 100, 199, { "Second" } } } },
        FormatCase { "subviewer2.sub", "subviewer 2.0", true,
            { { 105, 399, { "Hello", "World" } }, { 400, 1000, { "Second" } } } },
        FormatCase {
            "subrip09.txt", "subrip 0.9", true, { { 100, 399, { "Hello", "World" } }, { 400, 699, { "Second" } } } },
        FormatCase {
            "jacosub.jss", "jacosub", true, { { 100, 350, { "Hello", "World" } }, { 400, 500, { "Second line" } } } },
        FormatCase { "mpl2.txt", "mpl2", true, { { 100, 300, { "Hello", "World" } }, { 400, 550, { "Second" } } } }),
    [](const testing::TestParamInfo<FormatCase>& info) {
        std::string name = info.param.file;
        for (char& ch : name) {
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST(SubtitleFormats, JacosubDirectivesSetAlignment)
{
    auto source = parse_subtitle_file(fixture("jacosub.jss").c_str());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->entries.size(), 2u);
    EXPECT_EQ(source->entries[0].alignment, 2);
    EXPECT_EQ(source->entries[1].alignment, 1);
}

struct TextCase {
    const char* name;
    std::string bytes;
    std::vector<Expected> entries;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderEdges : public testing::TestWithParam<TextCase> { };

TEST_P(ReaderEdges, Entries)
{
    const TextCase& c = GetParam();
    auto source = parse_subtitle_bytes(c.bytes, "t");
    if (c.entries.empty()) {
        EXPECT_EQ(source, nullptr);
        return;
    }
    ASSERT_NE(source, nullptr);
    expectEntries(*source, c.entries);
}

const std::string kLongText(5000, 'x');

INSTANTIATE_TEST_SUITE_P(SubtitleReaders, ReaderEdges,
    testing::Values(
        // Override blocks in a row keep only their style switches, as one block; an unclosed
        // one stays.
        TextCase { "ssa_override_blocks",
            "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an8}{\\b1}{\\i1}Words\n"
            "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\b1 open\n",
            { { 100, 200, { "{\\b1\\i1}Words" } }, { 300, 400, { "{\\b1 open" } } } },
        // A line shows with its style's look, which its own codes change; the default style and
        // names the script does not define are plain.
        TextCase { "ssa_style_looks",
            "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Underline\n"
            "Style: Aside,Arial,20,&H00FFFFFF,0,-1,0\nStyle: Default,Arial,20,&H00FFFFFF,0,0,0\n\n"
            "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
            "Dialogue: 0,0:00:01.00,0:00:02.00,Aside,,0,0,0,,Thinking {\\i0}aloud\\Nnow\n"
            "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,Said\n"
            "Dialogue: 0,0:00:05.00,0:00:06.00,Nobody,,0,0,0,,Unknown\n",
            { { 100, 200, { "{\\i1}Thinking {\\i0}aloud", "now" } }, { 300, 400, { "Said" } },
                { 500, 600, { "Unknown" } } } },
        // SubRip's style tags become style switches that hold across the entry's lines; its
        // other tags go.
        TextCase { "srt_style_tags",
            "1\n00:00:01,000 --> 00:00:02,000\n<i>Hello</i> <B>big</B> <font color=\"#ff0000\">red</font>\n"
            "<u>one\ntwo</u> end\n",
            { { 100, 200, { "{\\i1}Hello{\\i0} {\\b1}big{\\b0} red", "{\\u1}one", "{\\u1}two{\\u0} end" } } } },
        // A comma inside an override block is not a field's end.
        TextCase { "ssa_comma_in_override_block",
            "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\an8\\pos(192,20)}{\\i1}Here, now\n",
            { { 100, 200, { "{\\i1}Here, now" } } } },
        // "Marked=" lines of the older script version.
        TextCase { "ssa_marked", "Dialogue: Marked=0,0:00:01.00,0:00:02.50,Default,NTP,0000,0000,0000,!Effect,Hi\n",
            { { 100, 250, { "Hi" } } } },
        // A first entry ending 0.1 s after the second starts: both meet in the middle.
        TextCase { "srt_meet_halfway", "1\n00:00:01,000 --> 00:00:05,100\nA\n\n2\n00:00:05,000 --> 00:00:07,000\nB\n",
            { { 100, 504, { "A" } }, { 505, 700, { "B" } } } },
        // Entries out of order are sorted by their start.
        TextCase { "srt_out_of_order",
            "1\n00:00:05,000 --> 00:00:06,000\nLater\n\n2\n00:00:01,000 --> 00:00:02,000\nEarlier\n",
            { { 100, 200, { "Earlier" } }, { 500, 600, { "Later" } } } },
        // A malformed time is skipped and the rest of the file still loads.
        TextCase { "srt_bad_entry_skipped",
            "1\n99999999999:00:01,000 --> 00:00:02,000\nBad\n\n2\n00:00:03,000 --> 00:00:04,000\nGood\n",
            { { 300, 400, { "Good" } } } },
        // More than twelve lines: the first twelve are kept.
        TextCase { "srt_line_cap", "1\n00:00:01,000 --> 00:00:02,000\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n",
            { { 100, 200, { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12" } } } },
        // A very long text line arrives in bounded pieces.
        TextCase { "srt_long_line", "1\n00:00:01,000 --> 00:00:02,000\n" + kLongText + "\n",
            { { 100, 200,
                { std::string(999, 'x'), std::string(999, 'x'), std::string(999, 'x'), std::string(999, 'x'),
                    std::string(999, 'x'), std::string(5, 'x') } } } },
        // A microdvd entry without an end gets six seconds (150 frames) or up to the next start.
        TextCase { "microdvd_next_start_caps_end", "{100}{}A\n{200}{300}B\n",
            { { 100, 199, { "A" } }, { 200, 300, { "B" } } } },
        // A malformed pjs line is passed over instead of failing the file.
        TextCase { "pjs_bad_line_skipped", "1,2,nope\n10, 20, \"Ok\"\n", { { 100, 200, { "Ok" } } } },
        // The SAMI slack sets the last entry's length.
        TextCase { "sami_slacktime", "<SAMI>\n<!-- Slacktime: 5000 -->\n<SYNC Start=1000><P>Only\n</SAMI>\n",
            { { 100, 600, { "Only" } } } },
        // A UTF-8 byte-order mark does not hide the first line.
        TextCase { "utf8_bom", "\xEF\xBB\xBF{10}{20}Hi\n", { { 10, 20, { "Hi" } } } },
        // A jacosub shift moves every time; a zero resolution is refused.
        TextCase { "jacosub_shift", "#T100\n#T0\n#S -0.50\n0:00:02.00 0:00:03.00 D x\n", { { 150, 250, { "x" } } } },
        // Minutes whose seconds overflow 32 bits are refused, not wrapped into a valid time.
        TextCase { "jacosub_huge_minutes_skipped",
            "0:71582789:00.00 0:71582789:01.00 D bad\n0:00:01.00 0:00:02.00 D ok\n", { { 100, 200, { "ok" } } } },
        // A start beyond 32 bits whose negative duration brings the end back into range is refused.
        TextCase { "mpsub_negative_duration_skipped", "FORMAT=TIME\n77777777777 -77777777776\nbad\n\n1 1\nok\n",
            { { 100, 200, { "ok" } } } },
        TextCase { "no_format", "just some words\nand more\n", {} }, TextCase { "empty", "", {} }),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Per-file reader state: what one file sets must not change how the next one reads.
TEST(SubtitleFormats, ReaderStateStartsOverForEachFile)
{
    const std::string mpsub = "FORMAT=TIME\n1 2\nA\n\n1 1\nB\n";
    auto first = parse_subtitle_bytes(mpsub, "a");
    auto second = parse_subtitle_bytes(mpsub, "b");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->entries.size(), 2u);
    ASSERT_EQ(second->entries.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first->entries[i].start, second->entries[i].start);
        EXPECT_EQ(first->entries[i].end, second->entries[i].end);
    }

    // A file whose text starts after fewer style fields lowers the comma limit ...
    auto few = parse_subtitle_bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,a,b\n", "few");
    ASSERT_NE(few, nullptr);
    // ... which must not cut the text of the next file short.
    auto full = parse_subtitle_bytes("Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x,y\n", "full");
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->entries.size(), 1u);
    EXPECT_EQ(full->entries[0].text, std::vector<std::string> { "y" });

    auto resolution = parse_subtitle_bytes("#TIMERES 10\n0:00:01.05 0:00:02.00 D x\n", "res");
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->entries[0].start, 150u);
    auto defaults = parse_subtitle_bytes("0:00:01.15 0:00:02.00 D x\n", "default");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->entries[0].start, 150u);
}

TEST(SubtitleFormats, UTF16FilesReadInTheirLineMode)
{
    struct Case {
        const char* file;
        int mode;
    } cases[] = { { "utf16le-bom.srt", 1 }, { "utf16le.srt", 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto source = parse_subtitle_file(fixture(c.file).c_str());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->line_mode, c.mode);
        EXPECT_STREQ(subtitle_format_name(source->format), "subviewer");
        ASSERT_EQ(source->entries.size(), 2u);
        EXPECT_EQ(source->entries[0].start, 100u);
        EXPECT_EQ(source->entries[0].text[0], "Привет, как дела? Это тестовая строка субтитров.");
        EXPECT_EQ(source->entries[1].text[0], "Хорошо, спасибо большое, до свидания.");
    }
    auto ass = parse_subtitle_file(fixture("utf16le-bom.ass").c_str());
    ASSERT_NE(ass, nullptr);
    EXPECT_EQ(ass->entries.size(), 3u);

    std::string bigEndian;
    for (char ch : std::string("[10][20]Hi\n")) {
        bigEndian += '\0';
        bigEndian += ch;
    }
    auto be = parse_subtitle_bytes(bigEndian, "be");
    ASSERT_NE(be, nullptr);
    EXPECT_EQ(be->line_mode, 2);
    EXPECT_EQ(be->entries[0].text, std::vector<std::string> { "Hi" });
}

TEST(SubtitleFormats, ManyEntriesStayBounded)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "{" + std::to_string(i * 10 + 1) + "}{" + std::to_string(i * 10 + 5) + "}line\n";
    auto source = parse_subtitle_bytes(text, "many");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->entries.size(), 3000u);
    EXPECT_EQ(source->entries.back().start, 29991u);
}

} // namespace
