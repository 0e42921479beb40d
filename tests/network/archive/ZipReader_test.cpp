/*
 * Runs ZipReader over archives written by Python's zipfile, or by the zip tool for the password
 * case, and checks the result both in the returned values and on disk. The tests cover name
 * decoding, dates, replacing older files, refusing hostile entries, cancelling, and archives too
 * broken to open. Extraction goes to one destination folder inside a temporary work folder, so a
 * listing of the work folder shows anything that landed beside the destination. Most archives lie
 * in the destination as well and then appear in its listing.
 */
#include "network/archive/ZipReader.h"

#include "tests/network/archive/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using archivetest::listTree;
using archivetest::makeZip;
using archivetest::makeZips;
using archivetest::ZipEntry;
using testsupport::readFile;
using testsupport::TempDir;

class ZipReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkdir(dest().c_str(), 0755), 0); }
    std::string dest() const { return work_ / "dest"; }
    std::string archive() const { return dest() + "/archive.zip"; }
    // Everything in the work folder outside the destination.
    std::vector<std::string> outside() const
    {
        // A name is dropped when it starts with either prefix, which includes the "dest/" and
        // "archives/" folder lines themselves. "archives/" is where the hostile test keeps its
        // input, so that does not count as an escape.
        auto all = listTree(work_.path());
        std::erase_if(
            all, [](const std::string& n) { return n.rfind("dest/", 0) == 0 || n.rfind("archives/", 0) == 0; });
        return all;
    }
    // Returns an empty pointer after a recorded failure when the archive does not open, so callers
    // assert on the reader before using it.
    std::unique_ptr<ZipReader> make(const std::vector<ZipEntry>& entries)
    {
        makeZip(archive(), entries);
        auto reader = ZipReader::open(archive());
        EXPECT_TRUE(reader) << "cannot open the test archive";
        return reader;
    }
    TempDir work_;
};

// Pseudo-random bytes, which deflate cannot shrink.
std::string noise(size_t size)
{
    std::string out(size, '\0');
    // The seed is fixed, so each run gets the same bytes, and it is not zero: shifts and xors
    // would keep a zero state at zero forever.
    uint32_t x = 2463534242u;
    for (auto& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

TEST(ZipNames, DecodeUTF8OrElseCodePage437)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    // Valid UTF-8 passes unchanged. In the third name 0x81 is a continuation byte with nothing
    // before it, so the name is not UTF-8 and is read as code page 437. The literals are split
    // after "\x81" and "\xbc" because the following "be" would otherwise be read as more hex
    // digits.
    const Case cases[] = {
        { "plain.txt", "plain.txt" },
        { "caf\xc3\xa9.txt", "caf\xc3\xa9.txt" },
        // Code page 437: 0x81 is u with diaeresis, 0xE1 sharp s.
        { "\x81"
          "ber-gro\xe1.txt",
            "\xc3\xbc"
            "ber-gro\xc3\x9f.txt" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zip_decode_name(c.bytes), c.text) << c.bytes;
}

TEST_F(ZipReaderTest, ListsAndExtractsEntriesWithTheirNamesAndDates)
{
    // The backslash name is marked raw, so it is patched into the finished file and zipfile cannot
    // change its separator first.
    auto reader = make({
        { "docs/", "" },
        { "docs/readme.txt", "read me" },
        { "win\\path.txt", "backslashes", true, 0, 0, true },
        { "caf\xc3\xa9.txt", "utf-8 name" },
    });
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->entryNames(),
        (std::vector<std::string> { "docs/", "docs/readme.txt", "win/path.txt", "caf\xc3\xa9.txt" }));

    // The "docs/" entry has not been extracted at this point, so the parent folder has to be made
    // along with the file.
    auto readme = reader->extractEntryAtIndex(1, dest());
    EXPECT_EQ(readme.status, EntryStatus::extracted) << readme.reason;
    EXPECT_EQ(readme.path, dest() + "/docs/readme.txt");
    EXPECT_EQ(readFile(readme.path), "read me");
    struct tm when = {};
    // The fixture stamps each entry 2020-01-02 03:04:06. Here tm_year counts from 1900, so 2020 is
    // 120, and tm_mon counts from 0.
    when.tm_year = 120;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 3;
    when.tm_min = 4;
    when.tm_sec = 6;
    // A negative value lets mktime work out daylight saving itself. Zip dates carry no time zone,
    // so the expected time is a local one.
    when.tm_isdst = -1;
    struct stat st;
    ASSERT_EQ(stat(readme.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, mktime(&when));

    auto win = reader->extractEntryAtIndex(2, dest());
    EXPECT_EQ(win.path, dest() + "/win/path.txt");
    EXPECT_EQ(readFile(win.path), "backslashes");
    auto utf8 = reader->extractEntryAtIndex(3, dest());
    EXPECT_EQ(readFile(utf8.path), "utf-8 name");
    // There are four entries, so index 4 is one past the end: it gives a failed status.
    EXPECT_EQ(reader->extractEntryAtIndex(4, dest()).status, EntryStatus::failed);
}

TEST_F(ZipReaderTest, HostileEntriesAreRefusedAndWriteNothingOutside)
{
    const std::string absolute = work_ / "absolute.txt";
    struct Case {
        const char* what;
        ZipEntry entry;
    };
    // After the data come deflate, mode, zeros and rawName. The modes mark a symlink (0120000), a
    // character device (0020000) and a fifo (0010000). The last entry is 8 MiB of zeros, which
    // deflate packs into roughly 8 KiB. Names that climb or start at the root are raw, so they
    // reach the archive as written here.
    const std::vector<Case> cases = {
        { "parent", { "../evil.txt", "evil", true, 0, 0, true } },
        { "nested parent", { "a/../../evil.txt", "evil", true, 0, 0, true } },
        { "backslash parent", { "..\\evil.txt", "evil", true, 0, 0, true } },
        { "absolute", { absolute, "evil", true, 0, 0, true } },
        { "symlink", { "link", "../../outside", true, 0120777 } },
        { "device", { "dev", "", true, 0020644 } },
        { "fifo", { "pipe", "", true, 0010644 } },
        { "zip bomb", { "zeros.bin", "", true, 0100644, 8u << 20 } },
    };
    // Kept out of the destination, so that good.txt is the only name expected there.
    ASSERT_EQ(mkdir((work_ / "archives").c_str(), 0755), 0);
    std::vector<std::pair<std::string, std::vector<ZipEntry>>> archives;
    // Archive i belongs to case i; the loop below relies on the two lists having the same order.
    for (size_t i = 0; i < cases.size(); ++i)
        archives.push_back(
            { work_ / "archives/" + std::to_string(i) + ".zip", { cases[i].entry, { "good.txt", "good" } } });
    makeZips(archives);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        auto reader = ZipReader::open(archives[i].first);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->extractEntryAtIndex(0, dest()).status, EntryStatus::refused);

        int ticks = 0;
        auto summary = reader->extractAll(
            dest(), [&] { return ++ticks, 0; }, nullptr);
        // The refused entry is ticked too, and the good one after it is still extracted.
        EXPECT_EQ(ticks, 2);
        EXPECT_EQ(summary.refused, 1);
        EXPECT_EQ(summary.extracted, 1);
        EXPECT_FALSE(summary.complete());
        // The destination is shared by all cases and not emptied between them, so a leftover from
        // one case would also fail the later ones.
        EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "good.txt" }));
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(outside().empty()) << outside().front();
    }
}

