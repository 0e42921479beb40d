/*
 * Checks where the container puts its home folder and how it reads the command line. Without an
 * initialize call, home() is worked out from XDG_DATA_HOME or HOME; after initializeWithHome() or
 * initialize(), the given folder is home and its subfolders exist on disk. That state is static,
 * and the tests change the environment or the working directory without putting them back, so they
 * can't share a process.
 */
#include "platform/foundation/Container.h"

#include "platform/foundation/FileManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using foundation::Container;
using foundation::SearchPathDirectory;
using testsupport::TempDir;

namespace {

// A plain file also counts as existing, so the flag decides. It is read after the call because &&
// evaluates its left side first.
bool isFolder(const std::string& path)
{
    bool isDirectory = false;
    return foundation::FileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && isDirectory;
}

// Each test runs in a process of its own, so the container starts unset.
TEST(Container, HomeBeforeInitializeIsTheDefaultLocation)
{
    TempDir dir;
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(Container::home(), dir / "zvplayer");
    EXPECT_EQ(Container::preferencesDirectory(), dir / "zvplayer/Library/Preferences");
}

TEST(Container, RelativeDataHomeIsIgnored)
{
    // With a relative value ignored, home falls back to .local/share below HOME. The result is
    // compared as text only, so that folder need not exist.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(Container::home(), "/home/someone/.local/share/zvplayer");
}

TEST(Container, InitializeWithHomeCreatesTheFolders)
{
    TempDir dir;
    const std::string home = dir / "deep/container";
    // The trailing slash must not survive into home(), or the folder names built on it would hold
    // a double slash. "deep" does not exist yet, so parents have to be created too.
    Container::initializeWithHome(home + "/");
    EXPECT_EQ(Container::home(), home);
    const std::pair<std::string, std::string> folders[] = {
        { Container::documentsDirectory(), home + "/Documents" },
        { Container::libraryDirectory(), home + "/Library" },
        { Container::cachesDirectory(), home + "/Library/Caches" },
        { Container::preferencesDirectory(), home + "/Library/Preferences" },
    };
    for (const auto& [path, expected] : folders) {
        EXPECT_EQ(path, expected);
        EXPECT_TRUE(isFolder(path)) << path;
    }
    EXPECT_EQ(Container::searchPathForDirectories(SearchPathDirectory::Documents),
        std::vector<std::string> { home + "/Documents" });
    EXPECT_EQ(Container::searchPathForDirectories(SearchPathDirectory::Caches),
        std::vector<std::string> { home + "/Library/Caches" });
    EXPECT_EQ(Container::searchPathForDirectories(SearchPathDirectory::Library),
        std::vector<std::string> { home + "/Library" });
}

TEST(Container, InitializeReadsHomeAndKeepsEveryArgument)
{
    TempDir dir;
    const std::string home = dir / "h";
    std::vector<std::string> args = { "zvplayer", "--idiom", "phone", "--home=" + home, "--screenshot", "shot.png",
        "--verbose", "--external-screen", "800x600", "--empty=", "--", "--after", "x" };
    // The pointers lead into the strings of args, so args must not grow or change while argv is in
    // use.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // As in main(), the closing null is not counted, which is why the count passed below comes
    // from args and not from argv.
    argv.push_back(nullptr);
    Container::initialize(static_cast<int>(args.size()), argv.data());

    EXPECT_EQ(Container::home(), home);
    EXPECT_TRUE(isFolder(home + "/Library/Preferences"));
    EXPECT_EQ(Container::arguments(), args);

    // An option given as "--empty=" yields an empty string, which differs from nullopt, the answer
    // for an option without a value.
    const std::pair<const char*, std::optional<std::string>> options[] = {
        { "home", home }, { "idiom", "phone" }, { "screenshot", "shot.png" }, { "external-screen", "800x600" },
        { "empty", "" }, { "verbose", std::nullopt }, // followed by another option: it has no value
        { "after", std::nullopt }, // past "--"
        { "missing", std::nullopt }, { "idiom=phone", std::nullopt },
        { "screen", std::nullopt }, // a prefix of a longer option is not that option
    };
    for (const auto& [name, expected] : options)
        EXPECT_EQ(Container::option(name), expected) << name;
}

TEST(Container, HomeGivenAsSeparateArgumentAndRelative)
{
    TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::vector<std::string> args = { "zvplayer", "--home", "rel/home" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // This argv has no closing null, so its size is the argument count.
    Container::initialize(static_cast<int>(argv.size()), argv.data());
    // A relative home is taken from the folder the program started in.
    EXPECT_EQ(Container::home()[0], '/');
    // The ends of the path are checked rather than the whole, since the working directory may be
    // spelled differently from dir when a link is involved.
    EXPECT_EQ(foundation::lastPathComponent(Container::home()), "home");
    EXPECT_TRUE(isFolder(dir / "rel/home/Documents"));
}

} // namespace
