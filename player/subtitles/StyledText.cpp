#include "player/subtitles/StyledText.h"

#include <cctype>

namespace {

// "\b" takes a weight too (100-900); from this one on it is bold.
constexpr int kBoldWeight = 600;

bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The number after a switch ("\i1"); none reads as 0, which returns to the style's own look.
int switchValue(std::string_view block, size_t at)
{
    int value = 0;
    for (int digits = 0; at < block.size() && std::isdigit(static_cast<unsigned char>(block[at])) && digits < 4;
         ++at, ++digits)
        value = value * 10 + (block[at] - '0');
    return value;
}

// What the override blocks so far have set.
struct BlockState {
    gfx::TextTraits traits;
    // "\p1" on: the text is the outline of a drawing, which the labels cannot draw.
    bool drawing = false;
};

// Applies the tags of one override block (without its braces) to `state`: "\b", "\i", "\u",
// "\p" and "\r" (back to the style); the rest is for a renderer the labels are not.
void applyTags(std::string_view block, BlockState& state)
{
    gfx::TextTraits& traits = state.traits;
    size_t at = block.find('\\');
    while (at != std::string_view::npos) {
        size_t end = at + 1;
        while (end < block.size() && isLetter(block[end]))
            ++end;
        const std::string_view name = block.substr(at + 1, end - at - 1);
        if (name == "b") {
            const int value = switchValue(block, end);
            traits.bold = value == 1 || value >= kBoldWeight;
        } else if (name == "i") {
            traits.italic = switchValue(block, end) != 0;
        } else if (name == "u") {
            traits.underline = switchValue(block, end) != 0;
        } else if (name == "p") {
            state.drawing = switchValue(block, end) != 0;
        } else if (!name.empty() && name[0] == 'r') {
            state = {};
        }
        // Arguments in parentheses may hold tags of their own ("\t(0,500,\i1)"): an animation
        // the labels cannot play.
        if (end < block.size() && block[end] == '(') {
            end = block.find(')', end);
            if (end == std::string_view::npos)
                return;
        }
        at = block.find('\\', end);
    }
}

// Calls `text(piece, traits)` for each stretch of text in `line` between override blocks, with
// the traits in force there (a drawing's outline is no text); `traits` ends as the line leaves
// them.
template <typename TextFunction> void walkLine(std::string_view line, gfx::TextTraits& traits, TextFunction text)
{
    BlockState state { traits };
    auto take = [&](std::string_view piece) {
        if (!state.drawing)
            text(piece, state.traits);
    };
    while (!line.empty()) {
        const size_t open = line.find("{\\");
        const size_t close = open == std::string_view::npos ? open : line.find('}', open);
        if (close == std::string_view::npos) {
            take(line);
            break;
        }
        if (open > 0)
            take(line.substr(0, open));
        applyTags(line.substr(open + 1, close - open - 1), state);
        line.remove_prefix(close + 1);
    }
    traits = state.traits;
}

void appendWithHardSpaces(std::string& out, std::string_view piece)
{
    for (size_t at = piece.find("\\h"); at != std::string_view::npos; at = piece.find("\\h")) {
        out.append(piece.substr(0, at)).push_back(' ');
        piece.remove_prefix(at + 2);
    }
    out.append(piece);
}

// One block with the switches that take `from` to `to`.
std::string switchBlock(const gfx::TextTraits& from, const gfx::TextTraits& to)
{
    std::string block = "{";
    auto add = [&](bool was, bool is, const char* tag) {
        if (was != is)
            block.append(tag).push_back(is ? '1' : '0');
    };
    add(from.bold, to.bold, "\\b");
    add(from.italic, to.italic, "\\i");
    add(from.underline, to.underline, "\\u");
    return block + "}";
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
    gfx::TextTraits traits;
    return styledTextLines(text, traits);
}

std::vector<std::string> styledTextLines(std::string_view text, gfx::TextTraits& traits)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t at = nextBreak(text);
        std::string line;
        gfx::TextTraits written;
        walkLine(text.substr(0, at), traits, [&](std::string_view piece, const gfx::TextTraits& inForce) {
            if (inForce != written)
                line += switchBlock(written, inForce);
            written = inForce;
            appendWithHardSpaces(line, piece);
        });
        lines.push_back(std::move(line));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 2);
    }
    return lines;
}

gfx::AttributedText styledTextRuns(std::string_view line)
{
    gfx::AttributedText runs;
    gfx::TextTraits traits;
    walkLine(line, traits, [&](std::string_view piece, const gfx::TextTraits& inForce) {
        std::string text;
        appendWithHardSpaces(text, piece);
        runs.append(text, inForce);
    });
    return runs;
}
