/*
 * Checks reading and writing of property lists and the atomic file write. Values go out as XML, to
 * a file or a string, and must come back equal; binary lists are only read, from fixed bytes or
 * from ones built by binaryArrays(). Broken, looping or overly deep input must give an empty
 * result instead of a crash. Failed writes must leave existing files as they were, with no
 * temporary file beside them.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/AtomicFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using foundation::Array;
using foundation::Data;
using foundation::Date;
using foundation::Dictionary;
using foundation::Value;
namespace PropertyList = foundation::PropertyList;
using testsupport::TempDir;

namespace {

// Collects the values most likely to be damaged on the way: the limits of 64-bit integers, 0.1,
// which needs enough digits to be read back exactly, empty strings and containers, bytes that
// aren't text, and characters that XML must escape.
Value everyKind()
{
    return Value(Dictionary {
        { "bool yes", Value(true) },
        { "bool no", Value(false) },
        { "integer", Value(int64_t { 1234567890123 }) },
        { "negative", Value(int64_t { -42 }) },
        { "smallest", Value(INT64_MIN) },
        { "largest", Value(INT64_MAX) },
        { "real", Value(0.1) },
        { "negative real", Value(-1e-300) },
        { "string", Value("Zoë <&> \"quoted\" ünïcode 漢字") },
        { "empty string", Value("") },
        { "data", Value(Data { 0x00, 0x01, 0xfe, 0xff, '<', '&' }) },
        { "empty data", Value(Data {}) },
        { "date", Value(Date { 1589718615 }) },
        { "old date", Value(Date { 0 }) },
        { "array", Value(Array { Value(1), Value("two"), Value(Array {}), Value(Dictionary {}) }) },
        { "dictionary", Value(Dictionary { { "inner", Value(Dictionary { { "deep", Value(3.5) } }) } }) },
        { "key with <xml> & spaces", Value("v") },
    });
}

TEST(PropertyList, EveryKindSurvivesAWriteAndARead)
{
    TempDir dir;
    const std::string path = dir / "all.plist";
    Value original = everyKind();
    ASSERT_TRUE(PropertyList::writeFile(path, original));

    auto read = PropertyList::readFile(path);
    ASSERT_TRUE(read.has_value());
    const Dictionary& expected = *original.dictionary();
    ASSERT_TRUE(read->dictionary());
    // The loop below walks only the expected keys, so the sizes are compared first to catch extra
    // ones.
    ASSERT_EQ(read->dictionary()->size(), expected.size());
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ((*read)[key], value);
    }
    // The file is an XML plist, readable by other tools.
    std::string text = testsupport::readFile(path);
    // rfind with position 0 can match only at the start, so this tests for a prefix without
    // searching the whole text.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("<key>key with &lt;xml&gt; &amp; spaces</key>"), std::string::npos);
}

TEST(PropertyList, TopLevelArraysAndScalarsRoundTrip)
{
    const Value cases[] = {
        Value(Array { Value("a"), Value(int64_t { -1 }), Value(2.5) }),
        Value("just a string"),
        Value(int64_t { 7 }),
        Value(true),
    };
    // A list need not have a dictionary at the top. This round trip stays in memory, with no file
    // involved.
    for (const auto& value : cases) {
        auto read = PropertyList::parse(PropertyList::xmlString(value));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, value);
    }
}

// A binary plist made by another writer: {name, count, big, ratio, on, off, blob, when, list}.
const unsigned char binaryPlist[] = {
    0x62,
    0x70,
    0x6c,
    0x69,
    0x73,
    0x74,
    0x30,
    0x30,
    0xd9,
    0x01,
    0x02,
    0x03,
    0x04,
    0x05,
    0x06,
    0x07,
    0x08,
    0x09,
    0x0a,
    0x0b,
    0x0c,
    0x0d,
    0x13,
    0x14,
    0x15,
    0x16,
    0x17,
    0x53,
    0x62,
    0x69,
    0x67,
    0x54,
    0x62,
    0x6c,
    0x6f,
    0x62,
    0x55,
    0x63,
    0x6f,
    0x75,
    0x6e,
    0x74,
    0x54,
    0x6c,
    0x69,
    0x73,
    0x74,
    0x54,
    0x6e,
    0x61,
    0x6d,
    0x65,
    0x53,
    0x6f,
    0x66,
    0x66,
    0x52,
    0x6f,
    0x6e,
    0x55,
    0x72,
    0x61,
    0x74,
    0x69,
    0x6f,
    0x54,
    0x77,
    0x68,
    0x65,
    0x6e,
    0x13,
    0x00,
    0x00,
    0x01,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x43,
    0x00,
    0x01,
    0xff,
    0x13,
    0xff,
    0xff,
    0xff,
    0xff,
    0xff,
    0xff,
    0xff,
    0xd6,
    0xa3,
    0x0e,
    0x0f,
    0x10,
    0x10,
    0x01,
    0x53,
    0x74,
    0x77,
    0x6f,
    0xd1,
    0x11,
    0x12,
    0x55,
    0x74,
    0x68,
    0x72,
    0x65,
    0x65,
    0x23,
    0x40,
    0x0c,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x63,
    0x00,
    0x5a,
    0x00,
    0x6f,
    0x00,
    0xeb,
    0x08,
    0x09,
    0x23,
    0x3f,
    0xd0,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x33,
    0x41,
    0xc2,
    0x38,
    0xb2,
    0xeb,
    0x80,
    0x00,
    0x00,
    0x08,
    0x1b,
    0x1f,
    0x24,
    0x2a,
    0x2f,
    0x34,
    0x38,
    0x3b,
    0x41,
    0x46,
    0x4f,
    0x53,
    0x5c,
    0x60,
    0x62,
    0x66,
    0x69,
    0x6f,
    0x78,
    0x7f,
    0x80,
    0x81,
    0x8a,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x01,
    0x01,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x18,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x93,
};

TEST(PropertyList, ReadsABinaryPlist)
{
    TempDir dir;
    // The size is passed because the array holds zero bytes, where a string made from the pointer
    // alone would end.
    testsupport::writeFile(
        dir / "bin.plist", std::string(reinterpret_cast<const char*>(binaryPlist), sizeof binaryPlist));
    auto read = PropertyList::readFile(dir / "bin.plist");
    ASSERT_TRUE(read.has_value());
    const Value& v = *read;
    EXPECT_EQ(v["name"], Value("Zoë"));
    EXPECT_EQ(v["count"], Value(int64_t { -42 }));
    // The 1 is made 64 bits wide before the shift; shifting a plain int by 40 would be undefined.
    // The result tests an integer that doesn't fit in 32 bits.
    EXPECT_EQ(v["big"], Value(int64_t { 1 } << 40));
    EXPECT_EQ(v["ratio"], Value(0.25));
    EXPECT_EQ(v["on"], Value(true));
    EXPECT_EQ(v["off"], Value(false));
    EXPECT_EQ(v["blob"], Value(Data { 0x00, 0x01, 0xff }));
    EXPECT_EQ(v["when"], Value(Date { 1589718615 }));
    EXPECT_EQ(v["list"], Value(Array { Value(1), Value("two"), Value(Dictionary { { "three", Value(3.5) } }) }));
}

TEST(PropertyList, RefusesWhatIsNotAPropertyList)
{
    TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "plain text", "hello world" },
        { "cut XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>" },
        { "binary header only", "bplist00" },
    };
    // The same bytes go through both ways in, from memory and from a file. Each round overwrites
    // the same file.
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PropertyList::parse(bytes).has_value());
        testsupport::writeFile(dir / "bad.plist", bytes);
        EXPECT_FALSE(PropertyList::readFile(dir / "bad.plist").has_value());
    }
    EXPECT_FALSE(PropertyList::readFile(dir / "missing.plist").has_value());
}

// libplist aborts the process when it hands back text that holds a NUL: such files are refused
// before it is asked, and text without one still reads.
TEST(PropertyList, TextHoldingNulIsRefusedNotHandedBack)
{
    // {"a": "é\0y"} and {"é\0b": "x"} in binary, with their text in UTF-16.
    const std::string nulString(
        "bplist00\xd1\x01\x02\x51\x61\x63\x00\xe9\x00\x00\x00\x79\x08\x0b\x0d\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00"
        "\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x14",
        55);
    const std::string nulKey(
        "bplist00\xd1\x01\x02\x63\x00\xe9\x00\x00\x00\x62\x51\x78\x08\x0b\x12\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00"
        "\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x14",
        55);
    // Left open on purpose: one use below adds a NUL before closing the tags, the other closes
    // them directly, so the NUL is the only reason for a refusal.
    const std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>host</key><string>nas";
    const std::pair<const char*, std::string> refused[] = {
        { "binary string", nulString },
        { "binary key", nulKey },
        { "XML string", xml + std::string(1, '\0') + "x</string></dict></plist>" },
    };
    // The NUL is tested in keys as well as values, since both are handed back as text.
    for (const auto& [name, bytes] : refused)
        EXPECT_FALSE(PropertyList::parse(bytes).has_value()) << name;

    // In UTF-16, é already contains a zero byte as its upper half. A check for NUL must therefore
    // look at whole 16-bit units; a search for single zero bytes would refuse this text too.
    const std::string fine(
        "bplist00\xd1\x01\x02\x51\x61\x62\x00\xe9\x00\x79\x08\x0b\x0d\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00"
        "\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x12",
        53);
    EXPECT_EQ(PropertyList::parse(fine), Value(Dictionary { { "a", Value("\xC3\xA9y") } }));
    EXPECT_EQ(PropertyList::parse(xml + "</string></dict></plist>"), Value(Dictionary { { "host", Value("nas") } }));
}

// A binary plist of arrays (each listing the objects it holds) and, last, the integer 7.
std::string binaryArrays(const std::vector<std::vector<uint32_t>>& arrays)
{
    // Appends the lowest `size` bytes of a value, highest byte first: 0x0102 with size 4 becomes
    // 00 00 01 02.
    auto bigEndian = [](std::string& out, uint64_t value, int size) {
        for (int k = size - 1; k >= 0; --k)
            out += static_cast<char>((value >> (8 * k)) & 0xff);
    };
    std::string out = "bplist00";
    // An object's number is its position here, so array i is object i and the integer 7 gets the
    // number arrays.size(). References are written unchecked, which lets callers build loops.
    std::vector<uint64_t> offsets;
    for (const auto& refs : arrays) {
        offsets.push_back(out.size());
        // A count below 15 fits in the low half of the marker byte, so three references give 0xA3.
        // From 15 on, the low half is all ones and the count follows as an integer.
        if (refs.size() < 15) {
            out += static_cast<char>(0xA0 | refs.size());
        } else {
            out += '\xAF';
            out += '\x12'; // a 4-byte count follows
            bigEndian(out, refs.size(), 4);
        }
        for (uint32_t ref : refs)
            bigEndian(out, ref, 4);
    }
    offsets.push_back(out.size());
    out += "\x10\x07";
    // Noted before the offsets are appended, because the trailer has to say where their table
    // starts. For { { 1, 1, 1 } }, the array starts at 8 and fills 13 bytes, the 7 starts at 21
    // and the table at 23.
    const uint64_t table = out.size();
    for (uint64_t offset : offsets)
        bigEndian(out, offset, 4);
    // The trailer must be exactly 32 bytes, as readers find it from the end: these six, two sizes
    // and three 8-byte numbers.
    out += std::string(6, '\0');
    out += '\x04'; // offset size
    out += '\x04'; // reference size
    bigEndian(out, offsets.size(), 8);
    bigEndian(out, 0, 8); // the top object
    bigEndian(out, table, 8);
    return out;
}

// Follows only the first element at each level and stops at an empty array, which isn't counted.
// It loops instead of recursing, so depth costs no stack.
int nestingOf(const Value& value)
{
    int depth = 0;
    const Value* v = &value;
    while (v->array() && !v->array()->empty()) {
        ++depth;
        v = &v->array()->front();
    }
    return depth;
}

TEST(PropertyList, HostileNestingIsRefusedNotRecursedInto)
{
    // Array i holds only object i + 1, and the last one holds the integer. chain(2) is { { 1 }, {
    // 2 } }, where object 2 is the 7.
    auto chain = [](uint32_t length) {
        std::vector<std::vector<uint32_t>> arrays;
        for (uint32_t i = 0; i < length; ++i)
            arrays.push_back({ i + 1 });
        return arrays;
    };
    auto read = PropertyList::parse(binaryArrays(chain(100)));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(nestingOf(*read), 100);
    // Listing an object more than once is allowed, so a refusal can't rest on repeated references
    // alone.
    EXPECT_EQ(PropertyList::parse(binaryArrays({ { 1, 1, 1 } })), Value(Array { Value(7), Value(7), Value(7) }));

    EXPECT_FALSE(PropertyList::parse(binaryArrays(chain(100000))));
    EXPECT_FALSE(PropertyList::parse(binaryArrays({ { 1 }, { 0 } }))) << "a loop";
    // Only 60 levels deep, less than the 100 accepted above, so a depth limit doesn't catch it.
    // The nodes have to be counted as if each shared object were expanded.
    std::vector<std::vector<uint32_t>> doubling;
    for (uint32_t i = 0; i < 60; ++i)
        doubling.push_back({ i + 1, i + 1 });
    EXPECT_FALSE(PropertyList::parse(binaryArrays(doubling))) << "2^60 nodes once expanded";
    // Shared objects: the top lists 400 segments of 500, each ending in the one listed before
    // it, so every segment is first met at a small depth while the whole chain is 200000
    // deep and the expanded tree holds some 40 million nodes.
    constexpr uint32_t segments = 400, length = 500, leaf = 1 + segments * length;
    // Object 0 is the top, objects 1 to 200000 are the segments, and the integer comes after them
    // as 200001, the value of leaf.
    std::vector<std::vector<uint32_t>> joined(leaf);
    for (uint32_t s = 0; s < segments; ++s) {
        const uint32_t first = 1 + s * length;
        joined[0].push_back(first);
        // Inside a segment, each array points to the next. The last array of segment 1, which
        // starts at 501, points back to 501 - 500 = 1, the start of segment 0. Segment 0 ends at
        // the leaf instead, as the subtraction would wrap around there.
        for (uint32_t i = 0; i < length; ++i)
            joined[first + i] = { i + 1 < length ? first + i + 1 : (s == 0 ? leaf : first - length) };
    }
    EXPECT_FALSE(PropertyList::parse(binaryArrays(joined)));
    // Now 501 levels deep: the top and one segment of 500. The limit therefore has to lie at or
    // above that; the other segments stay in the file but can't be reached.
    joined[0] = { 1 }; // one segment alone is within bounds
    EXPECT_TRUE(PropertyList::parse(binaryArrays(joined)));

    // The same nesting in XML, which takes another way through the parser and needs its own limit.
    auto xml = [](int depth) {
        std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
        for (int i = 0; i < depth; ++i)
            s += "<array>";
        s += "<integer>7</integer>";
        for (int i = 0; i < depth; ++i)
            s += "</array>";
        return s + "</plist>";
    };
    read = PropertyList::parse(xml(100));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(nestingOf(*read), 100);
    EXPECT_FALSE(PropertyList::parse(xml(200000)));
}

TEST(PropertyList, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir / "keep.plist";
    ASSERT_TRUE(PropertyList::writeFile(path, Value(Dictionary { { "v", Value(1) } })));
    // A folder standing where the new file's name is: the rename fails after the write.
    ASSERT_EQ(mkdir((dir / "taken.plist").c_str(), 0755), 0);
    EXPECT_FALSE(PropertyList::writeFile(dir / "taken.plist", Value(Dictionary { { "v", Value(2) } })));
    EXPECT_EQ((*PropertyList::readFile(path))["v"], Value(1));
    std::string listing;
    // -A also lists names that start with a dot, so a hidden temporary file would show up.
    testsupport::run("ls -A '" + dir.path() + "'", &listing);
    EXPECT_EQ(listing, "keep.plist\ntaken.plist\n");
}

// The path ending in a slash names a folder and leaves no file name to write. In the "file/x"
// case, the file standing in for a folder must keep its contents.
TEST(AtomicFile, WritesThatCannotHappenReportFailure)
{
    TempDir dir;
    testsupport::writeFile(dir / "file", "old");
    const std::pair<const char*, std::string> cases[] = {
        { "missing folder", dir / "no/such/folder/x" },
        { "parent is a file", dir / "file/x" },
        { "empty path", "" },
        { "folder path", dir.path() + "/" },
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(foundation::writeFileAtomically(path, "new"));
    }
    EXPECT_EQ(testsupport::readFile(dir / "file"), "old");
}

TEST(AtomicFile, ReplacesContentAndKeepsOrSetsPermissions)
{
    TempDir dir;
    const std::string path = dir / "f";
    ASSERT_TRUE(foundation::writeFileAtomically(path, "first"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // No mode is given, so the 0640 set above has to be carried over to the replaced file. The
    // length 15 includes the NUL in the middle.
    ASSERT_TRUE(foundation::writeFileAtomically(path, std::string("second\0with nul", 15)));
    EXPECT_EQ(testsupport::readFile(path), std::string("second\0with nul", 15));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A mode given by the caller wins over the one the file already has: 0640 becomes 0600.
    ASSERT_TRUE(foundation::writeFileAtomically(path, "secret", 0600));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(testsupport::readFile(path), "secret");
}

} // namespace
