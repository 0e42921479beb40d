// The search bar's filter over item names.

#include "library/Asset.h"
#include "library/SearchFilter.h"

#include <gtest/gtest.h>

namespace {

// Spaces at the ends or in a row never yield empty words, and blank text yields no words at all.
TEST(SearchFilterTest, WordsAfterCollapsingAndTrimmingSpaces)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        { "", {} },
        { "   ", {} },
        { "word", { "word" } },
        { " word", { "word" } },
        { "word ", { "word" } },
        { "  two   words  ", { "two", "words" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(search_words(c.text), c.words) << '"' << c.text << '"';
}

// Words match anywhere in the name and in any order, the extension included. Folding applies to
// both sides, and the ligature in "ﬁlm" matches plain letters.
TEST(SearchFilterTest, AnItemStaysWhenItsNameHoldsEveryWordWhateverCaseAndAccents)
{
    struct Case {
        const char* text;
        const char* name;
        bool kept;
    };
    const Case cases[] = {
        { "  summer   holiday ", "Holiday in Summer.MP4", true },
        { "summer holiday", "Summer.mp4", false },
        { "ete", "Été à Paris.mkv", true },
        { "ÉTÉ", "ete.mkv", true },
        { ".mkv", "film.mkv", true },
        { ".mkv", "film.mp4", false },
        { "ﬁlm", "FILM.avi", true },
    };
    for (const Case& c : cases) {
        auto filter = name_filter_for_search_text(c.text);
        // An empty filter could not be called on the next line, so the test stops here.
        ASSERT_TRUE(filter) << c.text;
        EXPECT_EQ(filter(Asset("/m/" + std::string(c.name))), c.kept) << c.text << " in " << c.name;
    }
    // Blank text gives an empty filter rather than one that accepts every name, so callers must
    // test it before calling it.
    EXPECT_FALSE(name_filter_for_search_text("    "));
    EXPECT_FALSE(name_filter_for_search_text(""));
}

} // namespace
