// The real application as a process: first and second start, the screenshot, SIGTERM, and
// a container whose paths do not fit the path table.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string app()
{
    return testsupport::buildDir() + "/zvplayer";
}

// The GL driver's and fontconfig's own allocations at exit are not the application's leaks.
std::string env()
{
    return "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DISABLE=true LANGUAGE=en ";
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
    std::string command = env() + app() + " --home " + home + " --screenshot " + shot + " 2>&1";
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

TEST(AppProcess, PhoneIdiomOpensAPortraitWindow)
{
    testsupport::TempDir dir;
    std::string shot = dir / "shot.png";
    std::string output;
    ASSERT_EQ(
        testsupport::run(
            env() + app() + " --home " + (dir / "home") + " --idiom phone --screenshot " + shot + " 2>&1", &output),
        0)
        << output;
    EXPECT_EQ(pngSize(testsupport::readFile(shot)), std::make_pair(320u, 480u));
}

TEST(AppProcess, SigtermResignsAndEndsCleanly)
{
    testsupport::TempDir dir;
    std::string log = dir / "log";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string command = env() + "exec " + app() + " --home " + (dir / "home") + " >" + log + " 2>&1";
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    // Wait until launch has written its first log line, then ask it to end.
    for (int i = 0; i < 200 && testsupport::readFile(log).find("LANG =") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the application did not end after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << testsupport::readFile(log);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(testsupport::readFile(log).find("received SIGTERM"), std::string::npos);
}

TEST(AppProcess, AContainerWhosePathsDoNotFitStopsStartUpWithAMessage)
{
    testsupport::TempDir dir;
    std::string home = dir.path() + "/" + std::string(120, 'h');
    std::string output;
    EXPECT_NE(
        testsupport::run(env() + app() + " --home " + home + " --screenshot " + (dir / "s.png") + " 2>&1", &output), 0);
    EXPECT_NE(output.find("documents_dir"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(home + "/Documents/Media"));
}
