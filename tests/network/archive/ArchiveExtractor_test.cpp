/*
 * Checks how archive entry names are vetted and how entries are written below a folder, using real
 * files in a temporary directory. The fixture tests give an extractor the `dest` folder and the
 * archive's size, pass entry content in through a reader callback, and then check both the
 * returned status and what is left on disk. The extraction limits live outside the extractor and
 * outlast a test, so the fixture restores the defaults after each one.
 */
#include "network/archive/ArchiveExtractor.h"

#include "tests/network/archive/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(ArchiveEntryName, KeepsPlainComponentsAndRefusesEscapes)
{
    struct Case {
        std::string name;
        std::optional<std::string> safe;
        bool folder;
    };
    // Only a component that is exactly ".." counts as an escape, so "..x/y.." passes, while "a/.."
    // is refused although it would not climb above the start. The last row gives its length
    // explicitly, because a plain literal would end at the NUL and test just "a".
    const Case cases[] = {
        { "a.txt", "a.txt", false },
        { "dir/sub/", "dir/sub", true },
        { "dir\\win.txt", "dir/win.txt", false },
        { "./a//b/./c.txt", "a/b/c.txt", false },
        { "..x/y..", "..x/y..", false },
        { "../evil.txt", std::nullopt, false },
        { "a/../../evil.txt", std::nullopt, false },
        { "a/..", std::nullopt, false },
        { "..\\evil.txt", std::nullopt, false },
        { "/etc/passwd", std::nullopt, false },
        { "\\abs.txt", std::nullopt, false },
        { "", std::nullopt, false },
        { "./", std::nullopt, true },
        { std::string("a\0b", 3), std::nullopt, false },
    };
    for (const auto& c : cases) {
        bool folder = false;
        EXPECT_EQ(safe_entry_name(c.name, &folder), c.safe) << c.name;
        // The folder flag is compared for accepted names only, so the `true` in the "./" row is
        // not checked.
        if (c.safe) {
            EXPECT_EQ(folder, c.folder) << c.name;
        }
    }
}

// Feeds `data` in pieces of at most `piece` bytes.
ArchiveExtractor::Reader feed(std::string data, size_t piece = 7)
{
    // The position sits behind a shared pointer because the lambda's own captures are const, and
    // so that copies of the reader continue from the same place.
    auto offset = std::make_shared<size_t>(0);
    return [data = std::move(data), piece, offset](char* buffer, size_t size, std::string*) -> long {
        // With "archive" and the default piece of 7, the first call gives 7 bytes and the next
        // gives 0, which marks the end of the data.
        size_t n = std::min({ size, piece, data.size() - *offset });
        data.copy(buffer, n, *offset);
        *offset += n;
        return static_cast<long>(n);
    };
}

class ExtractorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkdir(dest().c_str(), 0755), 0); }
    void TearDown() override { archive_extraction_limits() = ExtractionLimits {}; }
    std::string dest() const { return work_ / "dest"; }
    // `dest` is a sub-folder of this directory, so a test can put files beside it and see whether
    // extraction reached them.
    TempDir work_;
};

TEST_F(ExtractorTest, AnEntryReplacesWhatHasItsNameWithoutWritingThroughIt)
{
    ASSERT_EQ(mkdir((work_ / "outside").c_str(), 0755), 0);
    writeFile(work_ / "outside/linked.txt", "outside, linked");
    writeFile(work_ / "outside/hard.txt", "outside, hard");
    writeFile(dest() + "/plain.txt", "older content");
    // A relative link target is resolved from the link's own folder, so this leads from `dest` to
    // the `outside` folder beside it.
    ASSERT_EQ(symlink("../outside/linked.txt", (dest() + "/link.txt").c_str()), 0);
    // A hard link shares its content with the outside file, so truncating it in place would change
    // both names.
    ASSERT_EQ(link((work_ / "outside/hard.txt").c_str(), (dest() + "/hard.txt").c_str()), 0);
    ASSERT_EQ(mkdir((dest() + "/folder.txt").c_str(), 0755), 0);
    ArchiveExtractor extractor(dest(), 1 << 20);

    for (const std::string name : { "plain.txt", "link.txt", "hard.txt" }) {
        auto result = extractor.writeFile(name, 7, std::nullopt, 0, feed("archive"), nullptr);
        EXPECT_EQ(result.status, EntryStatus::extracted) << name << ": " << result.reason;
        EXPECT_EQ(result.path, dest() + "/" + name);
        EXPECT_EQ(readFile(dest() + "/" + name), "archive") << name;
        struct stat st;
        ASSERT_EQ(lstat((dest() + "/" + name).c_str(), &st), 0);
        // lstat does not follow links, so a surviving symlink would fail S_ISREG, and a link count
        // of 1 shows the hard link was replaced rather than rewritten.
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << name << " is not a file of its own";
    }
    EXPECT_EQ(readFile(work_ / "outside/linked.txt"), "outside, linked");
    EXPECT_EQ(readFile(work_ / "outside/hard.txt"), "outside, hard");

    // A folder is never replaced by a file.
    EXPECT_EQ(
        extractor.writeFile("folder.txt", 7, std::nullopt, 0, feed("archive"), nullptr).status, EntryStatus::failed);
    EXPECT_EQ(archivetest::listTree(dest()),
        (std::vector<std::string> { "folder.txt/", "hard.txt", "link.txt", "plain.txt" }));
}

