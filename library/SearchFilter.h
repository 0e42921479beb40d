#pragma once
// The search bar's filter: the text, with runs of spaces made single and one space trimmed
// at each end, split into words; an item stays when its name contains every word, ignoring
// case and accents. An empty text filters nothing.

#include "library/SortDescriptor.h"

#include <string>
#include <vector>

// The words of a search text; none for a text of spaces only.
std::vector<std::string> search_words(const std::string& text);

// Null (no filter) when the text has no words.
AssetPredicate name_filter_for_search_text(const std::string& text);

// `text` without case and accents, for comparing.
std::string folded_for_search(const std::string& text);