TEST_F(ZipReaderTest, ExtractingANewerArchiveAgainReplacesItsFiles)
{
    const std::string older = work_ / "older.zip", newer = work_ / "newer.zip";
    // The readme grows and the notes shrink from older to newer. Writing over the longer notes
    // without cutting the file would leave the tail of the old text behind.
    makeZips({
        { older, { { "docs/", "" }, { "docs/readme.txt", "version 1" }, { "notes.txt", "notes, first and longer" } } },
        { newer, { { "docs/", "" }, { "docs/readme.txt", "version 2, longer" }, { "notes.txt", "notes 2" } } },
    });
    // The order matters: the checks after the loop expect the newer contents to have won.
    for (const auto& path : { older, newer }) {
        auto reader = ZipReader::open(path);
        ASSERT_TRUE(reader);
        auto summary = reader->extractAll(dest(), nullptr, nullptr);
        EXPECT_TRUE(summary.complete()) << summary.firstProblem;
        EXPECT_EQ(summary.extracted, 2);
    }
    EXPECT_EQ(readFile(dest() + "/docs/readme.txt"), "version 2, longer");
    EXPECT_EQ(readFile(dest() + "/notes.txt"), "notes 2");
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "docs/", "docs/readme.txt", "notes.txt" }));

    // One entry alone replaces its file too.
    testsupport::writeFile(dest() + "/notes.txt", "edited since");
    auto reader = ZipReader::open(newer);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->extractEntryAtIndex(2, dest()).status, EntryStatus::extracted);
    EXPECT_EQ(readFile(dest() + "/notes.txt"), "notes 2");
}

