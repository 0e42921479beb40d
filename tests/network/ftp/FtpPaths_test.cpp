// Resolution of client paths under the base folder, the name argument, the passive port.

#include "network/UI/FtpArguments.h"
#include "network/UI/FtpConnection.h"
#include "network/UI/FtpPaths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// One request: what the client sends, where it stands, and the path that must come out. The last
// member has a default, so only the cases about naming a link itself need to give it.
struct PathCase {
    const char* argument;
    const char* current; // relative to the base folder
    const char* expected; // relative to the base folder; nullptr: refused
    bool followFinalLink = true;
};

// Builds a base folder with the traps around it: a sibling with a similar name, a folder outside,
// and links that stay inside, leave, dangle or loop.
class RootedPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char real[PATH_MAX];
        // The temporary folder may itself lie behind a link. Results are compared as text and have
        // their links resolved, so the base has to be in resolved form too.
        ASSERT_TRUE(realpath(tmp.path().c_str(), real));
        root = real;
        base = root + "/Media";
        fs::create_directories(base + "/Movies/Sub");
        // "/Media2" begins with "/Media", so a check that compared only the start of the text
        // would take it for a part of the base folder.
        fs::create_directories(root + "/Media2");
        fs::create_directories(root + "/outside");
        testsupport::writeFile(base + "/file.txt", "x");
        testsupport::writeFile(root + "/outside/secret", "secret");
        fs::create_directory_symlink(root + "/outside", base + "/out");
        fs::create_directory_symlink(base + "/Movies", base + "/in");
        fs::create_symlink(root + "/nowhere", base + "/dangling");
        // A link to itself can never be resolved, so following it must end in a refusal and not in
        // an endless walk.
        fs::create_symlink(base + "/loop", base + "/loop");
        fs::create_directories(base + "/Cafe\xCC\x81/Sub"); // stored decomposed
    }
    testsupport::TempDir tmp;
    std::string root;
    std::string base;
};

TEST_F(RootedPathTest, StaysInsideTheBaseFolderByWholeComponents)
{
    // A leading slash means the base folder, and other paths start at the current one:
    // "../file.txt" from Movies/Sub gives /Movies/file.txt. Names that do not exist yet are
    // accepted, as an upload or a new folder needs them. Percent signs are ordinary characters, so
    // "%2e%2e" is a name and not a step up.
    const PathCase cases[] = {
        { "", "", "" },
        { "/", "Movies", "" },
        { ".", "", "" },
        { "Movies", "", "/Movies" },
        { "Movies/", "", "/Movies" },
        { "//Movies//Sub/", "", "/Movies/Sub" },
        { "/Movies/../Movies/./Sub", "", "/Movies/Sub" },
        { "..", "Movies", "" },
        { "../file.txt", "Movies/Sub", "/Movies/file.txt" },
        { "Sub", "Movies", "/Movies/Sub" },
        { "/file.txt", "Movies/Sub", "/file.txt" },
        { "new/deeper/name", "", "/new/deeper/name" },
        { "%2e%2e/etc/passwd", "", "/%2e%2e/etc/passwd" },
        { "in", "", "/Movies" },
        { "in/Sub", "", "/Movies/Sub" },
        { "file.txt/x", "", "/file.txt/x" },
        // A name asked for composed finds the entry stored decomposed.
        { "Caf\xC3\xA9/Sub", "", "/Cafe\xCC\x81/Sub" },
        { "Cafe\xCC\x81", "", "/Cafe\xCC\x81" },
        { "Caf\xC3\xA9/new.mkv", "", "/Cafe\xCC\x81/new.mkv" },
        // Refused: above the base folder, into the sibling whose name starts the same, through
        // links that leave, dangle or loop, and ".." after a missing component.
        { "..", "", nullptr },
        { "../..", "", nullptr },
        { "/..", "Movies", nullptr },
        { "Movies/../..", "", nullptr },
        { "../../etc/passwd", "Movies", nullptr },
        { "../Media2", "", nullptr },
        { "/../Media2/x", "", nullptr },
        { "out", "", nullptr },
        { "out/secret", "", nullptr },
        { "out/../file.txt", "", nullptr },
        { "dangling", "", nullptr },
        { "loop", "", nullptr },
        { "missing/../../x", "", nullptr },
        { "missing/..", "", nullptr },
        // A final link is named itself when asked: removing or renaming it touches only the link.
        { "out", "", "/out", false },
        { "dangling", "", "/dangling", false },
        { "out/secret", "", nullptr, false },
    };
    for (const PathCase& c : cases) {
        // An empty current folder stands for the base itself and adds no slash, so the path handed
        // over never ends in one.
        std::string current = base + (*c.current ? "/" + std::string(c.current) : "");
        auto resolved = ftp::rootedPath(base, current, c.argument, c.followFinalLink);
        SCOPED_TRACE(std::string("argument '") + c.argument + "' from '" + c.current + "'");
        if (!c.expected) {
            // The path is printed only when the check fails, and then there is one to print.
            EXPECT_FALSE(resolved) << *resolved;
        } else {
            ASSERT_TRUE(resolved);
            EXPECT_EQ(*resolved, base + c.expected);
        }
    }
}

