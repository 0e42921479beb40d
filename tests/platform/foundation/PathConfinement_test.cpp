// The one confinement test that the servers, the file manager and the links they follow share.

#include "platform/foundation/PathConfinement.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct InsideCase {
    const char* path;
    const char* folder;
    bool inside;
};

// The comparison works on text, so these paths need not exist. A matching prefix must be followed
// by a slash or the end: after "/srv/Media", "/srv/Media2" goes on with "2" and is outside. The
// root is a special case because it already ends in a slash.
TEST(PathConfinementTest, InsideComparesWholeComponents)
{
    const InsideCase cases[] = {
        { "/srv/Media", "/srv/Media", true },
        { "/srv/Media/a/b.mkv", "/srv/Media", true },
        { "/srv/Media2", "/srv/Media", false }, // a sibling that starts with the same letters
        { "/srv/Media2/x", "/srv/Media", false },
        { "/srv/Med", "/srv/Media", false },
        { "/srv", "/srv/Media", false },
        { "/etc/passwd", "/", true },
        { "/", "/", true },
        { "relative/name", "/", false },
        { "", "/srv/Media", false },
    };
    for (const InsideCase& c : cases)
        EXPECT_EQ(foundation::isPathInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathConfinementTest, RealPathResolvesLinksAndRefusesWhatIsNotThere)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    // The temporary folder may itself be reached through a link. Expected paths are built on its
    // resolved form, because realPath returns resolved text.
    const std::string root = fs::canonical(dir.path()).string();
    fs::create_directories(root + "/Media/Films");
    fs::create_directory_symlink(root + "/Media/Films", root + "/Media/link");
    fs::create_symlink(root + "/missing", root + "/Media/dangling");

    // Resolved step by step: "link" leads to Media/Films, ".." goes up to Media, and "Films" goes
    // down again.
    EXPECT_EQ(foundation::realPath(root + "/Media/link/../Films"), root + "/Media/Films");
    EXPECT_EQ(foundation::realPath(root + "/Media/./link"), root + "/Media/Films");
    // The link itself exists, but its target doesn't, which counts as not there.
    EXPECT_EQ(foundation::realPath(root + "/Media/dangling"), std::nullopt);
    EXPECT_EQ(foundation::realPath(root + "/Media/none"), std::nullopt);
}

} // namespace
