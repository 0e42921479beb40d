/*
 * Finds editing positions by inspecting UTF-8 lead and continuation bytes, without decoding
 * characters. The boundary functions step over continuation bytes, and the word search and the
 * count use the same byte test.
 */
#include "platform/ui/TextEditing.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

bool isContinuationByte(char c)
{
    // Continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isWordByte(char c)
{
    // std::isalnum is undefined for negative values, which a plain char can hold.
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_';
}

} // namespace

std::size_t previousCharacterBoundary(const std::string& text, std::size_t position)
{
    position = std::min(position, text.size());
    if (position == 0)
        return 0;
    // In "aéb", where é takes bytes 1 and 2, stepping back from 3 passes byte 2 and stops at 1.
    --position;
    while (position > 0 && isContinuationByte(text[position]))
        --position;
    return position;
}

std::size_t nextCharacterBoundary(const std::string& text, std::size_t position)
{
    if (position >= text.size())
        return text.size();
    ++position;
    while (position < text.size() && isContinuationByte(text[position]))
        ++position;
    return position;
}

std::pair<std::size_t, std::size_t> wordRangeAt(const std::string& text, std::size_t position)
{
    if (text.empty())
        return { 0, 0 };
    // A position at the end of the text counts as its last character.
    position = std::min(position, text.size() - 1);
    while (position > 0 && isContinuationByte(text[position]))
        --position;
    // The run extends over bytes of the same kind, so in "ab, c" position 2 gives [2, 4), the
    // comma and the space.
    const bool word = isWordByte(text[position]);
    std::size_t begin = position, end = position;
    while (begin > 0 && isWordByte(text[begin - 1]) == word)
        --begin;
    while (end < text.size() && isWordByte(text[end]) == word)
        ++end;
    return { begin, end };
}

std::string singleLineText(const std::string& text)
{
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        // The \r of a pair is dropped and its \n becomes the one space: "a\r\nb\n" turns into "a
        // b".
        if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r' || c == '\t')
            out += ' ';
        else if (c >= 0x20 && c != 0x7f)
            out += line[i];
    }
    return out;
}

std::size_t characterCount(const std::string& text)
{
    // Each character has one byte that is not a continuation, so counting those counts characters.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuationByte(c); }));
}

} // namespace ui
