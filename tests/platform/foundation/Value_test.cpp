/*
 * Fixes how one dynamic value reads as a bool, an integer, a real or text, whatever kind it holds.
 * A table of inputs is run through the four conversions, and further cases cover numbers beyond
 * the integer range, lookups on values that are not dictionaries, and which kinds count as equal.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

namespace {

// One input with its four expected readings. They are listed together because they can disagree:
// the text 0.5 is false and 0, yet reads as the real 0.5.
struct Conversion {
    const char* name;
    Value value;
    bool asBool;
    int64_t asInteger;
    double asDouble;
    std::string asString;
};

TEST(Value, ConvertsLikeThePlatformNumbersAndStrings)
{
    // Reals truncate toward zero, so -2.75 gives -2, while 0.25 is true although its integer is 0.
    // Text is read from its start: blanks and a sign are accepted and the rest is dropped, so "
    // -12abc" gives -12. Data and arrays read as false, zero and empty.
    const Conversion cases[] = {
        { "null", Value(), false, 0, 0.0, "" },
        { "true", Value(true), true, 1, 1.0, "1" },
        { "false", Value(false), false, 0, 0.0, "0" },
        { "integer", Value(int64_t { -7 }), true, -7, -7.0, "-7" },
        { "zero integer", Value(0), false, 0, 0.0, "0" },
        { "real truncates", Value(2.75), true, 2, 2.75, "2.75" },
        { "negative real truncates toward zero", Value(-2.75), true, -2, -2.75, "-2.75" },
        { "small real is true", Value(0.25), true, 0, 0.25, "0.25" },
        { "YES", Value("YES"), true, 0, 0.0, "YES" },
        { "yes", Value("yes"), true, 0, 0.0, "yes" },
        { "true text", Value("true"), true, 0, 0.0, "true" },
        { "T alone", Value("T"), true, 0, 0.0, "T" },
        { "NO", Value("NO"), false, 0, 0.0, "NO" },
        { "false text", Value("false"), false, 0, 0.0, "false" },
        { "digit text", Value("1"), true, 1, 1.0, "1" },
        { "leading zeros then digit", Value("007"), true, 7, 7.0, "007" },
        { "zero text", Value("0"), false, 0, 0.0, "0" },
        { "zero point five text", Value("0.5"), false, 0, 0.5, "0.5" },
        { "blank then sign", Value("  -12abc"), true, -12, -12.0, "  -12abc" },
        { "real text", Value("2.5"), true, 2, 2.5, "2.5" },
        { "empty text", Value(""), false, 0, 0.0, "" },
        { "words", Value("hello"), false, 0, 0.0, "hello" },
        { "integer text saturates", Value("99999999999999999999"), true, INT64_MAX, 1e20, "99999999999999999999" },
        { "data", Value(foundation::Data { 1, 2 }), false, 0, 0.0, "" },
        { "array", Value(Array { Value(1) }), false, 0, 0.0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.boolValue(), c.asBool);
        EXPECT_EQ(c.value.integerValue(), c.asInteger);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.asDouble);
        EXPECT_EQ(c.value.stringValue(), c.asString);
    }
}

TEST(Value, RealsOutsideTheIntegerRangeSaturate)
{
    // Casting a double outside the target's range is undefined in C++, so the limits have to be
    // applied before any cast.
    EXPECT_EQ(Value(1e300).integerValue(), INT64_MAX);
    EXPECT_EQ(Value(-1e300).integerValue(), INT64_MIN);
    // NaN is neither above nor below a limit, so clamping alone does not settle it; zero is
    // expected.
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).integerValue(), 0);
}

TEST(Value, DictionaryLookupGivesNullForMissingKeysAndOtherKinds)
{
    Value dictionary(Dictionary { { "a", Value(1) }, { "nested", Value(Dictionary { { "b", Value("x") } }) } });
    EXPECT_EQ(dictionary["a"].integerValue(), 1);
    EXPECT_EQ(dictionary["nested"]["b"].stringValue(), "x");
    EXPECT_TRUE(dictionary["missing"].isNull());
    // Looking inside the integer 1 gives null, not an error, so chained lookups need no check at
    // each step.
    EXPECT_TRUE(dictionary["a"]["deeper"].isNull());
    EXPECT_TRUE(Value("text")["a"].isNull());
}

TEST(Value, KindsAreToldApartAndCompareByContent)
{
    EXPECT_TRUE(Value(true).isBool());
    // A bool counts as a number but not as an integer, so the order in which a caller tests kinds
    // matters.
    EXPECT_TRUE(Value(true).isNumber());
    EXPECT_FALSE(Value(true).isInteger());
    EXPECT_TRUE(Value(uint64_t { 5 }).isInteger());
    // Equality looks at the kind first: 1, 1.0 and true all differ, although each converts to the
    // integer 1.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_EQ(Value(Array { Value("a"), Value(2) }), Value(Array { Value("a"), Value(2) }));
    EXPECT_NE(Value(Array { Value("a") }), Value(Array { Value("b") }));
}

} // namespace
