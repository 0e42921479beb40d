/*
 * Feeds stored subtitle inputs to the fuzz checks without a fuzzer. The first test pairs each
 * corpus folder with its check and runs every file in it; the second takes three named seeds apart
 * itself and demands that a reader accepts them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/player/subtitles/SubtitleTestPaths.h"
#include "tests/player/subtitles/fuzz/FuzzChecks.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Replays the fuzz targets' seed corpus (and what fuzzing has added to it) through the same
// checks, so a regression shows in the ordinary test run.
TEST(SubtitleFuzzCorpus, Replays)
{
    // The name is also the folder under corpus, so the two must be renamed together:
    // directory_iterator throws if the folder is not there.
    struct Target {
        const char* name;
        std::function<bool(const uint8_t*, size_t)> check;
    } targets[] = {
        { "fuzz_detect", subtitlefuzz::detectAndParse },
        { "fuzz_line_readers",
            [](const uint8_t* d, size_t n) {
                // The table's signature has only data and size, so the lambda supplies the list of
                // formats to choose from.
                return subtitlefuzz::parseWithChosenFormat(d, n, subtitlefuzz::kLineFormats);
            } },
        { "fuzz_block_readers",
            [](const uint8_t* d, size_t n) {
                return subtitlefuzz::parseWithChosenFormat(d, n, subtitlefuzz::kBlockFormats);
            } },
        { "fuzz_merged_readers",
            [](const uint8_t* d, size_t n) {
                return subtitlefuzz::parseWithChosenFormat(d, n, subtitlefuzz::kMergedFormats);
            } },
        { "fuzz_stream", subtitlefuzz::streamIsSound },
    };
    const fs::path corpus = fs::path(subtitletest::sourceRoot()) / "tests/player/subtitles/fuzz/corpus";
    for (const Target& target : targets) {
        size_t files = 0;
        for (const auto& item : fs::directory_iterator(corpus / target.name)) {
            const std::string bytes = testsupport::readFile(item.path().string());
            EXPECT_TRUE(target.check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
                << target.name << ": " << item.path();
            ++files;
        }
        // Without this, an empty folder would pass with nothing checked.
        EXPECT_GT(files, 0u) << target.name;
    }
}

// The seeds do load: a corpus that no reader accepts would fuzz nothing.
TEST(SubtitleFuzzCorpus, SeedsLoad)
{
    const fs::path corpus
        = fs::path(subtitletest::sourceRoot()) / "tests/player/subtitles/fuzz/corpus/fuzz_merged_readers";
    for (const char* seed : { "ssa", "jacosub", "ssa-utf16" }) {
        const std::string bytes = testsupport::readFile((corpus / seed).string());
        // Has to stop the test here, because substr(1) throws on an empty string.
        ASSERT_FALSE(bytes.empty()) << seed;
        const SubtitleFormat formats[] = { SubtitleFormat::ssa, SubtitleFormat::jacosub };
        // The first byte of a seed is a selector and the subtitle text starts after it. Odd or
        // even picks the format, and half the byte modulo three is the last argument: 3 would give
        // jacosub and 1.
        auto source = parse_subtitle_bytes_as(bytes.substr(1), formats[bytes[0] % 2], true, bytes[0] / 2 % 3);
        EXPECT_NE(source, nullptr) << seed;
    }
}

} // namespace
