/*
 * Builds text run by run; append must extend runs_ and string_ together, and text with the last
 * run's traits joins it: bold "a" and bold "b" make one run "ab".
 */
#include "platform/graphics/AttributedText.h"

#include <algorithm>

namespace gfx {

AttributedText::AttributedText(std::string plain)
{
    append(plain, {});
}

void AttributedText::append(std::string_view text, TextTraits traits)
{
    if (text.empty())
        return;
    string_ += text;
    if (!runs_.empty() && runs_.back().traits == traits)
        runs_.back().text += text;
    else
        runs_.push_back({ std::string(text), traits });
}

bool AttributedText::isPlain() const
{
    return std::all_of(runs_.begin(), runs_.end(), [](const TextRun& run) { return run.traits == TextTraits {}; });
}

} // namespace gfx
