/*
 * Reads whole ASS and SSA scripts with AssStyles::fromScript and then asks switchesFor for the
 * look of style names as a dialogue line would write them. The answer is an override block such as
 * {\i1}, or an empty string for a style that is plain or not defined. One parsed script answers
 * several lookups, so a case can check both how the columns are read and how a name is matched.
 */
#include "player/subtitles/AssStyles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ends with a line break so that style lines can be appended directly. It names 23 columns, and
// style() below has to give 23 values in the same order.
const std::string kV4PlusFormat = "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                                  "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
                                  "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
                                  "MarginV, Encoding\n";

// A V4+ style line with the given Bold, Italic and Underline columns.
std::string style(
    const std::string& name, const std::string& bold, const std::string& italic, const std::string& underline)
{
    // Bold, Italic and Underline land in columns eight to ten, after the name, font, size and four
    // colours. They are passed as text so that a case can choose between -1, 1 and a weight such
    // as 700.
    return "Style: " + name + ",Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000," + bold + "," + italic + ","
        + underline + ",0,100,100,0,0,1,2,2,2,10,10,10,1\n";
}

// Both -1 and 1 switch a style on, while a bold value of 700 is kept as a weight, {\b700}. Names
// are trimmed and compared with case, so " Aside " is found and "aside" is not; the default style
// is the exception, found as "default" and "*Default" too. In the malformed row, bold "x" counts
// as off and italic "-1y" still counts as -1.
TEST(AssStyles, EachStyleGivesTheLookOfItsColumns)
{
    struct Case {
        const char* what;
        std::string script;
        std::vector<std::pair<std::string, std::string>> looks; // style named in a line, its switches
    } cases[] = {
        { "the columns of the newer version",
            "[Script Info]\nScriptType: v4.00+\n\n" + kV4PlusFormat + style("Aside", "0", "-1", "0")
                + style("Loud", "-1", "0", "1") + style("Heavy", "700", "0", "0") + style("Plain", "0", "0", "0")
                + "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n",
            { { "Aside", "{\\i1}" }, { "Loud", "{\\b1\\u1}" }, { "Heavy", "{\\b700}" }, { "Plain", "" },
                { " Aside ", "{\\i1}" }, { "aside", "" }, { "Nobody", "" }, { "", "" } } },
        { "the Format line places the columns",
            "[V4+ Styles]\nFormat: Name, Italic, Bold\nStyle: Aside,1,0\nStyle: Loud,0,-1\n",
            { { "Aside", "{\\i1}" }, { "Loud", "{\\b1}" } } },
        { "the older version has no underline column, and a star marks its default",
            "[V4 Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
            "BackColour, Bold, Italic, BorderStyle\nStyle: Default,Arial,20,1,1,1,1,0,-1,1\n",
            { { "*Default", "{\\i1}" }, { "default", "{\\i1}" }, { "Default", "{\\i1}" } } },
        { "without a Format line the version's own order holds", "[V4+ Styles]\n" + style("Aside", "0", "-1", "-1"),
            { { "Aside", "{\\i1\\u1}" } } },
        { "a name defined twice looks as its last definition",
            kV4PlusFormat + style("Aside", "0", "-1", "0") + style("Aside", "-1", "0", "0"),
            { { "Aside", "{\\b1}" } } },
        { "style lines outside the styles section are no styles",
            "[Events]\n" + style("Aside", "0", "-1", "0") + kV4PlusFormat + "[Fonts]\n" + style("Loud", "-1", "0", "0"),
            { { "Aside", "" }, { "Loud", "" } } },
        { "short and malformed lines", kV4PlusFormat + "Style:\nStyle: Short,Arial\nStyle: Odd,A,1,1,1,1,1,x,-1y,\n",
            { { "Short", "" }, { "Odd", "{\\i1}" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each script gets its own AssStyles, so a name such as Aside, defined differently in
        // several cases, cannot carry over.
        const AssStyles styles = AssStyles::fromScript(c.script);
        for (const auto& [name, switches] : c.looks)
            EXPECT_EQ(styles.switchesFor(name), switches) << "style \"" << name << "\"";
    }
}

} // namespace
