#pragma once
// Conversion between character sets (iconv), UTF-8 checks and percent escapes.

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// `bytes` in the iconv character set `from` as UTF-8; nothing when it does not convert.
std::optional<std::string> convertToUTF8(std::string_view bytes, const std::string& from);
// UTF-8 text in the character set `to`.
std::optional<std::string> convertFromUTF8(std::string_view text, const std::string& to);
bool isValidUTF8(std::string_view bytes);
// %XX escapes decoded; nothing when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecoded(std::string_view text);
// The value of a hexadecimal digit, or -1.
int hexDigitValue(char c);

} // namespace foundation
