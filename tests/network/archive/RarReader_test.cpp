/*
 * Builds small rar archives in memory, writes each into a temporary folder and opens it through
 * RarReader. The archive lies inside the destination folder, so archive.rar appears in the
 * expected listings. The extraction tests first take single entries by index, then run the whole
 * extraction over the same reader and folder, comparing statuses and counts with what is on disk.
 */
#include "network/archive/RarReader.h"

#include "tests/network/archive/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using archivetest::listTree;
using archivetest::makeRar4;
using archivetest::RarEntry;
using testsupport::readFile;
using testsupport::TempDir;

class RarReaderTest : public ::testing::Test {
protected:
    // The archive itself is written into this folder, so the folder is made before any test body
    // runs.
    void SetUp() override { ASSERT_EQ(mkdir(dest().c_str(), 0755), 0); }
    std::string dest() const { return work_ / "dest"; }
    std::string archive() const { return dest() + "/archive.rar"; }
    std::unique_ptr<RarReader> make(const std::vector<RarEntry>& entries)
    {
        testsupport::writeFile(archive(), makeRar4(entries));
        auto reader = RarReader::open(archive());
        EXPECT_TRUE(reader) << "cannot open the test archive";
        return reader;
    }
    TempDir work_;
};

TEST_F(RarReaderTest, ListsAndExtractsEntries)
{
    auto reader = make({
        { "dir", "", 040755 },
        { "dir/one.txt", "first entry" },
        { "two.txt", "second entry" },
    });
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->entryNames(), (std::vector<std::string> { "dir", "dir/one.txt", "two.txt" }));

    auto two = reader->extractEntryAtIndex(2, dest());
    EXPECT_EQ(two.status, EntryStatus::extracted) << two.reason;
    EXPECT_EQ(two.path, dest() + "/two.txt");
    EXPECT_EQ(readFile(two.path), "second entry");

    int ticks = 0;
    // The comma expression counts the call and returns 0, which lets the extraction go on.
    auto summary = reader->extractAll(
        dest(), [&] { return ++ticks, 0; }, nullptr);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(summary.complete()) << summary.firstProblem;
    // A folder entry is ticked but counted apart from the files: 3 ticks give 1 folder and 2
    // extracted.
    EXPECT_EQ(summary.folders, 1);
    EXPECT_EQ(summary.extracted, 2);
    EXPECT_EQ(readFile(dest() + "/dir/one.txt"), "first entry");
}

TEST_F(RarReaderTest, HostileDamagedAndProtectedEntriesAreNotExtracted)
{
    struct Case {
        const char* what;
        RarEntry entry;
        EntryStatus status;
    };
    // The fixture only sets the password flag in the header; the data stays plain, so the failure
    // has to come from the flag. The symlink's data is its target.
    const std::vector<Case> cases = {
        { "parent", { "../evil.txt", "evil" }, EntryStatus::refused },
        { "absolute", { work_ / "absolute.txt", "evil" }, EntryStatus::refused },
        { "symlink", { "link", "../../outside", 0120777 }, EntryStatus::refused },
        { "password", { "secret.txt", "scrambled", 0100644, true }, EntryStatus::failed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = make({ c.entry, { "good.txt", "good" } });
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->extractEntryAtIndex(0, dest()).status, c.status);
        EXPECT_EQ(reader->extractEntryAtIndex(1, dest()).status == EntryStatus::failed, false);

        auto summary = reader->extractAll(dest(), nullptr, nullptr);
        // The table decides whether an entry is refused or failed, so the sum covers both kinds.
        EXPECT_EQ(summary.refused + summary.failed, 1);
        EXPECT_FALSE(summary.firstProblem.empty());
        EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.rar", "good.txt" }));
        // Listed from the work folder, one level up, where "../evil.txt" would show as "evil.txt".
        EXPECT_EQ(listTree(work_.path()), (std::vector<std::string> { "dest/", "dest/archive.rar", "dest/good.txt" }));
    }
}

TEST_F(RarReaderTest, ATruncatedArchiveReportsWhatItCouldNotExtract)
{
    // Files from an earlier extraction: the cut entry leaves its own whole.
    testsupport::writeFile(dest() + "/one.txt", "older one");
    testsupport::writeFile(dest() + "/two.txt", "older two");
    // The end block is 7 bytes, so cutting 500 removes it and 493 bytes of data: two.txt keeps its
    // header, and so is still listed, but has 507 of its 1000 bytes.
    std::string whole = makeRar4({ { "one.txt", "first" }, { "two.txt", std::string(1000, 't') } });
    // Cut inside the second entry's data.
    testsupport::writeFile(archive(), whole.substr(0, whole.size() - 500));
    auto reader = RarReader::open(archive());
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->entryNames().size(), 2u);
    EXPECT_EQ(reader->extractEntryAtIndex(1, dest()).status, EntryStatus::failed);

    auto summary = reader->extractAll(dest(), nullptr, nullptr);
    EXPECT_EQ(summary.extracted, 1);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(readFile(dest() + "/one.txt"), "first");
    EXPECT_EQ(readFile(dest() + "/two.txt"), "older two");
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.rar", "one.txt", "two.txt" }));
}

TEST_F(RarReaderTest, OtherFilesDoNotOpen)
{
    // The last case has a genuine signature, so matching that alone is not enough to open. Its
    // length is given because the signature ends in a zero byte.
    const std::string cases[] = { "", "PK\x03\x04 a zip, not a rar", std::string("Rar!\x1a\x07\x00", 7) + "junk" };
    for (const auto& bytes : cases) {
        testsupport::writeFile(archive(), bytes);
        EXPECT_FALSE(RarReader::open(archive())) << bytes;
    }
}

} // namespace
