/*
 * Turns the text of a command line into words, a file name or a port, and gives nothing back when
 * a port argument or the encoding is malformed. commandWords() makes the word list that the other
 * public functions take, with the command itself at index 0. The PORT and LPRT readers share
 * byteFields() and nonZeroPort(); EPRT carries its port as one decimal number and goes through
 * parseNumber() directly.
 */
#include "network/UI/FtpArguments.h"

#include <glib.h>

#include <charconv>

namespace ftp {

namespace {

// A decimal number of at most `maxValue`, digits only.
std::optional<unsigned> parseNumber(const std::string& text, unsigned maxValue)
{
    // Ten digits are enough for the largest 32-bit value; a ten-digit number beyond it makes
    // from_chars() report an error.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars() stops at the first character that is no digit, so "12a" is caught by comparing
    // end; a sign is not accepted either.
    if (error != std::errc() || end != text.data() + text.size() || value > maxValue)
        return std::nullopt;
    return value;
}

// The byte values of a comma-separated argument; nothing when one of them is not a byte.
std::optional<std::vector<unsigned>> byteFields(const std::vector<std::string>& words)
{
    if (words.size() < 2)
        return std::nullopt;
    std::vector<unsigned> values;
    for (const std::string& field : split(words[1], ',')) {
        auto value = parseNumber(field, 255);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

std::optional<uint16_t> nonZeroPort(unsigned high, unsigned low)
{
    // Both parts are at most 255, so the result fits 16 bits: 7 and 209 give 7 * 256 + 209 = 2001.
    const unsigned port = high * 256 + low;
    if (port == 0)
        return std::nullopt;
    return static_cast<uint16_t>(port);
}

} // namespace

// The result has at least one part, even for empty text, and "a,,b" gives three with an empty one
// in the middle. processCommand() relies on this when it reads the first word.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<std::vector<std::string>> commandWords(const std::string& line)
{
    if (!g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr))
        return std::nullopt;
    size_t first = line.find_first_not_of("\r\n");
    size_t last = line.find_last_not_of("\r\n");
    return split(first == std::string::npos ? std::string() : line.substr(first, last - first + 1), ' ');
}

std::string fileNameFromArgs(const std::vector<std::string>& words)
{
    std::string name;
    for (size_t i = 1; i < words.size(); ++i) {
        // "LIST -la my  file" yields "my file": runs of blanks shrink to one, and a word of the
        // name that starts with '-' is dropped too.
        if (words[i].empty() || words[i][0] == '-')
            continue;
        if (!name.empty())
            name += ' ';
        name += words[i];
    }
    return name;
}

std::optional<uint16_t> portOfPortArgument(const std::vector<std::string>& words)
{
    auto values = byteFields(words);
    if (!values || values->size() != 6)
        return std::nullopt;
    return nonZeroPort((*values)[4], (*values)[5]);
}

std::optional<uint16_t> portOfEprtArgument(const std::vector<std::string>& words)
{
    std::vector<std::string> fields = words.size() >= 2 ? split(words[1], '|') : std::vector<std::string>();
    // "|1|host|2001|" splits into five fields, of which the first and last are empty because the
    // text starts and ends with the separator.
    if (fields.size() != 5 || !fields[0].empty() || !fields[4].empty() || (fields[1] != "1" && fields[1] != "2")
        || fields[2].empty())
        return std::nullopt;
    auto port = parseNumber(fields[3], 65535);
    if (!port || *port == 0)
        return std::nullopt;
    return static_cast<uint16_t>(*port);
}

std::optional<uint16_t> portOfLprtArgument(const std::vector<std::string>& words)
{
    // af 4 with a 4-byte host, or af 6 with a 16-byte host; then a 2-byte port.
    auto values = byteFields(words);
    if (!values || values->size() < 2)
        return std::nullopt;
    const std::vector<unsigned>& v = *values;
    // The length is checked before v[2 + v[1]] is read. With af 4 there must be 2 + 4 + 3 = 9
    // values and v[6] must be 2; with af 6 there are 21 and it is v[18].
    bool valid
        = ((v[0] == 4 && v[1] == 4) || (v[0] == 6 && v[1] == 16)) && v.size() == 2 + v[1] + 3 && v[2 + v[1]] == 2;
    if (!valid)
        return std::nullopt;
    return nonZeroPort(v[v.size() - 2], v.back());
}

} // namespace ftp
