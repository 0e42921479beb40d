/*
 * Runs the file manager on real files in temporary folders and checks the return value, the error
 * code and what is left on disk afterwards. Move and copy refuse an existing target with EEXIST,
 * whereas createFileAtPath replaces it. Links are followed when asking whether something exists,
 * but taken as links when reading attributes, copying or removing. The last test covers the path
 * helpers, which work on text alone and touch no files.
 */
#include "platform/foundation/FileManager.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using foundation::FileError;
using foundation::FileManager;
using foundation::FileType;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

FileManager& fm()
{
    return FileManager::defaultManager();
}

// Directory order is unspecified, so names are sorted before comparing. An unreadable folder gives
// a marker name instead of an empty list, which keeps it apart from a folder that is really empty.
std::vector<std::string> sortedNames(const std::string& path)
{
    auto names = fm().contentsOfDirectoryAtPath(path);
    if (!names)
        return { "<unreadable>" };
    std::sort(names->begin(), names->end());
    return *names;
}

// The link to a folder reports as a folder, and the dangling one as missing: the answer is about
// the target, not the link.
TEST(FileManager, ExistenceAndKind)
{
    TempDir dir;
    writeFile(dir / "file", "x");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    struct Case {
        const char* name;
        bool exists;
        bool isDirectory;
    } cases[] = {
        { "file", true, false },
        { "folder", true, true },
        { "link", true, true },
        { "dangling", false, false },
        { "missing", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a call that never sets the flag is
        // noticed. For "folder" it starts false and must become true.
        bool isDirectory = !c.isDirectory;
        EXPECT_EQ(fm().fileExistsAtPath(dir / c.name, &isDirectory), c.exists);
        // For a missing item only the return value matters; the flag is left unchecked.
        if (c.exists) {
            EXPECT_EQ(isDirectory, c.isDirectory);
        }
    }
    EXPECT_FALSE(fm().fileExistsAtPath(""));
}

// The rows share one folder and depend on their order: "a/b/c" first fails because "a" is missing,
// then is created with its parents, then is found already there, which is a success only when
// intermediates are allowed.
TEST(FileManager, CreateDirectoryWithAndWithoutIntermediates)
{
    TempDir dir;
    writeFile(dir / "file", "x");
    ASSERT_EQ(mkdir((dir / "existing").c_str(), 0755), 0);
    struct Case {
        const char* path;
        bool intermediates;
        bool ok;
        int code;
    } cases[] = {
        { "single", false, true, 0 },
        { "a/b/c", false, false, ENOENT },
        { "a/b/c", true, true, 0 },
        { "a/b/c/", true, true, 0 }, // already there
        { "existing", false, false, EEXIST },
        { "existing", true, true, 0 },
        { "file", true, false, EEXIST },
        { "file/sub", true, false, ENOTDIR },
        { "x//y///z", true, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.intermediates ? " with intermediates" : ""));
        // A new error for each row, so a code from an earlier failure can't leak in. On success
        // the code has to be 0.
        FileError error;
        EXPECT_EQ(fm().createDirectoryAtPath(dir / c.path, c.intermediates, &error), c.ok);
        EXPECT_EQ(error.code, c.code);
        if (!c.ok) {
            EXPECT_FALSE(error.description.empty());
            EXPECT_FALSE(error.reason.empty());
            EXPECT_FALSE(error.suggestion.empty());
        } else {
            bool isDirectory = false;
            EXPECT_TRUE(fm().fileExistsAtPath(dir / c.path, &isDirectory) && isDirectory);
        }
    }
    // Repeated slashes count as one, so "x//y///z" made the same folder as "x/y/z".
    EXPECT_TRUE(fm().fileExistsAtPath(dir / "x/y/z"));
}

