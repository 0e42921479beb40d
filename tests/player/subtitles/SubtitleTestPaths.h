#pragma once
// Where the subtitle tests find the files they ship with.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace subtitletest {

// The source tree: from the environment when the test runner sets it, else from this file's
// own place in the tree (tests/player/subtitles).
inline std::string sourceRoot()
{
    if (const char* dir = std::getenv("ZV_SOURCE_DIR"); dir && std::filesystem::exists(std::string(dir) + "/tests"))
        return dir;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path().string();
}

inline std::string fixture(const std::string& name)
{
    return sourceRoot() + "/tests/fixtures/subtitles/" + name;
}

} // namespace subtitletest
