// Tree nodes: paths, attributes read from the node's own entry (once, or at every use), and
// the comparisons the tree sorts with.

#include "library/N4File.h"
#include "library/UPnPFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Times are set in whole seconds, so the dates read back can be compared for equality. The link
// itself is stamped, never its target.
void setModificationTime(const std::string& path, time_t seconds)
{
    struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(N4File, FullNameJoinsParentAndNameWithExactlyOneSlash)
{
    struct Case {
        const char* name;
        const char* parent;
        const char* fullName;
    };
    // Doubled slashes inside the parent are folded as well, not only the one at the join. With an
    // empty parent the result is a bare relative name, and with an empty name it is the parent
    // without a closing slash.
    const Case cases[] = {
        { "Media", "/home/Documents", "/home/Documents/Media" },
        { "Media", "/home/Documents/", "/home/Documents/Media" },
        { "Media", "/home//Documents", "/home/Documents/Media" },
        { "x", "/", "/x" },
        { "x", "", "x" },
        { "", "/home", "/home" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " + " + c.name);
        EXPECT_EQ(N4File(c.name, c.parent).fullName(), c.fullName);
    }
    N4File empty;
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.parentDirectory(), "");
}

TEST(N4File, TypeAndCreationDateAreReadOnceModificationDateAtEveryUse)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "item");
    setModificationTime(dir / "item", 1000);
    N4File node("item", dir.path());
    // These first reads do more than check: type and creation date are fetched here and kept. They
    // must come before the folder is replaced, or the node would take the attributes of the file.
    ASSERT_EQ(node.type(), std::optional<std::string>(NSFileTypeDirectory));
    const auto created = node.creationDate();
    ASSERT_TRUE(created);
    EXPECT_EQ(node.modificationDate(), std::optional<foundation::Date>(foundation::Date { 1000 }));
    EXPECT_EQ(node.imageName(), kFolderImageName);
    EXPECT_EQ(node.imageBigName(), kFolderBigImageName);

    // The folder is replaced by a file: the kept attributes stay, the modification date follows.
    fs::remove(dir / "item");
    testsupport::writeFile(dir / "item", "now a file");
    // Writing the file sets its modification date to the present, so the stamp has to follow the
    // write.
    setModificationTime(dir / "item", 2000);
    // The kept type wins over the disk: the node still calls itself a folder although a file now
    // stands there.
    EXPECT_TRUE(node.isDirectory());
    EXPECT_EQ(node.creationDate(), created);
    EXPECT_EQ(node.modificationDate(), std::optional<foundation::Date>(foundation::Date { 2000 }));
    // Lookup by key must give the fresh date too, not one kept from the earlier read.
    EXPECT_EQ(node.valueForKey("modificationDate"), foundation::Value(foundation::Date { 2000 }));
}

