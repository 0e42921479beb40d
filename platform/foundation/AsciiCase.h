#pragma once
// Letters of protocol and file names (schemes, hosts, header names, extensions, keywords) are
// lowered and compared as ASCII: the user's locale never changes what such a text means.

#include <string>
#include <string_view>

namespace foundation {

char asciiLower(char c);
std::string asciiLowercase(std::string_view text);
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix);
// -1, 0 or 1 as `a` sorts before, with or after `b`, case aside.
int compareIgnoringASCIICase(std::string_view a, std::string_view b);

} // namespace foundation
