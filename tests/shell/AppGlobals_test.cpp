/*
 * Checks set_current_media_path() against a table of paths: each case first stores a known old
 * value, then sets its own path and compares both the return value and current_media_path with
 * what the case expects.
 */
#include "shell/AppGlobals.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct MediaPathCase {
    const char* name;
    std::optional<std::string> path; // none for a null pointer
    bool accepted;
    friend void PrintTo(const MediaPathCase& c, std::ostream* os) { *os << c.name; }
};

class CurrentMediaPath : public ::testing::TestWithParam<MediaPathCase> { };

TEST_P(CurrentMediaPath, TakesWhatFitsAndKeepsTheOldValueOtherwise)
{
    const MediaPathCase& c = GetParam();
    ASSERT_TRUE(set_current_media_path("http://127.0.0.1/old.ts"));
    EXPECT_EQ(set_current_media_path(c.path ? c.path->c_str() : nullptr), c.accepted);
    // *c.path is read only for accepted cases, so a case without a path must have accepted false.
    EXPECT_EQ(std::string(current_media_path), c.accepted ? *c.path : "http://127.0.0.1/old.ts");
}

// The limit lies between 1023 and 1024 bytes: "/" plus 1022 letters is taken, and one more letter
// is refused.
INSTANTIATE_TEST_SUITE_P(Paths, CurrentMediaPath,
    ::testing::Values(MediaPathCase { "local_file", "/home/u/Documents/Media/a b.mkv", true },
        MediaPathCase { "empty", "", true }, MediaPathCase { "longest_that_fits", "/" + std::string(1022, 'p'), true },
        MediaPathCase { "one_byte_too_long", "/" + std::string(1023, 'p'), false },
        MediaPathCase { "far_too_long", "http://h/" + std::string(5000, 'u'), false },
        MediaPathCase { "null", std::nullopt, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
