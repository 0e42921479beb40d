// The streaming multipart reader against bodies cut into blocks at every position, so that a
// delimiter, a part's headers or a near-delimiter in the content may straddle two blocks.

#include "network/UI/MultipartReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the delegate was told about one part. The ended flag stays false until the reader reports
// the end, which tells a part that was cut off from a complete one, and hasFilename keeps a part
// without a filename apart from one whose filename is empty. The defaulted comparison covers all
// four fields, so one vector comparison checks the lot.
struct Part {
    std::string filename;
    bool hasFilename = false;
    std::string content;
    bool ended = false;
    bool operator==(const Part&) const = default;
};

class Collector : public MultipartReaderDelegate {
public:
    void processStartOfPartWithHeader(const std::string& filename, bool hasFilename) override
    {
        parts.push_back({ filename, hasFilename, "", false });
    }
    bool processContentWithHeader(const char* data, size_t length) override
    {
        // A part's content may arrive in several calls, split differently for each block size, so
        // it is appended. back() relies on the start of the part having been reported first.
        parts.back().content.append(data, length);
        return true;
    }
    void processEndOfPartWithHeader() override { parts.back().ended = true; }
    std::vector<Part> parts;
};

struct Outcome {
    bool accepted;
    bool finished;
    std::vector<Part> parts;
};

Outcome readInBlocks(const std::string& body, size_t block)
{
    Collector collector;
    MultipartReader reader("XyZ", collector);
    bool accepted = true;
    // The last block is clipped to what is left: a 10-byte body in blocks of 3 goes in as 3, 3, 3
    // and 1. Feeding stops at the first refusal.
    for (size_t at = 0; at < body.size() && accepted; at += block)
        accepted = reader.feed(body.data() + at, std::min(block, body.size() - at));
    // The two flags are separate because a body that simply stops early is accepted all the way
    // and still not finished.
    return { accepted, reader.finished(), collector.parts };
}

TEST(MultipartReaderTest, PartsComeOutWholeHoweverTheBodyIsCut)
{
    // Each piece begins like the delimiter and then departs from it, and the last one runs
    // straight into the real delimiter. Bytes held back as a possible match must therefore come
    // out again as content.
    const std::string nearDelimiter = "a\r\n--XyA\r\n--Xy\r\n-\r\n--X";
    const struct {
        const char* name;
        std::string body;
        bool accepted;
        bool finished;
        std::vector<Part> parts;
    } cases[] = {
        { "two parts, a field and a file",
            "--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
            "--XyZ\r\ncontent-disposition: form-data; name=\"file\"; filename=\"a \\\"b\\\".txt\"\r\n"
            "Content-Type: text/plain\r\n\r\n"
                + nearDelimiter + "\r\n--XyZ--\r\n",
            true, true, { { "", false, "hello", true }, { "a \"b\".txt", true, nearDelimiter, true } } },
        { "preamble and epilogue are ignored",
            "preamble\r\n--XyZ\r\nContent-Disposition: form-data; filename=x.bin\r\n\r\n\r\n\r\n--XyZ-- \r\nepilogue "
            "--XyZ",
            true, true, { { "x.bin", true, "\r\n", true } } },
        { "a Windows path, and a name with a line break inside its quotes",
            "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"C:\\Users\\x\\win.txt\"\r\n\r\none"
            "\r\n--XyZ\r\nContent-Disposition: form-data; filename=\"a\r\nb.txt\"; name=\"file\"\r\n\r\ntwo\r\n--XyZ--",
            true, true, { { "C:\\Users\\x\\win.txt", true, "one", true }, { "a\r\nb.txt", true, "two", true } } },
        { "a part without headers", "--XyZ\r\n\r\nbare\r\n--XyZ--", true, true, { { "", false, "bare", true } } },
        { "a body cut before its closing delimiter",
            "--XyZ\r\nContent-Disposition: form-data; filename=\"cut\"\r\n\r\nsome bytes\r\n--Xy", true, false,
            { { "cut", true, "some bytes", false } } },
        { "garbage after a delimiter", "--XyZ\r\n\r\nx\r\n--XyZgarbage\r\n", false, false,
            { { "", false, "x", true } } },
    };
    for (const auto& c : cases) {
        // Blocks of 1 cut at every position, and the last size feeds the body in one call. The
        // delimiter with its line break is 7 bytes, so blocks of up to 5 always split it, while 8
        // can hold it whole.
        for (size_t block : { size_t { 1 }, size_t { 2 }, size_t { 3 }, size_t { 5 }, size_t { 8 }, c.body.size() }) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            Outcome outcome = readInBlocks(c.body, block);
            EXPECT_EQ(outcome.accepted, c.accepted);
            EXPECT_EQ(outcome.finished, c.finished);
            EXPECT_EQ(outcome.parts, c.parts);
        }
    }
}

TEST(MultipartReaderTest, PartHeadersBeyondTheLimitEndTheBody)
{
    Collector collector;
    MultipartReader reader("XyZ", collector);
    // The header line alone is 8 bytes over the limit, whatever the limit is, and no blank line
    // ends it. The refusal thus comes from the length, before any part has been reported.
    const std::string head = "--XyZ\r\nX-Long: " + std::string(MultipartReader::kMaxPartHeaderBytes, 'h');
    EXPECT_FALSE(reader.feed(head.data(), head.size()));
    EXPECT_TRUE(collector.parts.empty());
}

} // namespace
