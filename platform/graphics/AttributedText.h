#pragma once
// Text made of runs, each with its own traits (bold, italic, underline) over the font it is
// drawn in. The characters are always drawn as they are: nothing in them is read as markup.

#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct TextTraits {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const TextTraits&) const = default;
};

struct TextRun {
    std::string text;
    TextTraits traits;
    bool operator==(const TextRun&) const = default;
};

class AttributedText {
public:
    AttributedText() = default;
    // One run without traits (none when `plain` is empty).
    AttributedText(std::string plain);
    AttributedText(const char* plain)
        : AttributedText(std::string(plain))
    {
    }

    // Adds `text` with `traits`, joining the last run when its traits are the same; empty text
    // adds nothing.
    void append(std::string_view text, TextTraits traits);

    const std::vector<TextRun>& runs() const { return runs_; }
    // The characters of all runs.
    const std::string& string() const { return string_; }
    bool empty() const { return string_.empty(); }
    // True when no run carries a trait.
    bool isPlain() const;
    bool operator==(const AttributedText&) const = default;

private:
    std::vector<TextRun> runs_;
    std::string string_;
};

} // namespace gfx
