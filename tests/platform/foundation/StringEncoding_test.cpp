#include "platform/foundation/StringEncoding.h"

#include <gtest/gtest.h>

using foundation::convertFromUTF8;
using foundation::convertToUTF8;
using foundation::isValidUTF8;

namespace {

TEST(StringEncoding, ConvertsToUTF8)
{
    struct Case {
        const char* charset;
        std::string bytes;
        std::optional<std::string> expected;
    } cases[] = {
        { "CP1251", "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!", "Привет, мир!" },
        { "WINDOWS-1251", "\xc0\xe1\xe2", "Абв" },
        { "ISO-8859-1", "caf\xe9", "café" },
        { "CP1252", "\x93quoted\x94 \x80", "“quoted” €" },
        { "SHIFT_JIS", "\x93\xfa\x96\x7b", "日本" },
        { "GBK", "\xd6\xd0\xce\xc4", "中文" },
        { "UTF-16", std::string("\xff\xfe\x41\x00\xe9\x00", 6), "Aé" },
        { "UTF-16BE", std::string("\x00\x41\x4e\x2d", 4), "A中" },
        { "UTF-8", "already ✓", "already ✓" },
        { "CP1251", "", "" },
        // Invalid input gives nothing, never a partial text.
        { "UTF-8", "bad \xff byte", std::nullopt },
        { "UTF-8", "overlong \xc0\xaf", std::nullopt },
        { "UTF-8", "surrogate \xed\xa0\x80", std::nullopt },
        { "UTF-8", "cut \xe2\x82", std::nullopt },
        { "UTF-16LE", std::string("\x41\x00\x42", 3), std::nullopt },
        { "SHIFT_JIS", "\x93", std::nullopt },
        { "NO-SUCH-CHARSET", "abc", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " \"" + c.bytes + "\"");
        EXPECT_EQ(convertToUTF8(c.bytes, c.charset), c.expected);
    }
}

TEST(StringEncoding, LongInputConvertsWhole)
{
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        bytes += "\xcf\xf0\xe8";
        expected += "При";
    }
    EXPECT_EQ(convertToUTF8(bytes, "CP1251"), expected);
}

TEST(StringEncoding, ConvertsFromUTF8)
{
    struct Case {
        const char* charset;
        std::string text;
        std::optional<std::string> expected;
    } cases[] = {
        { "CP1251", "Привет", "\xcf\xf0\xe8\xe2\xe5\xf2" },
        { "ISO-8859-1", "café", "caf\xe9" },
        { "UTF-16BE", "A中", std::string("\x00\x41\x4e\x2d", 4) },
        { "ISO-8859-1", "中", std::nullopt }, // no form in Latin-1
        { "CP1251", "bad \xff", std::nullopt },
        { "NO-SUCH-CHARSET", "abc", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " \"" + c.text + "\"");
        EXPECT_EQ(convertFromUTF8(c.text, c.charset), c.expected);
    }
}

TEST(StringEncoding, StrictUTF8Check)
{
    const std::pair<std::string, bool> cases[] = {
        { "", true },
        { std::string("nul\0inside", 10), true },
        { "plain ascii", true },
        { "é", true },
        { "€", true },
        { "\xf0\x9f\x98\x80", true }, // U+1F600
        { "\xf4\x8f\xbf\xbf", true }, // U+10FFFF, the last code point
        { "\xef\xbf\xbf", true }, // U+FFFF
        { "\xed\x9f\xbf", true }, // U+D7FF, just below the surrogates
        { "\xee\x80\x80", true }, // U+E000, just above them
        { "\x80", false }, // lone continuation byte
        { "\xc3", false }, // cut two-byte form
        { "\xe2\x82", false }, // cut three-byte form
        { "\xc3\x28", false }, // second byte not a continuation
        { "\xc0\x80", false }, // overlong NUL
        { "\xc1\xbf", false }, // overlong
        { "\xe0\x80\xaf", false }, // overlong three-byte
        { "\xf0\x80\x80\xaf", false }, // overlong four-byte
        { "\xed\xa0\x80", false }, // U+D800 surrogate
        { "\xed\xbf\xbf", false }, // U+DFFF surrogate
        { "\xf4\x90\x80\x80", false }, // past U+10FFFF
        { "\xf5\x80\x80\x80", false }, // no such lead byte
        { "\xf8\x88\x80\x80\x80", false }, // five-byte form
        { "\xff", false },
        { "ok then \xfe", false },
    };
    for (const auto& [bytes, valid] : cases) {
        std::string hex;
        for (unsigned char c : bytes) {
            char b[4];
            snprintf(b, sizeof b, "%02x ", c);
            hex += b;
        }
        EXPECT_EQ(isValidUTF8(bytes), valid) << hex;
    }
}

} // namespace