TEST(N4File, AttributesAreThoseOfTheEntryItselfAndMissingWhenUnreadable)
{
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    testsupport::writeFile(dir / "file", "x");
    fs::create_directory_symlink(dir / "folder", dir / "link");
    struct Case {
        const char* name;
        // An entry that cannot be read has no type at all, which is different from being a plain
        // file, although both answer false to isDirectory and show the document image.
        std::optional<std::string> type;
        bool isDirectory;
    };
    const Case cases[] = {
        { "folder", NSFileTypeDirectory, true },
        { "file", NSFileTypeRegular, false },
        // A link to a folder is not a folder here.
        { "link", NSFileTypeSymbolicLink, false },
        { "missing", std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        N4File node(c.name, dir.path());
        EXPECT_EQ(node.type(), c.type);
        EXPECT_EQ(node.isDirectory(), c.isDirectory);
        EXPECT_EQ(node.imageName(), c.isDirectory ? kFolderImageName : kDocumentImageName);
        EXPECT_EQ(node.imageBigName(), c.isDirectory ? kFolderBigImageName : kDocumentBigImageName);
        EXPECT_EQ(node.description(), std::string("N4File:") + c.name + " directory:" + (c.isDirectory ? "YES" : "NO"));
        // An unreadable attribute comes out as a null value when asked for by key.
        EXPECT_EQ(node.valueForKey("type").isNull(), !c.type);
        EXPECT_EQ(node.creationDate().has_value(), c.type.has_value());
    }
}

TEST(UPnPFile, IsAFolderByItsListingNotByTheDisk)
{
    UPnPFile server("Living Room", "/");
    server.setMS("Living Room");
    server.setIsDirectory(true);
    server.setImageName(kMediaServerImageName);
    // No image name is set here, so the folder flag picks it. The server above has its own image
    // name, and that one takes precedence.
    UPnPFile container("Music", "/Living Room");
    container.setIsDirectory(true);
    // The flag is left unset, and that alone makes it a document: none of these paths needs to
    // exist on the disk.
    UPnPFile item("song.mp3", "/Living Room/Music");

    EXPECT_TRUE(server.isDirectory());
    EXPECT_EQ(server.fullName(), "/Living Room");
    EXPECT_EQ(server.imageName(), kMediaServerImageName);
    EXPECT_EQ(server.ms(), "Living Room");
    EXPECT_TRUE(container.isDirectory());
    EXPECT_EQ(container.imageName(), kFolderImageName);
    EXPECT_FALSE(item.isDirectory());
    EXPECT_EQ(item.imageName(), kDocumentImageName);
    EXPECT_EQ(server.description(), "N4File:Living Room directory:YES");
}

TEST(SortFiles, DescriptorsDecideInTurnAndEqualNodesKeepTheirOrder)
{
    // The parent folder does not exist, so no date can be read from the disk. A node has exactly
    // the date given here, or none.
    auto node = [](const char* name, std::optional<double> created) {
        auto file = std::make_shared<N4File>(name, "/nonexistent-parent");
        if (created)
            file->setCreationDate({ *created });
        return file;
    };
    // "none" has no creation date (it cannot be read): it sorts before every date.
    const N4FileArray files
        = { node("b", 20), node("B", 10), node("a", 20), node("none", std::nullopt), node("c", 10), node("b", 20) };
    auto names = [](const N4FileArray& sorted) {
        std::vector<std::string> out;
        for (const auto& f : sorted)
            out.push_back(f->name());
        return out;
    };
    using Ci = SortDescriptor::Comparison;
    struct Case {
        const char* what;
        std::vector<SortDescriptor> descriptors;
        std::vector<std::string> order;
    };
    // Take date, then name descending: the undated node comes first, then c and B at 10, then b, b
    // and a at 20. A descending date is not that order reversed: equal dates keep their input
    // order, so 20 gives b, a, b. Ignoring case makes b, B and b equal, and they too stay as
    // given.
    const Case cases[] = {
        { "bytes", { { "name", true } }, { "B", "a", "b", "b", "c", "none" } },
        { "bytes descending", { { "name", false } }, { "none", "c", "b", "b", "a", "B" } },
        { "case-folded", { { "name", true, Ci::caseInsensitive } }, { "a", "b", "B", "b", "c", "none" } },
        { "date then name descending", { { "creationDate", true }, { "name", false } },
            { "none", "c", "B", "b", "b", "a" } },
        { "date descending only", { { "creationDate", false } }, { "b", "a", "b", "B", "c", "none" } },
        { "no descriptors", {}, { "b", "B", "a", "none", "c", "b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sorts a fresh copy. Sorting the result of the case before would change the
        // input order that ties fall back on.
        N4FileArray sorted = files;
        sort_files(sorted, c.descriptors);
        EXPECT_EQ(names(sorted), c.order);
    }
    // Stability: the two equal "b" nodes keep their order under every descriptor.
    N4FileArray sorted = files;
    sort_files(sorted, { { "name", true } });
    // Both nodes are named b, so their names cannot tell them apart. The pointers can: after B and
    // a, the b given first must be at position 2 and the one given last at 3.
    EXPECT_EQ(sorted[2], files[0]);
    EXPECT_EQ(sorted[3], files[5]);
}

} // namespace
