#pragma once
// The styles of an ASS or SSA script ([V4+ Styles], [V4 Styles]): what of each style's look the
// subtitle labels can draw (bold, italic, underline), by the style's name. A line of a style
// shows with that look unless its own override codes change it.

#include <string>
#include <string_view>
#include <vector>

class AssStyles {
public:
    // The styles of a whole script, such as the header of a track inside a media file.
    static AssStyles fromScript(std::string_view script);

    // Takes the script's lines in order (a reader that goes through the file line by line);
    // only the styles section's Format and Style lines count.
    void readLine(std::string_view line);

    // The override block that gives a line of `style` its look, to go before the line's own
    // codes ("{\i1}"); empty for a style with a plain look and for names the script does not
    // define.
    std::string switchesFor(std::string_view style) const;

private:
    struct Style {
        std::string name;
        std::string switches;
    };
    // Where the columns are in a Style line (npos: none); the Format line says, else the
    // version's order.
    struct Columns {
        size_t name = 0, bold = 7, italic = 8, underline = 9;
    };

    void readStyle(std::string_view fields);

    bool inStyles_ = false;
    Columns columns_;
    std::vector<Style> styles_;
};
