/*
 * Converts a property-list value to bool, integer, real or text by asking the variant for each
 * kind in turn. Strings go through the small parsers at the top, which yield zero or false instead
 * of failing. Kinds with no sensible reading, such as arrays or null, fall through to the type's
 * zero or an empty string.
 */
#include "platform/foundation/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace foundation {

namespace {

size_t skipSpace(const std::string& s, size_t i = 0)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// Like the platform string's boolValue: after blanks, a sign and leading zeros, a Y, y, T,
// t or a digit 1-9 reads YES.
bool stringBool(const std::string& s)
{
    size_t i = skipSpace(s);
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    while (i < s.size() && s[i] == '0')
        ++i;
    if (i >= s.size())
        return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The leading decimal integer, saturated; 0 when the text does not start with one.
int64_t stringInteger(const std::string& s)
{
    size_t i = skipSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint64_t magnitude = 0;
    // The negative side reaches one further than the positive, 2^63 against 2^63 - 1, so the limit
    // depends on the sign.
    const uint64_t limit = negative ? uint64_t { 1 } << 63 : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Tests before multiplying, so magnitude never passes the limit. With 922337203685477580
        // read so far, a next digit 7 still fits the positive limit, while an 8 saturates.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The smallest int64_t has no positive counterpart, so its magnitude cannot be cast and then
    // negated like the others.
    if (negative)
        return magnitude == (uint64_t { 1 } << 63) ? std::numeric_limits<int64_t>::min()
                                                   : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

double stringDouble(const std::string& s)
{
    const char* begin = s.c_str();
    char* end = nullptr;
    double d = std::strtod(begin, &end);
    return end == begin ? 0.0 : d;
}

int64_t doubleToInteger(double d)
{
    if (std::isnan(d))
        return 0;
    // As a double this literal is exactly 2^63, so the test catches the first value that no longer
    // fits. Casting an out-of-range double is undefined, hence both bounds are checked before the
    // cast.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

} // namespace

bool Value::boolValue() const
{
    if (auto b = std::get_if<bool>(&storage_))
        return *b;
    if (auto i = std::get_if<int64_t>(&storage_))
        return *i != 0;
    if (auto d = std::get_if<double>(&storage_))
        return *d != 0.0;
    if (auto s = std::get_if<std::string>(&storage_))
        return stringBool(*s);
    return false;
}

int64_t Value::integerValue() const
{
    if (auto b = std::get_if<bool>(&storage_))
        return *b ? 1 : 0;
    if (auto i = std::get_if<int64_t>(&storage_))
        return *i;
    if (auto d = std::get_if<double>(&storage_))
        return doubleToInteger(*d);
    if (auto s = std::get_if<std::string>(&storage_))
        return stringInteger(*s);
    return 0;
}

double Value::doubleValue() const
{
    if (auto b = std::get_if<bool>(&storage_))
        return *b ? 1.0 : 0.0;
    if (auto i = std::get_if<int64_t>(&storage_))
        return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&storage_))
        return *d;
    if (auto s = std::get_if<std::string>(&storage_))
        return stringDouble(*s);
    return 0.0;
}

std::string Value::stringValue() const
{
    if (auto s = std::get_if<std::string>(&storage_))
        return *s;
    if (auto b = std::get_if<bool>(&storage_))
        return *b ? "1" : "0";
    if (auto i = std::get_if<int64_t>(&storage_))
        return std::to_string(*i);
    if (auto d = std::get_if<double>(&storage_)) {
        // The shortest text that reads back as the same number.
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, result.ptr);
    }
    return {};
}

const Value& Value::operator[](const std::string& key) const
{
    // A lasting null lets the result be returned by reference and lookups be chained: v["a"]["b"]
    // gives null when "a" is absent.
    static const Value null;
    if (auto d = std::get_if<Dictionary>(&storage_)) {
        auto it = d->find(key);
        if (it != d->end())
            return it->second;
    }
    return null;
}

} // namespace foundation
