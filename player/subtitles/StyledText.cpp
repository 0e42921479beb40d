#include "player/subtitles/StyledText.h"

namespace {

// The label draws one font per line: the styles a block sets cannot be shown, so the whole
// block goes.
void removeOverrideBlocks(std::string& text)
{
    size_t at = 0;
    while ((at = text.find("{\\", at)) != std::string::npos) {
        size_t close = text.find('}', at);
        if (close == std::string::npos)
            break;
        text.erase(at, close - at + 1);
    }
}

void replaceHardSpaces(std::string& text)
{
    for (size_t at = text.find("\\h"); at != std::string::npos; at = text.find("\\h", at + 1))
        text.replace(at, 2, " ");
}

// Where the next break ("\N" hard, "\n" soft: the label wraps nothing, so both break) starts.
size_t nextBreak(std::string_view text)
{
    for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1))
        if (at + 1 < text.size() && (text[at + 1] == 'N' || text[at + 1] == 'n'))
            return at;
    return std::string_view::npos;
}

} // namespace

std::vector<std::string> styledTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t at = nextBreak(text);
        lines.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 2);
    }
    for (std::string& line : lines) {
        removeOverrideBlocks(line);
        replaceHardSpaces(line);
    }
    return lines;
}