TEST(FtpNameArgument, JoinsWordsWithoutOptionsAndEmptyWords)
{
    // The first word is the command and is skipped, words starting with a dash and empty words are
    // dropped, and the rest are joined by single spaces: LIST, -l, -a, My, Movies and an empty
    // word give "My Movies".
    const struct {
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        { { "RETR" }, "" },
        { { "RETR", "a.mkv" }, "a.mkv" },
        { { "RETR", "my", "file.mkv" }, "my file.mkv" },
        { { "RETR", "", "a" }, "a" },
        { { "LIST", "-la" }, "" },
        { { "LIST", "-la", "Movies" }, "Movies" },
        { { "LIST", "-l", "-a", "My", "Movies", "" }, "My Movies" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ftp::fileNameFromArgs(c.words), c.expected);
}

TEST(FtpPassivePort, LiesInTheUnprivilegedRangeAndVaries)
{
    std::set<uint16_t> seen;
    for (int i = 0; i < 200; ++i) {
        uint16_t port = FtpConnection::choosePasvDataPort();
        // Only the lower bound needs a check, since the type already keeps the port at 65535 or
        // below.
        EXPECT_GE(port, 1024);
        seen.insert(port);
        // The pause lets the clock move on between choices. Without it many calls could get the
        // same seed and so the same port. The 200 pauses add up to at least 10 ms.
        usleep(50);
    }
    // Each choice is seeded from the time of day, so a run of choices spreads over many ports.
    EXPECT_GT(seen.size(), 20u);
}

TEST(FtpHandlerNames, EveryStandardHandlerNameIsKnown)
{
    // The colon is part of the name: "doUser:" is found, while "doUser" without it is not. An
    // unknown name gives a null pointer, so a caller has to check before using the result.
    for (const char* name :
        { "doUser:", "doPass:", "doQuit:", "doStat:", "doFeat:", "doSyst:", "doNoop:", "doType:", "doOpts:", "doPwd:",
            "doCwd:", "doCdUp:", "doMkdir:", "doDele:", "doRnfr:", "doRnto:", "doSize:", "doStor:", "doRetr:",
            "doMlst:", "doList:", "doNlst:", "doPasv:", "doEpsv:", "doPort:", "doEprt:", "doLprt:" })
        EXPECT_NE(FtpConnection::handlerNamed(name), nullptr) << name;
    EXPECT_EQ(FtpConnection::handlerNamed("doUser"), nullptr);
    EXPECT_EQ(FtpConnection::handlerNamed("doSite:"), nullptr);
}

} // namespace
