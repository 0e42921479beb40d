/*
 * Converts text to and from UTF-8 through iconv and decodes percent escapes, returning nothing
 * rather than partial output when the input is bad. Both directions share one conversion loop and
 * check the UTF-8 side with the same strict validator: the result when converting to UTF-8, the
 * input when converting from it. Percent decoding yields raw bytes and does not check that they
 * form UTF-8.
 */
#include "platform/foundation/StringEncoding.h"

#include <cerrno>
#include <iconv.h>

namespace foundation {

namespace {

constexpr size_t outputChunk = 4096;

std::optional<std::string> convert(std::string_view bytes, const std::string& from, const std::string& to)
{
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[outputChunk];
    bool ok = true;
    // The second pass (null input) flushes any shift state.
    for (bool flushing = false;;) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = flushing ? ::iconv(cd, nullptr, nullptr, &dst, &dstLeft) : ::iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // Appended before r is examined, because a call that fails with E2BIG has still written
        // output. That error means only that the buffer filled; iconv has advanced in and inLeft,
        // so the next round resumes where this one stopped.
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno == E2BIG)
            continue;
        // EILSEQ: a byte sequence invalid in `from` or with no form in `to`; EINVAL: cut short.
        ok = false;
        break;
    }
    ::iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> convertToUTF8(std::string_view bytes, const std::string& from)
{
    auto text = convert(bytes, from, "UTF-8");
    // Never hand out text that is not strict UTF-8, whatever the converter let through.
    if (text && !isValidUTF8(*text))
        return std::nullopt;
    return text;
}

std::optional<std::string> convertFromUTF8(std::string_view text, const std::string& to)
{
    if (!isValidUTF8(text))
        return std::nullopt;
    return convert(text, "UTF-8", to);
}

bool isValidUTF8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        // The smallest code point that needs this many bytes, which is how overlong forms are
        // caught: C0 80 decodes to 0, below 0x80.
        uint32_t minimum;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
            code = c & 0x07;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC, which is at
            // least 0x800 and passes.
            code = (code << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the end fails. "%2F" gives 2 * 16 + 15
        // = 47, a slash, and the extra step of 2 moves past its digits.
        const int high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

} // namespace foundation
