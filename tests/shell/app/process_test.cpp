// The real application as a process: first and second start, the screenshot, SIGTERM, and
// a container whose paths do not fit the path table.

#include "tests/peers/smb/SmbDaemon.h"
#include "tests/shell/app/RunningApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string app()
{
    return testsupport::applicationPath();
}

// Headless, with the desktop registration kept inside the test's folder.
std::string env(const testsupport::TempDir& dir)
{
    return testsupport::applicationEnvironment(dir / "data");
}

// Every path under `root` with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> tree(const std::string& root)
{
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> entries;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        uintmax_t size = e.is_regular_file() ? e.file_size() : 0;
        entries[e.path().string()] = { size, e.last_write_time() };
    }
    return entries;
}

std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return { 0, 0 };
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16
            | uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    return { be32(16), be32(20) };
}

} // namespace

TEST(AppProcess, FirstStartBuildsTheContainerAndASecondStartChangesNothing)
{
    testsupport::TempDir dir;
    std::string home = dir / "home", shot = dir / "shot.png";
    std::string command = env(dir) + app() + " --home " + home + " --screenshot " + shot + " 2>&1";
    std::string output;
    ASSERT_EQ(testsupport::run(command, &output), 0) << output;
    for (const char* folder :
        { "Documents/Media", "Documents/.zvflash", "Documents/Downloads", "Documents/PG", "Library/Caches/Media" })
        EXPECT_TRUE(fs::is_directory(home + "/" + folder)) << folder;
    for (const char* file : { "playlist.m3u", "streaming.m3u", "bookmark.m3u" })
        EXPECT_TRUE(fs::is_regular_file(home + "/Documents/.zvflash/" + file)) << file;
    EXPECT_NE(output.find("LANG = en"), std::string::npos) << output;
    EXPECT_EQ(pngSize(testsupport::readFile(shot)), std::make_pair(1024u, 768u));

    auto before = tree(home);
    fs::remove(shot);
    ASSERT_EQ(testsupport::run(command, &output), 0) << output;
    EXPECT_EQ(tree(home), before);
}

// The share client and the PDF library, with the libraries they bring, are opened when a share or
// a document is first reached, not at every start.
TEST(AppProcess, StartsWithoutTheLibrariesOfSharesAndDocuments)
{
    testsupport::TempDir dir;
    apptest::RunningApp running(dir / "data", "--home '" + (dir / "home") + "'", dir / "log");
    ASSERT_TRUE(running.waitForLog("LANG =")) << running.log();
    const std::string maps = testsupport::readFile("/proc/" + std::to_string(running.pid()) + "/maps");
    ASSERT_NE(maps.find("libavcodec"), std::string::npos) << "the maps of the running application";
    for (const char* library : { "libsmbclient", "libpoppler" })
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    running.signal(SIGTERM);
    EXPECT_TRUE(running.waitExit()) << running.log();
}

TEST(AppProcess, PhoneIdiomOpensAPortraitWindow)
{
    testsupport::TempDir dir;
    std::string shot = dir / "shot.png";
    std::string output;
    ASSERT_EQ(
        testsupport::run(
            env(dir) + app() + " --home " + (dir / "home") + " --idiom phone --screenshot " + shot + " 2>&1", &output),
        0)
        << output;
    EXPECT_EQ(pngSize(testsupport::readFile(shot)), std::make_pair(320u, 480u));
}

