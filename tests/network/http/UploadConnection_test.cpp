// The upload connection's pure rules: which requests carry an upload, which names are
// accepted, and the size column of the directory page.

#include "network/UI/UploadConnection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(UploadConnectionTest, OnlyAMultipartFormWithABoundaryBringsAnUpload)
{
    // A boundary is taken with its quotes removed, and inside quotes a space, a colon or an equals
    // sign belongs to it. An empty or unclosed value gives none. The media type must match in full
    // and in lower case, and the parameter name in full, so "xboundary" does not count.
    const struct {
        const char* contentType;
        std::optional<std::string> boundary;
    } cases[] = {
        { "multipart/form-data; boundary=----x1", "----x1" },
        { "multipart/form-data; charset=utf-8; boundary=abc", "abc" },
        { "multipart/form-data;boundary=abc", "abc" },
        { "multipart/form-data; boundary=\"quoted\"", "quoted" },
        { "multipart/form-data; boundary=\"a b:=?\"; charset=utf-8", "a b:=?" },
        { "multipart/form-data; boundary=\"\"", std::nullopt },
        { "multipart/form-data; boundary=\"unclosed", std::nullopt },
        { "multipart/form-data", std::nullopt }, // no ";"
        { "multipart/form-data;", std::nullopt }, // ";" is the last character
        { "multipart/form-data; boundary=", std::nullopt },
        { "multipart/form-data; charset=utf-8", std::nullopt },
        { "multipart/mixed; boundary=abc", std::nullopt },
        { "Multipart/form-data; boundary=abc", std::nullopt },
        { "multipart/form-data-x; boundary=abc", std::nullopt },
        { "application/x-www-form-urlencoded; boundary=abc", std::nullopt },
        { "multipart/form-data; xboundary=abc", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(UploadConnection::multipartBoundary(c.contentType), c.boundary);
        // Both functions get the same input so that they cannot drift apart: a body is expected
        // exactly when a boundary can be read from the header.
        EXPECT_EQ(UploadConnection::expectsRequestBodyFromMethodAtPath("POST", "/upload.html", c.contentType),
            c.boundary.has_value());
    }
    // The content type is a good one here, so only the path or the method can be the reason for
    // the refusal.
    const std::string form = "multipart/form-data; boundary=abc";
    EXPECT_FALSE(UploadConnection::expectsRequestBodyFromMethodAtPath("POST", "/other.html", form));
    EXPECT_FALSE(UploadConnection::expectsRequestBodyFromMethodAtPath("PUT", "/upload.html", form));
}

TEST(UploadConnectionTest, UploadNamesAreReducedToOneSafeComponent)
{
    // The last component that is not empty counts, with both kinds of slash as separators: "dir/"
    // gives "dir". If that component is a dot name the whole is refused, so "a/.." does not fall
    // back to "a". The name with a NUL is built with its length, 4 + 1 + 4 = 9, because the
    // literal alone would end at the NUL.
    const struct {
        std::string filename;
        std::optional<std::string> name;
    } cases[] = {
        { "movie.avi", "movie.avi" },
        { "../x", "x" },
        { "/etc/x", "x" },
        { "a/b/c.txt", "c.txt" },
        { "dir/", "dir" },
        { "Vid\xc3\xa9o \"1\".mkv", "Vid\xc3\xa9o \"1\".mkv" },
        { "PG", "PG" },
        { "C:\\Users\\me\\clip.mp4", "clip.mp4" }, // a Windows browser sends the whole path
        { "\\\\server\\share\\clip.mp4", "clip.mp4" },
        { "C:\\", "C:" },
        { "a\r\nb.txt", std::nullopt },
        { "", std::nullopt },
        { ".", std::nullopt },
        { "..", std::nullopt },
        { "../", std::nullopt },
        { "a/..", std::nullopt },
        { "/", std::nullopt },
        { "///", std::nullopt },
        { std::string("evil\0.txt", 9), std::nullopt },
        { "line\nbreak", std::nullopt },
        { "\xff\xfe.bin", std::nullopt }, // not UTF-8
        { std::string(255, 'n'), std::string(255, 'n') },
        { std::string(256, 'n'), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        EXPECT_EQ(UploadConnection::safeUploadName(c.filename), c.name);
    }
}

TEST(UploadConnectionTest, SizesSwitchUnitAtOneKibibyteAndOneMebibyte)
{
    // The limits themselves still belong to the smaller unit: 1024 stays in bytes, and 1025 / 1024
    // rounds to 1.00KB. Megabytes are the largest unit, so 5 GiB reads 5 * 1024 = 5120.00MB. Byte
    // counts are padded to eight places before the B; the other units are not padded.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        { 0, "       0B" },
        { 1024, "    1024B" },
        { 1025, "1.00KB" },
        { 1048576, "1024.00KB" },
        { 1048577, "1.00MB" },
        { 5ull << 30, "5120.00MB" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(UploadConnection::formattedSize(c.bytes), c.text);
    }
}

TEST(UploadConnectionTest, NamesAreEscapedForMarkupAndForLinks)
{
    // Each source character is escaped once, so the ampersand of a fresh "&lt;" is not escaped
    // again. Both kinds of quote are covered, which lets a name stand in an attribute quoted
    // either way.
    EXPECT_EQ(UploadConnection::escapeHTML("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
    // Slashes stay, so a path remains a path. A percent sign becomes %25, and a character outside
    // ASCII is encoded byte by byte: the two bytes of the accented letter give %C3%A9.
    EXPECT_EQ(UploadConnection::percentEncode("/Media/a b%\"<>?#\xc3\xa9/"), "/Media/a%20b%25%22%3C%3E%3F%23%C3%A9/");
}

} // namespace
