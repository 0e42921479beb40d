#pragma once
// Positions in UTF-8 text for editing: character and word boundaries, and what a one-line
// field keeps of pasted text. Positions are byte offsets that never split a character.

#include <cstddef>
#include <string>
#include <utility>

namespace ui {

// The boundary before and after `position` (the text's ends stay where they are).
std::size_t previousCharacterBoundary(const std::string& text, std::size_t position);
std::size_t nextCharacterBoundary(const std::string& text, std::size_t position);
// The word (letters, digits, and bytes of non-ASCII characters) at `position`, as [begin, end);
// outside a word, the run of other characters there.
std::pair<std::size_t, std::size_t> wordRangeAt(const std::string& text, std::size_t position);
// Text for one line: a line break at the end goes, others and tabs become spaces, and other
// control characters are dropped.
std::string singleLineText(const std::string& text);
// The number of characters in `text`.
std::size_t characterCount(const std::string& text);

} // namespace ui
