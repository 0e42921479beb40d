/*
 * Tests the table of paths that fill_path_table() builds from the container's home and bundle, and
 * the folders that create_layout_folders() makes afterwards. Each test sets up a temporary home
 * first, because the table is filled from it. The entries are globals shared by the tests, so each
 * test fills them again for its own home. The helpers list the entries, record a folder tree so
 * that two states can be compared, and build paths of an exact length to probe the size limit from
 * both sides.
 */
#include "platform/foundation/Container.h"
#include "platform/foundation/SystemLog.h"
#include "shell/PathTable.h"
#include "tests/shell/ShellTestHome.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using shelltest::ShellTestHome;
namespace fs = std::filesystem;

struct Entry {
    const char* name;
    const char* value;
};

// The values are the pointers as they stand at the call, so call this after fill_path_table(). A
// new entry listed here also needs a row in the expected map of the PathTableEntries test.
std::vector<Entry> allEntries()
{
    return {
        { "documents_dir", documents_dir },
        { "media_dir", media_dir },
        { "downloads_dir", downloads_dir },
        { "private_dir", private_dir },
        { "hidden_dir", hidden_dir },
        { "playlist_file_path", playlist_file_path },
        { "streaming_file_path", streaming_file_path },
        { "bookmark_file_path", bookmark_file_path },
        { "caches_media_dir", caches_media_dir },
        { "bundle_dir", bundle_dir },
        { "visualizer_dir", visualizer_dir },
    };
}

// Everything under a folder: relative path -> kind, inode and modification time, so that a
// folder re-created or a file replaced shows as a change.
std::map<std::string, std::string> snapshot(const std::string& root)
{
    std::map<std::string, std::string> result;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Zeroed first, so that a failed lstat() still leaves defined values. lstat() describes a
        // symbolic link itself and not its target.
        struct stat info { };
        lstat(item.path().c_str(), &info);
        // The strings are only compared for equality, so the nanoseconds need no padding, and
        // whatever is not a folder counts as "file".
        result[fs::relative(item.path(), root).string()] = std::string(S_ISDIR(info.st_mode) ? "dir " : "file ")
            + std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "."
            + std::to_string(info.st_mtim.tv_nsec);
    }
    return result;
}

bool isFolder(const std::string& path)
{
    // symlink_status() does not follow links, so a link to a folder is not taken for a folder; a
    // missing path gives false.
    return fs::is_directory(fs::symlink_status(path));
}

struct HomeSpelling {
    const char* name;
    const char* suffix; // appended to the home's path
    friend void PrintTo(const HomeSpelling& c, std::ostream* os) { *os << c.name; }
};

class PathTableEntries : public ::testing::TestWithParam<HomeSpelling> { };

TEST_P(PathTableEntries, NameTheContainerFoldersWithSlashesOnlyWhereDocumented)
{
    testsupport::TempDir base;
    // The suffix goes on after the join, so the home is spelled ".../home", ".../home/" or
    // ".../home///".
    ShellTestHome home(base / "home" + GetParam().suffix);
    // Without this file in the bundle visualizer_dir would be empty, and the last row of the
    // expected map would not match.
    testsupport::writeFile(home.bundle() + "/config.inp", "visualiser\n");
    ASSERT_TRUE(fill_path_table());

    const std::string docs = home.documents();
    const std::map<std::string, std::string> expected = {
        { "documents_dir", docs },
        { "media_dir", docs + "/Media" },
        { "downloads_dir", docs + "/Downloads/" },
        { "private_dir", docs + "/PG" },
        { "hidden_dir", docs + "/.zvflash/" },
        { "playlist_file_path", docs + "/.zvflash/playlist.m3u" },
        { "streaming_file_path", docs + "/.zvflash/streaming.m3u" },
        { "bookmark_file_path", docs + "/.zvflash/bookmark.m3u" },
        { "caches_media_dir", home.caches() + "/Media" },
        { "bundle_dir", home.bundle() },
        { "visualizer_dir", home.bundle() },
    };
    // at() throws for a name with no expected row, which fails the test; a row in the map that
    // allEntries() lacks would go unnoticed.
    for (const Entry& entry : allEntries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.value, expected.at(entry.name));
        EXPECT_EQ(std::string(entry.value).find("//"), std::string::npos);
    }
    // A download's path is the folder entry followed directly by the name.
    EXPECT_EQ(std::string(downloads_dir) + "film.mkv", docs + "/Downloads/film.mkv");
}

INSTANTIATE_TEST_SUITE_P(Homes, PathTableEntries,
    ::testing::Values(HomeSpelling { "plain", "" }, HomeSpelling { "trailing_slash", "/" },
        HomeSpelling { "trailing_slashes", "///" }),
    [](const auto& info) { return std::string(info.param.name); });