TEST_F(ZipReaderTest, DamagedOrProtectedEntriesFailAndLeaveNoPart)
{
    // Several copy pieces long, so the damage is found after part of it was written.
    const std::string content
        = "Stored data that the test damages on disk." + noise(3 * ArchiveExtractor::kCopyChunkBytes);
    struct Case {
        const char* what;
        const char* tool; // needed to make the case; it is skipped without
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        { "checksum mismatch", "python3",
            [&] {
                // Stored without deflate, so the content stands in the archive byte for byte and
                // can be found there.
                makeZip(archive(), { { "damaged.txt", content, false }, { "good.txt", "good" } });
                std::string bytes = readFile(archive());
                // Flips the lowest bit of the first byte, turning "S" into "R". The recorded
                // checksum and size stay as they were, so only the checksum over the whole entry
                // shows the damage.
                bytes[bytes.find(content)] ^= 1;
                testsupport::writeFile(archive(), bytes);
            } },
        { "password", "zip",
            [&] {
                TempDir src;
                testsupport::writeFile(src / "damaged.txt", content);
                testsupport::writeFile(src / "good.txt", "good");
                // Two runs on one archive: the first adds damaged.txt under a password, the second
                // adds good.txt without one. That also keeps damaged.txt at index 0, where the
                // checks below look for it.
                ASSERT_EQ(testsupport::run("cd '" + src.path() + "' && zip -q -P secret '" + archive()
                              + "' damaged.txt && zip -q '" + archive() + "' good.txt"),
                    0);
            } },
    };
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!testsupport::haveTool(c.tool)) {
            skipped += std::string(" ") + c.what + " (no " + c.tool + " tool)";
            continue;
        }
        // Files from an earlier extraction: the damaged entry leaves its own whole.
        testsupport::writeFile(dest() + "/damaged.txt", "older damaged");
        // The healthy entry has an older file as well, to show that it is replaced although its
        // neighbour fails.
        testsupport::writeFile(dest() + "/good.txt", "older good");
        c.make();
        auto reader = ZipReader::open(archive());
        ASSERT_TRUE(reader);
        auto one = reader->extractEntryAtIndex(0, dest());
        EXPECT_EQ(one.status, EntryStatus::failed);
        EXPECT_FALSE(one.reason.empty());

        auto summary = reader->extractAll(dest(), nullptr, nullptr);
        EXPECT_EQ(summary.failed, 1);
        EXPECT_EQ(summary.extracted, 1);
        EXPECT_EQ(readFile(dest() + "/damaged.txt"), "older damaged");
        EXPECT_EQ(readFile(dest() + "/good.txt"), "good");
        EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.zip", "damaged.txt", "good.txt" }));
        // The zip tool adds to an archive that already exists, so the next case must not find this
        // one.
        std::remove(archive().c_str());
    }
    // GTEST_SKIP returns from the test, so it waits until the cases whose tools are present have
    // run.
    if (!skipped.empty())
        GTEST_SKIP() << "not run:" << skipped;
}

TEST_F(ZipReaderTest, ExtractAllTicksBeforeEachEntryAndStopsWhenTold)
{
    auto reader = make({ { "dir/", "" }, { "dir/one.txt", "one" }, { "two.txt", "two" } });
    ASSERT_TRUE(reader);
    int ticks = 0;
    // A non-zero return stops the run. The second tick comes before dir/one.txt, so only "dir/"
    // has been made by then.
    auto stopped = reader->extractAll(
        dest(), [&] { return ++ticks == 2 ? 1 : 0; }, nullptr);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.folders, 1);
    EXPECT_EQ(stopped.extracted, 0);
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.zip", "dir/" }));

    ticks = 0;
    auto all = reader->extractAll(
        dest(), [&] { return ++ticks, 0; }, nullptr);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(all.complete());
    // The total counts folders and files together: 1 + 2.
    EXPECT_EQ(all.total, 3);
    EXPECT_EQ(all.folders, 1);
    EXPECT_EQ(all.extracted, 2);
    EXPECT_EQ(readFile(dest() + "/dir/one.txt"), "one");
    EXPECT_EQ(readFile(dest() + "/two.txt"), "two");
}

TEST_F(ZipReaderTest, CancelInsideALargeEntryRemovesItsPart)
{
    // Noise keeps the entry about 1 MiB even when deflated.
    auto reader = make({ { "small.txt", "small" }, { "large.bin", noise(1 << 20) } });
    ASSERT_TRUE(reader);
    bool cancel = false;
    int ticks = 0;
    // The flag takes the result of the comparison, and the callback itself still returns 0. The
    // stop must therefore come from the second callback, which starts to report true once the tick
    // for large.bin has passed.
    auto summary = reader->extractAll(
        dest(), [&] { return cancel = ++ticks == 2, 0; }, [&] { return cancel; });
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.extracted, 1);
    EXPECT_EQ(listTree(dest()), (std::vector<std::string> { "archive.zip", "small.txt" }));
}

TEST_F(ZipReaderTest, UnreadableArchivesDoNotOpen)
{
    // The noise makes a.txt the bulk of the file, so the cut at half falls inside its data and the
    // central directory is lost.
    makeZip(archive(), { { "a.txt", noise(4096) }, { "b.txt", "b" } });
    std::string bytes = readFile(archive());
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A zip without a comment ends in a 22-byte end record, so cutting 30 bytes takes that record
    // and the last 8 bytes of the directory.
    const Case cases[] = {
        { "truncated", bytes.substr(0, bytes.size() / 2) },
        { "directory cut short", bytes.substr(0, bytes.size() - 30) },
        { "not a zip", "Rar!\x1a\x07\x00 certainly not a zip file at all" },
        { "empty file", "" },
    };
    for (const auto& c : cases) {
        testsupport::writeFile(archive(), c.bytes);
        EXPECT_FALSE(ZipReader::open(archive())) << c.what;
    }
    EXPECT_FALSE(ZipReader::open(work_ / "missing.zip"));
}

} // namespace