TEST(FileManager, MoveNeverReplacesAnExistingTarget)
{
    TempDir dir;
    writeFile(dir / "source", "new");
    writeFile(dir / "target", "precious");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
    writeFile(dir / "folder/inside", "i");
    ASSERT_EQ(mkdir((dir / "emptyFolder").c_str(), 0755), 0);

    struct Case {
        const char* from;
        const char* to;
    } refused[] = {
        { "source", "target" }, // file over file
        { "folder", "emptyFolder" }, // folder over an empty folder, which rename(2) would replace
        { "source", "emptyFolder" },
        { "folder", "target" },
    };
    // All four refusals run before any successful move, because they reuse the same sources and
    // targets. The error code is EEXIST whatever the mix of file and folder.
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        FileError error;
        EXPECT_FALSE(fm().moveItemAtPath(dir / c.from, dir / c.to, &error));
        EXPECT_EQ(error.code, EEXIST);
        // The message has to name the item that was to be moved.
        EXPECT_NE(error.description.find(c.from), std::string::npos) << error.description;
        EXPECT_FALSE(error.suggestion.empty());
    }
    // A refused move must leave both sides as they were, including the contents of the folder.
    EXPECT_EQ(readFile(dir / "target"), "precious");
    EXPECT_EQ(readFile(dir / "source"), "new");
    EXPECT_EQ(sortedNames(dir / "emptyFolder"), std::vector<std::string> {});
    EXPECT_EQ(readFile(dir / "folder/inside"), "i");

    ASSERT_TRUE(fm().moveItemAtPath(dir / "source", dir / "moved"));
    EXPECT_FALSE(fm().fileExistsAtPath(dir / "source"));
    EXPECT_EQ(readFile(dir / "moved"), "new");
    // The target is the full new path, not the folder to move into: "emptyFolder" exists, but
    // "emptyFolder/folder" does not, so this is allowed.
    ASSERT_TRUE(fm().moveItemAtPath(dir / "folder", dir / "emptyFolder/folder"));
    EXPECT_EQ(readFile(dir / "emptyFolder/folder/inside"), "i");

    FileError error;
    EXPECT_FALSE(fm().moveItemAtPath(dir / "missing", dir / "elsewhere", &error));
    EXPECT_EQ(error.code, ENOENT);
}

