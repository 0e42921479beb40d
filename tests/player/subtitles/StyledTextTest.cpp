/*
 * Covers the two steps from subtitle text to something a label can draw. styledTextLines cuts the
 * text at its breaks and keeps only the bold, italic and underline switches; styledTextRuns turns
 * one such line into pieces of text with their traits. Each case checks both steps, the second on
 * what the first returned, and a last test carries the traits from one call to the next.
 */
#include "player/subtitles/StyledText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::TextRun;

// Each of these sets at most one trait and leaves the others at their defaults, so a run that
// picks up an extra style does not compare equal.
constexpr gfx::TextTraits kPlain {};
constexpr gfx::TextTraits kItalic { .italic = true };
constexpr gfx::TextTraits kBold { .bold = true };
constexpr gfx::TextTraits kUnder { .underline = true };

TEST(StyledText, KeepsTheStylesTheLabelsDrawAndDropsTheRest)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        // Has one entry for each expected line; a line without text has an empty list of runs.
        std::vector<std::vector<TextRun>> runs; // of each line
    } cases[] = {
        { "italic from subrip", "{\\i1}Hello{\\i0} world", { "{\\i1}Hello{\\i0} world" },
            { { { "Hello", kItalic }, { " world", kPlain } } } },
        { "bold and underline, colour and position dropped",
            "{\\an8\\pos(192,20)}{\\b1}Bold{\\b0} and {\\u1}under{\\u0}\\N{\\c&H00FF00&}green, too",
            { "{\\b1}Bold{\\b0} and {\\u1}under", "green, too" },
            { { { "Bold", kBold }, { " and ", kPlain }, { "under", kUnder } }, { { "green, too", kPlain } } } },
        { "a style holds across a break", "{\\i1}one\\Ntwo{\\i0} three", { "{\\i1}one", "{\\i1}two{\\i0} three" },
            { { { "one", kItalic } }, { { "two", kItalic }, { " three", kPlain } } } },
        { "several switches in one block", "{\\b1\\i1\\u1}all{\\r}none", { "{\\b1\\i1\\u1}all{\\b0\\i0\\u0}none" },
            { { { "all", { .bold = true, .italic = true, .underline = true } }, { "none", kPlain } } } },
        { "weights", "{\\b700}heavy{\\b400}regular{\\b}again", { "{\\b1}heavy{\\b0}regularagain" },
            { { { "heavy", kBold }, { "regularagain", kPlain } } } },
        { "tags that only start like the styles", "{\\be1\\bord2\\iclip(1,2,3,4)\\shad1}x{\\u1}y", { "x{\\u1}y" },
            { { { "x", kPlain }, { "y", kUnder } } } },
        { "an animated switch is not a switch", "{\\t(0,500,\\i1)\\fs20}x", { "x" }, { { { "x", kPlain } } } },
        { "a drawing's outline is no text", "{\\p1}m 0 0 l 100 0 100 100{\\p0}{\\i1}Sign{\\pos(1,2)}", { "{\\i1}Sign" },
            { { { "Sign", kItalic } } } },
        { "a switch without text after it", "x{\\i1}", { "x" }, { { { "x", kPlain } } } },
        { "hard spaces", "{\\i1}a\\hb", { "{\\i1}a b" }, { { { "a b", kItalic } } } },
        { "an unclosed block is text", "{\\b1 open", { "{\\b1 open" }, { { { "{\\b1 open", kPlain } } } },
        { "tags of other formats are text here", "<b>x</b> & <i>", { "<b>x</b> & <i>" },
            { { { "<b>x</b> & <i>", kPlain } } } },
        { "a block alone leaves an empty line", "{\\pos(1,2)}", { "" }, { {} } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = styledTextLines(c.text);
        EXPECT_EQ(lines, c.lines);
        // Stops the test on a different count, since the loop uses the same index for both lists.
        ASSERT_EQ(lines.size(), c.runs.size());
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_EQ(styledTextRuns(lines[i]).runs(), c.runs[i]) << "line " << i;
            // A screen line read again is the same line, however often it is handed on.
            if (!lines[i].empty())
                EXPECT_EQ(styledTextLines(lines[i]), std::vector<std::string> { lines[i] }) << "line " << i;
        }
    }
}

// The traits argument is read and written, so the order of the calls matters. The first piece
// leaves italic on, which is why "two" gains an {\i1} its own text does not have; the {\i0} in the
// second piece then brings the traits back to plain.
TEST(StyledText, APieceGoesOnWithTheStylesTheLastOneLeft)
{
    gfx::TextTraits traits;
    EXPECT_EQ(styledTextLines("{\\i1}one", traits), std::vector<std::string> { "{\\i1}one" });
    EXPECT_EQ(styledTextLines("two{\\i0} three", traits), std::vector<std::string> { "{\\i1}two{\\i0} three" });
    EXPECT_EQ(traits, kPlain);
}

} // namespace
