/*
 * Turns typed text into a filter on asset names: the text is split at spaces, each word is folded,
 * and an asset passes when its folded name contains all of them, in whatever order and even inside
 * longer words.
 */
#include "library/SearchFilter.h"

#include "library/Asset.h"
#include "platform/foundation/SystemLog.h"

#include <glib.h>

std::string folded_for_search(const std::string& text)
{
    // Text that is not valid UTF-8 comes back unfolded, so it matches only byte for byte.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar* decomposed = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFD);
    if (!decomposed)
        return text;
    // Accents are the combining marks that decomposition splits off.
    std::string bare;
    for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        // "É" decomposes into "E" and a combining accent; dropping the mark leaves "E", which the
        // case folding below makes "e".
        if (g_unichar_ismark(c))
            continue;
        char buffer[6];
        bare.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
    }
    g_free(decomposed);
    gchar* folded = g_utf8_casefold(bare.data(), static_cast<gssize>(bare.size()));
    std::string out(folded);
    g_free(folded);
    return out;
}

std::vector<std::string> search_words(const std::string& text)
{
    std::string collapsed = text;
    // Each search starts from the front again, so longer runs shrink step by step: three spaces
    // become two, then one. At most one space is then left at either end, and "  red  car " ends
    // up as "red" and "car", with no empty words. Tabs are not separators.
    for (size_t at = collapsed.find("  "); at != std::string::npos; at = collapsed.find("  "))
        collapsed.replace(at, 2, " ");
    if (!collapsed.empty() && collapsed.front() == ' ')
        collapsed.erase(0, 1);
    if (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    std::vector<std::string> words;
    if (collapsed.empty())
        return words;
    size_t start = 0;
    for (size_t space = collapsed.find(' '); space != std::string::npos; space = collapsed.find(' ', start)) {
        words.push_back(collapsed.substr(start, space - start));
        start = space + 1;
    }
    words.push_back(collapsed.substr(start));
    return words;
}

AssetPredicate name_filter_for_search_text(const std::string& text)
{
    foundation::NSLog("searchText: %s", text.c_str());
    std::vector<std::string> words = search_words(text);
    // Blank text gives an empty predicate, not one that accepts every asset.
    if (words.empty())
        return {};
    for (auto& word : words)
        word = folded_for_search(word);
    // The words are captured by value because the filter outlives this call.
    return [words](const Asset& asset) {
        const std::string& name = asset.foldedName();
        for (const auto& word : words)
            if (name.find(word) == std::string::npos)
                return false;
        return true;
    };
}