TEST_F(ExtractorTest, AFolderOnTheWayThatIsALinkIsNotFollowed)
{
    ASSERT_EQ(mkdir((work_ / "outside").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../outside", (dest() + "/sub").c_str()), 0);
    writeFile(dest() + "/file", "x");
    ArchiveExtractor extractor(dest(), 100);

    EXPECT_EQ(extractor.writeFile("sub/x.txt", 1, std::nullopt, 0, feed("x"), nullptr).status, EntryStatus::refused);
    EXPECT_EQ(extractor.makeFolder("sub/inner").status, EntryStatus::refused);
    // A plain file standing where a folder is needed is refused just as a link is.
    EXPECT_EQ(extractor.writeFile("file/x.txt", 1, std::nullopt, 0, feed("x"), nullptr).status, EntryStatus::refused);
    EXPECT_TRUE(archivetest::listTree(work_ / "outside").empty());
}

TEST_F(ExtractorTest, DataThatDisagreesWithItsDeclaredSizeFailsAndLeavesNothing)
{
    // The failed entries' names are taken: the old files stay whole.
    writeFile(dest() + "/x.txt", "old x");
    writeFile(dest() + "/y.txt", "old y");
    ArchiveExtractor extractor(dest(), 100);
    struct Case {
        const char* data;
        uint64_t declared;
    };
    // The first case has 16 bytes against 4 declared, the second 5 against 50, so both too much
    // and too little data are covered.
    for (const Case& c : { Case { "longer than said", 4 }, Case { "short", 50 } }) {
        auto result = extractor.writeFile("x.txt", c.declared, std::nullopt, 0, feed(c.data), nullptr);
        EXPECT_EQ(result.status, EntryStatus::failed) << c.data;
    }
    std::string error = "read failed";
    // A reader reports failure with a negative return, and its error text must come back as the
    // result's reason.
    auto broken = extractor.writeFile(
        "y.txt", std::nullopt, std::nullopt, 0,
        [&](char*, size_t, std::string* e) -> long {
            *e = error;
            return -1;
        },
        nullptr);
    EXPECT_EQ(broken.status, EntryStatus::failed);
    EXPECT_EQ(broken.reason, error);
    EXPECT_EQ(readFile(dest() + "/x.txt"), "old x");
    EXPECT_EQ(readFile(dest() + "/y.txt"), "old y");
    EXPECT_EQ(archivetest::listTree(dest()), (std::vector<std::string> { "x.txt", "y.txt" }))
        << "a partial or temporary file stayed";
}

TEST_F(ExtractorTest, OutputIsCappedInTotalAndByRatio)
{
    archive_extraction_limits().maxTotalBytes = 1000;
    archive_extraction_limits().ratioFreeBytes = 100;
    archive_extraction_limits().maxCompressionRatio = 10;
    {
        // Declared sizes within the cap, the second passing it together with the first.
        ArchiveExtractor extractor(dest(), 1 << 20);
        EXPECT_EQ(extractor.writeFile("a", 800, 800, 0, feed(std::string(800, 'a'), 4096), nullptr).status,
            EntryStatus::extracted);
        // 800 bytes are already written, and 800 more would make 1600, over the cap of 1000.
        EXPECT_EQ(extractor.writeFile("b", 800, 800, 0, feed(std::string(800, 'b'), 4096), nullptr).status,
            EntryStatus::refused);
        // Undeclared sizes are counted as they arrive.
        EXPECT_EQ(
            extractor.writeFile("c", std::nullopt, std::nullopt, 0, feed(std::string(800, 'c'), 100), nullptr).status,
            EntryStatus::refused);
        // Only "a" counts: the refused entries add nothing, not even the pieces of "c" that
        // arrived before the cap was passed.
        EXPECT_EQ(extractor.bytesWritten(), 800u);
    }
    {
        // 500 bytes from 10 compressed: over 10 to 1.
        ArchiveExtractor extractor(dest(), 1 << 20);
        // The new extractor starts its total at zero, so 500 bytes stay under the cap of 1000 and
        // the ratio of 50 to 1 is what refuses them.
        EXPECT_EQ(extractor.writeFile("d", 500, 10, 0, feed(std::string(500, 'd'), 4096), nullptr).status,
            EntryStatus::refused);
        // Small output passes whatever its ratio.
        EXPECT_EQ(extractor.writeFile("e", 90, 1, 0, feed(std::string(90, 'e'), 4096), nullptr).status,
            EntryStatus::extracted);
    }
    {
        // Over the whole archive: 50 bytes of archive may give at most 500.
        ArchiveExtractor extractor(dest(), 50);
        // 600 bytes are under the total cap and no compressed size is declared, which leaves the
        // archive's own size as the only ground for refusal.
        EXPECT_EQ(
            extractor.writeFile("f", std::nullopt, std::nullopt, 0, feed(std::string(600, 'f'), 64), nullptr).status,
            EntryStatus::refused);
    }
    EXPECT_EQ(archivetest::listTree(dest()), (std::vector<std::string> { "a", "e" }));
}

TEST_F(ExtractorTest, CancelBetweenPiecesRemovesThePart)
{
    ArchiveExtractor extractor(dest(), 1 << 20);
    int asked = 0;
    // The content comes in ten pieces and the third question is answered with yes, so part of the
    // entry has been read by then. The count staying at 3 shows that nothing is asked after that.
    auto result = extractor.writeFile(
        "big.bin", std::nullopt, std::nullopt, 0, feed(std::string(100, 'x'), 10), [&] { return ++asked == 3; });
    EXPECT_EQ(result.status, EntryStatus::cancelled);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(archivetest::listTree(dest()).empty());

    // An entry of one piece is never cut.
    auto small = extractor.writeFile("small.bin", 5, std::nullopt, 0, feed("small", 4096), [] { return true; });
    EXPECT_EQ(small.status, EntryStatus::extracted);
}

} // namespace
