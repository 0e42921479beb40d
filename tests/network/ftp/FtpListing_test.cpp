// The ls -l style listing that LIST and NLST send.

#include "network/UI/FtpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

// 2021-03-05 14:07:00 UTC.
constexpr time_t kFixedTime = 1614953220;

// Pins down what would differ between machines or runs, namely time zone, modification time and
// modes, and looks up the owner and group, so that whole listing lines can be compared byte by
// byte.
class ListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listed times are local times. tzset() makes the C library take up the new zone, without
        // which 14:07 would hold only on machines set to UTC.
        setenv("TZ", "UTC", 1);
        tzset();
        owner = getpwuid(getuid())->pw_name;
        group = getgrgid(getgid())->gr_name;
    }
    void make(const std::string& name, mode_t mode, size_t size = 0)
    {
        std::string path = dir / name;
        testsupport::writeFile(path, std::string(size, 'x'));
        // The mode is set explicitly because the umask takes bits away when a file is created:
        // 0666 would often end up as 0644. The time comes last, since writing the content changes
        // it.
        chmod(path.c_str(), mode);
        touch(path);
    }
    void makeFolder(const std::string& name, mode_t mode, int entries)
    {
        std::string path = dir / name;
        fs::create_directory(path);
        // The entries go in before the time is set, because adding one changes the folder's
        // modification time.
        for (int i = 0; i < entries; ++i)
            testsupport::writeFile(path + "/e" + std::to_string(i), "");
        chmod(path.c_str(), mode);
        touch(path);
    }
    void touch(const std::string& path)
    {
        struct utimbuf times {
            kFixedTime, kFixedTime
        };
        utime(path.c_str(), &times);
    }
    static std::vector<std::string> entryLines(const std::string& listing)
    {
        std::vector<std::string> lines;
        // The "total" line ends in CR LF, so the entries begin two characters after the CR. For an
        // empty folder nothing is left and no lines come back.
        std::string body = listing.substr(listing.find("\r\n") + 2);
        std::istringstream in(body);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string expectedLine(const char* typeAndMode, int links, unsigned long long size, const std::string& name)
    {
        char line[512];
        // Owner, group and size are padded to fixed widths, while the name stands last and
        // unpadded. The sort in the first test depends on that, as it reads the name from the last
        // space on.
        snprintf(line, sizeof line, "%s %5i %12s %12s %10llu Mar 05 14:07 %s", typeAndMode, links, owner.c_str(),
            group.c_str(), size, name.c_str());
        return line;
    }

    testsupport::TempDir dir;
    std::string owner;
    std::string group;
};

TEST_F(ListingTest, ShowsVisibleEntriesWithModesLinkCountsSizesAndDates)
{
    make("a.mkv", 0644, 1048576);
    make(".hidden", 0644, 3);
    make("upload.html", 0644, 3);
    makeFolder("Downloads", 0755, 0);
    makeFolder("upload", 0755, 0);
    make("uploaded.txt", 0666, 5); // only the exact names are left out
    make("script.sh", 0754, 10);
    makeFolder("Three", 0777, 3);
    makeFolder("Empty", 0755, 0);

    std::string listing = FtpServer::createList(dir.path());
    // Nine entries were made and five count. The hidden file, upload.html, Downloads and upload
    // are left out of the total as well as of the lines.
    ASSERT_EQ(listing.rfind("total 5\r\n", 0), 0u) << listing;
    EXPECT_EQ(listing.back(), '\n');
    // "total 5" takes positions 0 to 6 and its CR is at 7, so a search from 8 sees only what
    // follows the header's own CR.
    EXPECT_EQ(listing.find('\r', 8), std::string::npos) << "entry lines end with LF alone";

    std::vector<std::string> lines = entryLines(listing);
    // The listing's order is not part of the check, so the lines are sorted by name. Bytes are
    // compared, which puts capitals first: Empty and Three come before a.mkv.
    std::sort(lines.begin(), lines.end(),
        [](const std::string& a, const std::string& b) { return a.substr(a.rfind(' ')) < b.substr(b.rfind(' ')); });
    // Folder sizes are whatever the file system says.
    auto sizeOf = [&](const char* name) {
        struct stat st;
        stat((dir / name).c_str(), &st);
        return static_cast<unsigned long long>(st.st_size);
    };
    // The second column follows the number of entries in a folder, but is never below 1: Three
    // holds three files and shows 3, while Empty shows 1 like a plain file.
    std::vector<std::string> expected = {
        expectedLine("drwxr-xr-x", 1, sizeOf("Empty"), "Empty"),
        expectedLine("drwxrwxrwx", 3, sizeOf("Three"), "Three"),
        expectedLine("-rw-r--r--", 1, 1048576, "a.mkv"),
        expectedLine("-rwxr-xr--", 1, 10, "script.sh"),
        expectedLine("-rw-rw-rw-", 1, 5, "uploaded.txt"),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ListingTest, SendsDecomposedNamesComposed)
{
    make("Cafe\xCC\x81.mkv", 0644, 1); // e + combining acute
    std::string listing = FtpServer::createList(dir.path());
    // The two bytes CC 81 after the e become the single letter C3 A9. The next check makes sure
    // that the decomposed form is not sent as well.
    EXPECT_NE(listing.find(" Caf\xC3\xA9.mkv\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("e\xCC\x81"), std::string::npos);
}

TEST_F(ListingTest, LeavesOutNamesThatCannotBeOneLine)
{
    // The byte FF cannot occur in UTF-8, and a line feed in a name would split its entry into two
    // lines. Both names are dropped while the good one stays.
    make("bad\xff.mkv", 0644, 1);
    make("two\nlines.mkv", 0644, 1);
    make("good.mkv", 0644, 1);
    std::vector<std::string> lines = entryLines(FtpServer::createList(dir.path()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("good.mkv"), std::string::npos);
}

TEST_F(ListingTest, SomethingOtherThanAFolderListsAsEmpty)
{
    make("a.mkv", 0644, 1);
    // A plain file, a missing path and an empty path get the same well-formed header, so a caller
    // has no separate error to handle.
    for (const std::string& path : { dir / "a.mkv", dir / "missing", std::string() })
        EXPECT_EQ(FtpServer::createList(path), "total 0\r\n") << path;
}

} // namespace
