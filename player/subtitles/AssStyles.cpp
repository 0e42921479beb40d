#include "player/subtitles/AssStyles.h"

#include "platform/foundation/AsciiCase.h"
#include "shell/TrimmedLine.h"

#include <charconv>

namespace {

using foundation::equalsIgnoringASCIICase;
using foundation::startsWithIgnoringASCIICase;

constexpr size_t kNoColumn = std::string_view::npos;

// The comma-separated fields of `text`, trimmed.
std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> out;
    for (;;) {
        const size_t comma = text.find(',');
        out.push_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return out;
        text.remove_prefix(comma + 1);
    }
}

// The number in field `column` of `values`; 0 (the plain look) when there is none.
int columnValue(const std::vector<std::string_view>& values, size_t column)
{
    if (column >= values.size())
        return 0;
    const std::string_view value = values[column];
    int number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

// A style's name as a Dialogue line refers to it: SSA marks its built-in default with a star,
// and scripts spell "Default" in any case.
std::string_view lookupName(std::string_view name)
{
    name = trimmed(name);
    if (!name.empty() && name.front() == '*')
        name.remove_prefix(1);
    return equalsIgnoringASCIICase(name, "Default") ? std::string_view("Default") : name;
}

} // namespace

AssStyles AssStyles::fromScript(std::string_view script)
{
    AssStyles styles;
    while (!script.empty()) {
        const size_t end = script.find('\n');
        styles.readLine(script.substr(0, end));
        if (end == std::string_view::npos)
            break;
        script.remove_prefix(end + 1);
    }
    return styles;
}

void AssStyles::readLine(std::string_view line)
{
    line = trimmed(line);
    if (!line.empty() && line.front() == '[') {
        const bool v4Plus = equalsIgnoringASCIICase(line, "[V4+ Styles]");
        inStyles_ = v4Plus || equalsIgnoringASCIICase(line, "[V4 Styles]");
        // SSA's styles have no underline column.
        columns_ = {};
        if (!v4Plus)
            columns_.underline = kNoColumn;
        return;
    }
    if (!inStyles_)
        return;
    if (startsWithIgnoringASCIICase(line, "Format:")) {
        columns_ = { kNoColumn, kNoColumn, kNoColumn, kNoColumn };
        const std::vector<std::string_view> names = fields(line.substr(7));
        for (size_t i = 0; i < names.size(); i++) {
            for (auto [column, name] : { std::pair { &columns_.name, "Name" }, std::pair { &columns_.bold, "Bold" },
                     std::pair { &columns_.italic, "Italic" }, std::pair { &columns_.underline, "Underline" } })
                if (equalsIgnoringASCIICase(names[i], name))
                    *column = i;
        }
    } else if (startsWithIgnoringASCIICase(line, "Style:")) {
        readStyle(line.substr(6));
    }
}

void AssStyles::readStyle(std::string_view line)
{
    const std::vector<std::string_view> values = fields(line);
    if (columns_.name >= values.size())
        return;
    // Bold is -1 (on), 0, or a weight the override tag takes as it is; the others are on when
    // not 0.
    std::string switches;
    const int bold = columnValue(values, columns_.bold);
    if (bold != 0)
        switches += "\\b" + std::to_string(bold < 0 ? 1 : bold);
    if (columnValue(values, columns_.italic) != 0)
        switches += "\\i1";
    if (columnValue(values, columns_.underline) != 0)
        switches += "\\u1";
    if (!switches.empty())
        switches = "{" + switches + "}";
    styles_.push_back({ std::string(lookupName(values[columns_.name])), std::move(switches) });
}

std::string AssStyles::switchesFor(std::string_view style) const
{
    const std::string_view name = lookupName(style);
    // A name defined twice has the look of its last definition.
    for (auto it = styles_.rbegin(); it != styles_.rend(); ++it)
        if (it->name == name)
            return it->switches;
    return {};
}