struct VisualizerCase {
    const char* name;
    const char* configFile; // relative to the bundle, or null for none
    const char* expectedFolder; // relative to the bundle, or null for an empty entry
    friend void PrintTo(const VisualizerCase& c, std::ostream* os) { *os << c.name; }
};

class PathTableVisualizer : public ::testing::TestWithParam<VisualizerCase> { };

TEST_P(PathTableVisualizer, IsTheFolderOfTheConfigurationOrEmpty)
{
    ShellTestHome home;
    const VisualizerCase& c = GetParam();
    if (c.configFile) {
        // Needed for "presets/config.inp", whose parent folder is not the bundle itself.
        fs::create_directories(fs::path(home.bundle() + "/" + c.configFile).parent_path());
        testsupport::writeFile(home.bundle() + "/" + c.configFile, "x\n");
    }
    // A bundle without the configuration is no error: the table still fills and only the
    // visualizer entry stays empty.
    ASSERT_TRUE(fill_path_table());
    // "" and null differ here: "" appends nothing and so expects the bundle's own path, while null
    // expects an empty entry.
    EXPECT_EQ(std::string(visualizer_dir), c.expectedFolder ? home.bundle() + c.expectedFolder : "");
    EXPECT_EQ(std::string(bundle_dir), home.bundle());
}

