/*
 * Rewrites the command line in one pass from left to right: the program name, empty arguments and
 * options are copied, and what remains is turned into a URL according to its form. The tests for
 * an item run from the most specific to the least: a known scheme, then any "://", then a plain
 * file path. Nothing is checked for existence, and no state is kept between calls.
 */
#include "shell/OpenArguments.h"

#include "platform/foundation/AsciiCase.h"

#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view kOptionPrefix = "--";
constexpr std::string_view kEndOfOptions = "--";

bool isUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

// Works on bytes, so a UTF-8 character becomes one escape per byte, and the unsigned type keeps `c
// >> 4` within 0 to 15. A space (0x20) gives "%20"; a "%" already in the path gives "%25".
std::string percentEncoded(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : path) {
        if (isUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

// The scheme in lower case: the platform hands over "zvp:" and "file:" arguments as written.
std::string withLowercaseScheme(const std::string& url, size_t schemeLength)
{
    return foundation::asciiLowercase(url.substr(0, schemeLength)) + url.substr(schemeLength);
}

bool hasSchemeNoCase(const std::string& text, std::string_view scheme)
{
    return foundation::startsWithIgnoringASCIICase(text, scheme);
}

std::string openURLForItem(const std::string& item)
{
    for (std::string_view scheme : { std::string_view("zvp:"), std::string_view("file:") })
        if (hasSchemeNoCase(item, scheme))
            return withLowercaseScheme(item, scheme.size());
    if (item.find("://") != std::string::npos)
        return "zvp://" + item;
    return file_url_for_path(item);
}

} // namespace

std::string file_url_for_path(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    // The normalising is textual: "/a/b/../c" becomes "/a/c" without the disk being read, so
    // symbolic links are not resolved.
    return "file://" + percentEncoded(absolute.lexically_normal().string());
}

std::vector<std::string> arguments_with_open_urls(int argc, char** argv)
{
    std::vector<std::string> arguments;
    bool optionsEnded = false;
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        const std::string argument = argv[i];
        if (i == 0 || argument.empty()) {
            arguments.push_back(argument);
            continue;
        }
        // Tested before the option prefix, which "--" itself also matches.
        if (!optionsEnded && argument == kEndOfOptions) {
            optionsEnded = true;
            arguments.push_back(argument);
            continue;
        }
        // In "--size 5 clip.avi" the 5 is copied as the value, so it does not become a file URL.
        // In "--full --size 5" the first option gets no value, because the next argument starts
        // with "--"; a single dash, as in "-5", still counts as a value.
        if (!optionsEnded && argument.rfind(kOptionPrefix, 0) == 0) {
            arguments.push_back(argument);
            // Every option of the platform takes a value: "--NAME VALUE" unless it came as "--NAME=VALUE".
            const bool valueFollows = argument.find('=') == std::string::npos && i + 1 < argc && argv[i + 1]
                && std::string_view(argv[i + 1]).rfind(kOptionPrefix, 0) != 0;
            if (valueFollows)
                arguments.push_back(argv[++i]);
            continue;
        }
        arguments.push_back(openURLForItem(argument));
    }
    return arguments;
}