// /dev/shm is another file system than the temporary folder on most machines; where it is
// not, the same calls take the rename path and must behave the same.
TEST(FileManager, MoveAcrossFileSystemsCopiesThenRemovesAndStillNeverReplaces)
{
    struct stat tmpStat, shmStat;
    TempDir dir;
    if (stat("/dev/shm", &shmStat) != 0 || stat(dir.path().c_str(), &tmpStat) != 0 || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/shm";
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::string other = "/dev/shm/zvtest-move-" + std::to_string(getpid());
    // Clears what an earlier process with the same id may have left. Failure is normal here and
    // ignored; without this step, the creation below would fail with EEXIST on a leftover folder.
    fm().removeItemAtPath(other);
    ASSERT_TRUE(fm().createDirectoryAtPath(other, false));

    ASSERT_TRUE(fm().createDirectoryAtPath(dir / "tree/sub", true));
    writeFile(dir / "tree/sub/f", "content");
    writeFile(other + "/taken", "keep");

    FileError error;
    // The refusal has to come before the source is touched: a move made of copy and remove could
    // otherwise lose the tree although nothing arrived.
    EXPECT_FALSE(fm().moveItemAtPath(dir / "tree", other + "/taken", &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(readFile(other + "/taken"), "keep");
    EXPECT_TRUE(fm().fileExistsAtPath(dir / "tree/sub/f"));

    ASSERT_TRUE(fm().moveItemAtPath(dir / "tree", other + "/tree", &error)) << error.description;
    EXPECT_EQ(readFile(other + "/tree/sub/f"), "content");
    EXPECT_FALSE(fm().fileExistsAtPath(dir / "tree"));
    // This folder lies outside dir, so it has to be removed separately.
    fm().removeItemAtPath(other);
}

// The doomed tree holds a link to a folder and one to a file, both leading outside. A walk that
// followed the first would empty "outside", so the links must be unlinked as they are.
TEST(FileManager, RecursiveRemoveDoesNotFollowLinksOut)
{
    TempDir dir;
    ASSERT_TRUE(fm().createDirectoryAtPath(dir / "outside/deep", true));
    writeFile(dir / "outside/keep", "k");
    writeFile(dir / "outside/deep/keep", "k");
    ASSERT_TRUE(fm().createDirectoryAtPath(dir / "doomed/sub", true));
    writeFile(dir / "doomed/sub/f", "f");
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "doomed/sub/linkToFolder").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside/keep").c_str(), (dir / "doomed/linkToFile").c_str()), 0);

    ASSERT_TRUE(fm().removeItemAtPath(dir / "doomed"));
    EXPECT_FALSE(fm().fileExistsAtPath(dir / "doomed"));
    EXPECT_EQ(readFile(dir / "outside/keep"), "k");
    EXPECT_EQ(readFile(dir / "outside/deep/keep"), "k");

    // A link given directly is removed itself, not what it points at.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "top").c_str()), 0);
    ASSERT_TRUE(fm().removeItemAtPath(dir / "top"));
    EXPECT_EQ(readFile(dir / "outside/deep/keep"), "k");
    // ... even when written with a trailing slash.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "top2").c_str()), 0);
    // With a trailing slash, the system resolves "top2/" to the folder behind the link. The slash
    // therefore has to be dropped before the item is looked at.
    ASSERT_TRUE(fm().removeItemAtPath(dir / "top2/"));
    EXPECT_EQ(readFile(dir / "outside/deep/keep"), "k");

    FileError error;
    EXPECT_FALSE(fm().removeItemAtPath(dir / "missing", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(error.reason.empty());
}

TEST(FileManager, CopiesAFolderWithItsLinksAsLinksAndNeverOverwrites)
{
    TempDir dir;
    ASSERT_TRUE(fm().createDirectoryAtPath(dir / "src/sub", true));
    writeFile(dir / "src/a", "alpha");
    // 200000 bytes don't fit in a common buffer of 64 KiB, so a copy that drops later chunks or
    // miscounts the last one shows up here.
    writeFile(dir / "src/sub/b", std::string(200000, 'b'));
    // A mode other than the usual 0644 shows that permissions are carried over and not just the
    // default for new files.
    ASSERT_EQ(chmod((dir / "src/a").c_str(), 0640), 0);
    // The target is relative, so the copied link leads to "dst/sub/b" and not back into the
    // source.
    ASSERT_EQ(symlink("sub/b", (dir / "src/link").c_str()), 0);

    FileError error;
    ASSERT_TRUE(fm().copyItemAtPath(dir / "src", dir / "dst", &error)) << error.description;
    EXPECT_EQ(sortedNames(dir / "dst"), (std::vector<std::string> { "a", "link", "sub" }));
    EXPECT_EQ(readFile(dir / "dst/a"), "alpha");
    EXPECT_EQ(readFile(dir / "dst/sub/b"), std::string(200000, 'b'));
    EXPECT_EQ(fm().attributesOfItemAtPath(dir / "dst/a")->posixPermissions, 0640u);
    // The type is that of the link itself; a copy that followed it would have made a regular file
    // here.
    EXPECT_EQ(fm().attributesOfItemAtPath(dir / "dst/link")->type, FileType::SymbolicLink);
    EXPECT_EQ(readFile(dir / "src/a"), "alpha"); // the source stays

    writeFile(dir / "existing", "mine");
    EXPECT_FALSE(fm().copyItemAtPath(dir / "src/a", dir / "existing", &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(readFile(dir / "existing"), "mine");
    EXPECT_FALSE(fm().copyItemAtPath(dir / "missing", dir / "new", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(fm().fileExistsAtPath(dir / "new"));

    // Into itself, also through a link to it: refused at once.
    ASSERT_EQ(symlink((dir / "src").c_str(), (dir / "alias").c_str()), 0);
    // Three spellings of a place below src. Comparing text would miss "alias/copy", which doesn't
    // begin with the path of src, so links have to be resolved first. None of these targets exists
    // yet, so only the parent folder can be resolved.
    for (const std::string& into : { dir / "src/sub/copy", dir / "alias/copy", dir / "src/../src/copy" }) {
        EXPECT_FALSE(fm().copyItemAtPath(dir / "src", into, &error)) << into;
        EXPECT_EQ(error.code, EINVAL);
    }
    // No partial copy may remain inside the source after the refusals.
    EXPECT_EQ(sortedNames(dir / "src"), (std::vector<std::string> { "a", "link", "sub" }));
    // A sibling whose name merely starts the same is not inside.
    EXPECT_TRUE(fm().copyItemAtPath(dir / "src", dir / "src2"));
}

// "a" may be copied before or after the pipe, as directory order is unspecified. In both cases the
// half-made "dst" has to be gone.
TEST(FileManager, FailedFolderCopyLeavesNothingBehind)
{
    TempDir dir;
    ASSERT_TRUE(fm().createDirectoryAtPath(dir / "src", true));
    writeFile(dir / "src/a", "a");
    // A fifo cannot be copied as a file.
    ASSERT_EQ(mkfifo((dir / "src/pipe").c_str(), 0644), 0);
    // Opening a fifo for reading normally waits for a writer, and there is none here. Its type has
    // to be checked first, or the test would hang.
    FileError error;
    EXPECT_FALSE(fm().copyItemAtPath(dir / "src", dir / "dst", &error));
    // Only some error is required; which code a fifo gives is left open.
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(fm().fileExistsAtPath(dir / "dst"));
}

TEST(FileManager, AttributesSizeTypeAndDates)
{
    TempDir dir;
    writeFile(dir / "file", std::string(1234, 'x'));
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0750), 0);
    // mkdir's mode is reduced by the umask: 0750 under a umask of 077 would become 0700. chmod
    // sets the exact bits the test expects.
    ASSERT_EQ(chmod((dir / "folder").c_str(), 0750), 0);
    ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);

    auto file = fm().attributesOfItemAtPath(dir / "file");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->type, FileType::Regular);
    EXPECT_EQ(file->size, 1234u);
    // Dates are seconds since 1970 as a double. The margin of 60 seconds allows for a slow machine
    // and coarse file times.
    EXPECT_NEAR(file->modificationDate, static_cast<double>(time(nullptr)), 60);
    EXPECT_FALSE(file->ownerAccountName.empty());

    auto folder = fm().attributesOfItemAtPath(dir / "folder");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->type, FileType::Directory);
    EXPECT_EQ(folder->posixPermissions, 0750u);

    // Attributes describe the link, while fileExistsAtPath would look at its target.
    auto link = fm().attributesOfItemAtPath(dir / "link");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->type, FileType::SymbolicLink);
    EXPECT_EQ(link->size, 4u); // the link's own text, "file"

    FileError error;
    EXPECT_FALSE(fm().attributesOfItemAtPath(dir / "missing", &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(FileManager, ContentsAndCreateFile)
{
    TempDir dir;
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold only "a".
    EXPECT_TRUE(fm().createFileAtPath(dir / "f", std::string("a\0b", 3)));
    EXPECT_EQ(fm().contentsAtPath(dir / "f"), std::string("a\0b", 3));
    // Unlike a move or copy, creating a file over an existing one succeeds and replaces the old
    // contents.
    EXPECT_TRUE(fm().createFileAtPath(dir / "f", "replaced"));
    EXPECT_EQ(fm().contentsAtPath(dir / "f"), "replaced");
    EXPECT_FALSE(fm().contentsAtPath(dir / "missing"));
    EXPECT_FALSE(fm().contentsAtPath(dir.path())); // a folder has no contents
    // Missing parent folders are not created, and the listing below shows that the failed call
    // left nothing behind.
    EXPECT_FALSE(fm().createFileAtPath(dir / "no/folder/f", "x"));
    EXPECT_EQ(sortedNames(dir.path()), std::vector<std::string> { "f" });
    EXPECT_FALSE(fm().contentsOfDirectoryAtPath(dir / "f"));
}

// Trailing slashes are ignored, so "/tmp/" has the last component "tmp" and the parent "/". The
// extension starts after the last dot of the last component: "scratch..tiff" splits into
// "scratch." and "tiff". A leading dot starts no extension, as in ".hidden", and neither does a
// dot in a folder name, as in "/a.b/c".
TEST(PathHelpers, BehaveLikeThePlatformStringMethods)
{
    struct Case {
        std::string path, last, deletingLast, extension, deletingExtension;
    } cases[] = {
        { "/tmp/scratch.tiff", "scratch.tiff", "/tmp", "tiff", "/tmp/scratch" },
        { "/tmp/scratch", "scratch", "/tmp", "", "/tmp/scratch" },
        { "/tmp/", "tmp", "/", "", "/tmp" },
        { "/tmp/lock/", "lock", "/tmp", "", "/tmp/lock" },
        { "scratch///", "scratch", "", "", "scratch" },
        { "scratch.bundle/", "scratch.bundle", "", "bundle", "scratch" },
        { "scratch..tiff", "scratch..tiff", "", "tiff", "scratch." },
        { ".tiff", ".tiff", "", "", ".tiff" },
        { "/tmp/.hidden", ".hidden", "/tmp", "", "/tmp/.hidden" },
        { "/a.b/c", "c", "/a.b", "", "/a.b/c" },
        { "/", "/", "/", "", "/" },
        { "", "", "", "", "" },
        { "Movie.Part.2.mkv", "Movie.Part.2.mkv", "", "mkv", "Movie.Part.2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.path + "\"");
        EXPECT_EQ(foundation::lastPathComponent(c.path), c.last);
        EXPECT_EQ(foundation::stringByDeletingLastPathComponent(c.path), c.deletingLast);
        EXPECT_EQ(foundation::pathExtension(c.path), c.extension);
        EXPECT_EQ(foundation::stringByDeletingPathExtension(c.path), c.deletingExtension);
    }

    // One slash joins the parts, however many they bring along: "/tmp" and "/sub//name/" give
    // "/tmp/sub/name". An empty path or component adds no slash. The double braces are for
    // std::array and the plain array inside it.
    const std::array<std::array<std::string, 3>, 6> appends = { {
        { "/tmp", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/tmp/", "scratch.tiff", "/tmp/scratch.tiff" },
        { "/", "scratch.tiff", "/scratch.tiff" },
        { "", "scratch.tiff", "scratch.tiff" },
        { "/tmp", "/sub//name/", "/tmp/sub/name" },
        { "/tmp", "", "/tmp" },
    } };
    for (const auto& [path, component, expected] : appends)
        EXPECT_EQ(foundation::stringByAppendingPathComponent(path, component), expected) << path << " + " << component;
}

} // namespace
