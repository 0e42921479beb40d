// The detail screen's folder preparation and the move of Caches/Media into Documents.

#include "library/DetailFolders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

TEST(DetailFoldersTest, EnsureFolderReplacesWhatIsNotAFolder)
{
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    writeFile(dir / "file", "x");
    fs::create_directory_symlink(elsewhere.path(), dir / "link");
    writeFile(elsewhere / "keep", "kept");
    for (const char* name : { "file", "link", "new/with/parents" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ensure_folder_at(dir / name));
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / name)));
    }
    // The link went, not what it pointed at.
    EXPECT_EQ(readFile(elsewhere / "keep"), "kept");
    // A folder stays as it is.
    writeFile(dir / "new/inside", "y");
    EXPECT_TRUE(ensure_folder_at(dir / "new"));
    EXPECT_EQ(readFile(dir / "new/inside"), "y");
}

TEST(DetailFoldersTest, Doc2CacheMergesTheTreeKeepsTakenNamesAndMovesLinksAsLinks)
{
    testsupport::TempDir caches, documents, outside;
    writeFile(caches / "a.mp4", "a");
    writeFile(caches / "shows/s1/e1.mkv", "e1");
    writeFile(caches / "shows/taken.mkv", "new");
    writeFile(documents / "shows/taken.mkv", "old");
    writeFile(outside / "private.txt", "p");
    fs::create_directory_symlink(outside.path(), caches / "shows/outside");

    doc2Cache(caches.path(), documents.path());

    EXPECT_EQ(readFile(documents / "a.mp4"), "a");
    EXPECT_EQ(readFile(documents / "shows/s1/e1.mkv"), "e1");
    // The name already in Documents is neither replaced nor lost.
    EXPECT_EQ(readFile(documents / "shows/taken.mkv"), "old");
    EXPECT_EQ(readFile(caches / "shows/taken.mkv"), "new");
    // The link moved as a link; what it points at stayed where it was.
    EXPECT_TRUE(fs::is_symlink(documents / "shows/outside"));
    EXPECT_EQ(readFile(outside / "private.txt"), "p");
    // Emptied folders stay.
    EXPECT_TRUE(fs::is_directory(caches / "shows/s1"));
    EXPECT_FALSE(fs::exists(caches / "shows/s1/e1.mkv"));
}

} // namespace