// SIGTERM resigns and terminates, also while an item opens or plays: the playback stops while its
// screens live, and the process ends with status 0 (it used to abort, or to hang on an MMS
// server that never answers).
TEST(AppProcess, QuittingWhileAnItemOpensOrPlaysEndsCleanly)
{
    std::string clip = testsupport::generatedMedia("app-quit-clip.mkv",
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=30 -f lavfi -i sine=duration=30 -c:v libx264 -c:a aac");
    testsupport::SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    const std::string port = std::to_string(silent.port());
    struct Case {
        const char* what;
        std::string item; // a Documents path (copied in) or a URL
        bool network;
        const char* ready; // what the log says once the item is under way
    };
    const Case cases[] = {
        { "nothing playing", "", false, "LANG =" },
        { "http stream opening", "zvp://http://127.0.0.1:" + port + "/x.ts", true, "handleOpenURL" },
        { "mms stream opening", "zvp://mms://127.0.0.1:" + port + "/x", true, "handleOpenURL" },
        { "local movie playing", "Documents/Media/clip.mkv", false, "Input #0" },
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::string home = dir / "home";
        std::string item = c.item;
        if (!c.network && !item.empty()) {
            fs::create_directories(home + "/Documents/Media");
            fs::copy_file(clip, home + "/" + c.item);
            item = home + "/" + c.item;
        }
        int acceptedBefore = silent.accepted();
        std::string arguments = "--home '" + home + "'" + (item.empty() ? "" : " '" + item + "'");
        apptest::RunningApp running(dir / "data", arguments, dir / "log");
        ASSERT_TRUE(running.waitForLog(c.ready)) << c.what << ": " << running.log();
        if (c.network)
            ASSERT_TRUE(running.waitFor([&] { return silent.accepted() > acceptedBefore; })) << c.what;
        running.signal(SIGTERM);
        ASSERT_TRUE(running.waitExit()) << c.what << ": still running after SIGTERM\n" << running.log();
        ASSERT_TRUE(WIFEXITED(running.status())) << c.what << ": " << running.log();
        EXPECT_EQ(WEXITSTATUS(running.status()), 0) << c.what << ": " << running.log();
        std::string log = running.log();
        EXPECT_NE(log.find("received SIGTERM"), std::string::npos) << c.what;
        EXPECT_EQ(log.find("terminate called"), std::string::npos) << c.what << ": " << log;
    }
}

TEST(AppProcess, AContainerWhosePathsDoNotFitStopsStartUpWithAMessage)
{
    testsupport::TempDir dir;
    std::string home = dir.path() + "/" + std::string(120, 'h');
    std::string output;
    EXPECT_NE(
        testsupport::run(env(dir) + app() + " --home " + home + " --screenshot " + (dir / "s.png") + " 2>&1", &output),
        0);
    EXPECT_NE(output.find("documents_dir"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(home + "/Documents/Media"));
}

// A file the user hands over on the command line (or through the desktop's "Open with", which
// starts the same command) plays where it is, outside Documents, and is neither copied, moved nor
// changed.
TEST(AppProcess, AFileOutsideDocumentsPlaysWhereItIsAndStaysAsItWas)
{
    std::string clip = testsupport::generatedMedia("app-outside-clip.mkv",
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2 -c:v libx264 -c:a aac");
    ASSERT_FALSE(clip.empty());
    testsupport::TempDir dir;
    const std::string videos = dir / "Videos", item = videos + "/My Holiday.mkv", home = dir / "home";
    fs::create_directories(videos);
    fs::copy_file(clip, item);
    const auto before = tree(videos);

    apptest::RunningApp running(dir / "data", "--home '" + home + "' '" + item + "'", dir / "log");
    ASSERT_TRUE(running.waitForLog("Input #0")) << running.log();
    EXPECT_NE(running.log().find("from '" + item + "'"), std::string::npos) << running.log();
    running.signal(SIGTERM);
    ASSERT_TRUE(running.waitExit()) << running.log();

    EXPECT_EQ(tree(videos), before);
    EXPECT_EQ(testsupport::readFile(home + "/Documents/.zvflash/playlist.m3u"), "#Untitled\r\n" + item + "\r\n");
    for (auto& entry : fs::recursive_directory_iterator(home))
        EXPECT_NE(entry.path().filename(), "My Holiday.mkv") << entry.path();
}

// An smb:// URL on the command line opens from its share (here as guest: no server is saved).
TEST(AppProcess, AnSmbURLOnTheCommandLineOpensFromItsShare)
{
    std::string clip = testsupport::generatedMedia("app-outside-clip.mkv",
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2 -c:v libx264 -c:a aac");
    ASSERT_FALSE(clip.empty());
    // The daemon keeps the client's configuration in its folder through HOME, which the
    // application inherits; the other tests get theirs back.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    struct RestoreHome {
        std::string value;
        ~RestoreHome() { setenv("HOME", value.c_str(), 1); }
    } restore { home };
    smbpeer::SmbDaemon daemon;
    switch (daemon.start()) {
    case smbpeer::SmbDaemon::State::cannotRunHere:
        GTEST_SKIP() << daemon.reason();
    case smbpeer::SmbDaemon::State::failed:
        FAIL() << "smbd could not start: " << daemon.reason();
    case smbpeer::SmbDaemon::State::running:
        break;
    }
    fs::copy_file(clip, daemon.folder() + "/public/clip.mkv");
    testsupport::TempDir dir;
    const std::string url = "smb://" + daemon.host() + "/public/clip.mkv";
    apptest::RunningApp running(dir / "data", "--home '" + (dir / "home") + "' '" + url + "'", dir / "log");
    ASSERT_TRUE(running.waitForLog("Input #0")) << running.log();
    EXPECT_EQ(running.log().find("no SMB client context"), std::string::npos) << running.log();
    running.signal(SIGTERM);
    ASSERT_TRUE(running.waitExit()) << running.log();
}