INSTANTIATE_TEST_SUITE_P(Bundles, PathTableVisualizer,
    ::testing::Values(VisualizerCase { "present", "config.inp", "" }, VisualizerCase { "missing", nullptr, nullptr },
        // Only the resource named exactly counts.
        VisualizerCase { "other_type", "config.txt", nullptr },
        VisualizerCase { "in_subfolder_only", "presets/config.inp", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathTableLayout, FirstStartCreatesTheFoldersAndASecondStartChangesNothing)
{
    ShellTestHome home;
    const std::string docs = home.documents();
    // Shows that the home starts without the layout, so the folders found below come from start().
    EXPECT_FALSE(fs::exists(docs + "/Media"));

    home.start();
    for (const std::string& folder :
        { docs + "/Media", docs + "/.zvflash", docs + "/Downloads", docs + "/PG", home.caches() + "/Media" }) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(isFolder(folder));
    }
    std::vector<std::string> created;
    for (const auto& item : fs::directory_iterator(docs))
        created.push_back(item.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the comparison.
    // Comparing the whole list also catches a folder too many.
    std::sort(created.begin(), created.end());
    EXPECT_EQ(created, (std::vector<std::string> { ".zvflash", "Downloads", "Media", "PG" }));

    // Content from the first run must survive the second start untouched.
    testsupport::writeFile(docs + "/Media/clip.mp4", "data");
    testsupport::writeFile(docs + "/Downloads/a.pdf", "pdf");
    testsupport::writeFile(home.caches() + "/Media/moved.mp3", "mp3");
    // Taken after the files are written, since adding a file changes its folder's modification
    // time.
    const auto before = snapshot(home.home());

    ASSERT_TRUE(fill_path_table());
    create_layout_folders();
    EXPECT_EQ(snapshot(home.home()), before);
}

struct Squatter {
    const char* name;
    const char* folderEntry; // the layout folder a plain file stands in the way of
    friend void PrintTo(const Squatter& c, std::ostream* os) { *os << c.name; }
};

class PathTablePlainFile : public ::testing::TestWithParam<Squatter> { };

TEST_P(PathTablePlainFile, InTheWayOfAFolderIsLeftAsItIsWithoutAMessage)
{
    ShellTestHome home;
    std::vector<std::string> logged;
    // Collects system log lines as well as stderr, so a message by either way fails the test.
    foundation::setSystemLogSink([&](const std::string& line) { logged.push_back(line); });
    ASSERT_TRUE(fill_path_table());

    const std::string blocked = home.documents() + "/" + GetParam().folderEntry;
    testsupport::writeFile(blocked, "not a folder");
    testing::internal::CaptureStderr();
    create_layout_folders();
    const std::string errors = testing::internal::GetCapturedStderr();
    // Takes the lambda out again: it refers to logged, a local that ends with this test.
    foundation::setSystemLogSink({});

    EXPECT_TRUE(fs::is_regular_file(blocked));
    EXPECT_EQ(testsupport::readFile(blocked), "not a folder");
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(logged.empty());
    // The other folders are still made.
    for (const char* folder : { media_dir, hidden_dir, downloads_dir, private_dir, caches_media_dir }) {
        std::string path = folder;
        // hidden_dir and downloads_dir end in a slash but blocked does not. Untrimmed, ".zvflash/"
        // would not equal the blocked ".zvflash", and the plain file would be checked as if it
        // were a folder.
        if (path.back() == '/')
            path.pop_back();
        if (path != blocked) {
            EXPECT_TRUE(isFolder(path)) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PathTablePlainFile,
    ::testing::Values(Squatter { "private", "PG" }, Squatter { "media", "Media" }, Squatter { "hidden", ".zvflash" }),
    [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
    const char* name;
    size_t homeLength; // of the container's home path; 0 keeps a short one
    size_t bundleLength; // of the bundle's path; 0 keeps a short one
    bool fits;
    std::vector<std::string> refused; // entries the message must name, each with its length
    friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class PathTableLength : public ::testing::TestWithParam<LengthCase> { };

// A path of exactly `length` bytes inside `base`, in components short enough to be created.
std::string pathOfLength(const std::string& base, size_t length)
{
    // At least a slash and one letter must fit after the base; the empty result tells the caller
    // that they do not.
    if (length <= base.size() + 1)
        return "";
    // From a base of 20 bytes to a length of 300, the rounds add names of 100, 100 and 77 letters,
    // each with its slash: 121, 222, then 300.
    std::string path = base;
    while (path.size() < length) {
        // The 1 is for the slash. With a room of 101, taking 100 would leave one byte for a bare
        // slash, so 90 are taken and the next round adds 10.
        const size_t room = length - path.size() - 1;
        // Never leave a single byte for a last component of its own: "/" alone adds no name.
        const size_t take = room > 100 ? (room - 100 >= 2 ? 100 : 90) : room;
        path += "/" + std::string(take, 'h');
    }
    return path;
}

// The longest entry under the documents folder is the streaming list's file.
constexpr size_t kLongestDocumentsSuffix = std::char_traits<char>::length("/Documents/.zvflash/streaming.m3u");

TEST_P(PathTableLength, RefusesATableWithAnEntryThatDoesNotFit)
{
    const LengthCase& c = GetParam();
    testsupport::TempDir base;
    const std::string homePath = c.homeLength ? pathOfLength(base.path(), c.homeLength) : "";
    const std::string bundlePath = c.bundleLength ? pathOfLength(base.path(), c.bundleLength) : "";
    // Only a length that was asked for can fail here; an empty path for a length of 0 is the
    // normal short case.
    if ((c.homeLength && homePath.empty()) || (c.bundleLength && bundlePath.empty()))
        GTEST_SKIP() << "the temporary folder's path is too long for this case: " << base.path();
    ShellTestHome home(homePath, bundlePath);

    testing::internal::CaptureStderr();
    const bool filled = fill_path_table();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(filled, c.fits) << errors;
    if (c.fits) {
        EXPECT_EQ(errors, "");
        EXPECT_EQ(std::string(documents_dir), home.documents());
        // The rest applies only to refused tables.
        return;
    }
    for (const std::string& entry : c.refused) {
        // Any name but bundle_dir is measured with the longest documents suffix, so among the
        // documents entries a case may list only streaming_file_path in refused. For a home of 95
        // bytes the message must say 95 + 33 = 128.
        const size_t length = entry == "bundle_dir" ? c.bundleLength : c.homeLength + kLongestDocumentsSuffix;
        EXPECT_NE(errors.find(entry + " is " + std::to_string(length) + " bytes"), std::string::npos)
            << "entry " << entry << " in: " << errors;
    }
    // Nothing half filled, so nothing is created from a cut path either.
    for (const Entry& entry : allEntries())
        EXPECT_EQ(entry.value[0], '\0') << entry.name;
    // Run on the emptied table on purpose: it must not create the media folder.
    create_layout_folders();
    EXPECT_FALSE(fs::exists(home.documents() + "/Media"));
}

// The suffix is 33 bytes, so homes of 94 and 95 bytes put the streaming list at 127, which fits,
// and 128, which does not. At 95 the playlist and bookmark paths, one byte shorter, come to 127
// and still fit, so the case names only the streaming entry. The bundle cases test the same limit
// on a path used without a suffix.
INSTANTIATE_TEST_SUITE_P(Lengths, PathTableLength,
    ::testing::Values(LengthCase { "longest_entry_127", 127 - kLongestDocumentsSuffix, 0, true, {} },
        LengthCase { "longest_entry_128", 128 - kLongestDocumentsSuffix, 0, false, { "streaming_file_path" } },
        LengthCase { "home_far_too_long", 300, 0, false, { "streaming_file_path" } },
        LengthCase { "bundle_127", 0, 127, true, {} }, LengthCase { "bundle_128", 0, 128, false, { "bundle_dir" } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
