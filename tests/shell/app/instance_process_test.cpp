// The real application as the desktop meets it: one process per container (a later start hands
// its item over and ends), its entry on the desktop with the "zvp" scheme, and a container that
// only its owner can read.

#include "platform/foundation/InstanceChannel.h"
#include "tests/shell/app/RunningApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Starts the real binary as separate processes in temporary folders and judges it by its output,
// exit status and files. Two tests keep a first instance running in the background and pass it a
// link, once through a second start and once through xdg-open, then end it with SIGTERM. The last
// runs the binary to its end on an old and a new container and compares permissions through
// modeOf, which returns the permission bits, or 0 when stat fails, so a missing path cannot match
// an expected mode.
unsigned modeOf(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(AppInstance, ALaterStartHandsItsItemToTheRunningOneAndEnds)
{
    testsupport::TempDir dir;
    const std::string home = dir / "home";
    // Declared after `dir`, so on an early return the process is killed before its folder is
    // removed.
    apptest::RunningApp first(dir / "data", "--home '" + home + "'", dir / "first.log");
    const std::string socket = foundation::InstanceChannel::socketPath(home);
    ASSERT_FALSE(socket.empty());
    // The second start must wait for the socket: without it there is no running instance to find,
    // and it would launch as the first.
    ASSERT_TRUE(first.waitFor([&] { return fs::exists(socket); })) << first.log();

    const std::string url = "zvp://http://127.0.0.1:9/handed-over";
    std::string output;
    // The command returns only when the second process has ended, so status 0 covers both the
    // hand-over and the exit.
    EXPECT_EQ(testsupport::run(testsupport::applicationEnvironment(dir / "data") + testsupport::applicationPath()
                      + " --home '" + home + "' '" + url + "' 2>&1",
                  &output),
        0)
        << output;
    EXPECT_NE(output.find("handed over"), std::string::npos) << output;
    // A launched application logs "LANG =", which the next test waits for; its absence shows that
    // the second process ended before launching.
    EXPECT_EQ(output.find("LANG ="), std::string::npos) << "the second process launched: " << output;
    ASSERT_TRUE(first.waitForLog("handleOpenURL: " + url)) << first.log();

    first.signal(SIGTERM);
    ASSERT_TRUE(first.waitExit()) << first.log();
    EXPECT_EQ(WEXITSTATUS(first.status()), 0) << first.log();
    EXPECT_NE(testsupport::readFile(home + "/Documents/.zvflash/streaming.m3u").find("http://127.0.0.1:9/handed-over"),
        std::string::npos);
    EXPECT_FALSE(fs::exists(socket)) << "the socket goes with its instance";
}

// The desktop's own opener follows the entry the application registered: a zvp:// link starts
// the binary, which hands the link to the running instance.
TEST(AppInstance, RegistersTheSchemeOnTheDesktopAndXdgOpenReachesTheRunningInstance)
{
    testsupport::TempDir dir;
    const std::string data = dir / "data";
    // The default container of this desktop data folder, as the entry's command line uses it.
    apptest::RunningApp first(data, "", dir / "first.log");
    // With no --home, the container is the zvplayer folder inside the desktop's data folder.
    const std::string socket = foundation::InstanceChannel::socketPath(data + "/zvplayer");
    ASSERT_TRUE(first.waitForLog("LANG =")) << first.log();
    ASSERT_TRUE(fs::exists(socket));

    const std::string entry = testsupport::readFile(data + "/applications/zvplayer.desktop");
    // The entry names the binary by its resolved path, hence canonical() here. %u is the desktop
    // entry field for a single URL, and the newline pins the end of the line.
    EXPECT_NE(entry.find("Exec=" + fs::canonical(testsupport::applicationPath()).string() + " %u\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/zvp;"), std::string::npos) << entry;
    EXPECT_NE(entry.find("video/x-matroska;"), std::string::npos) << entry;
    if (testsupport::haveTool("desktop-file-validate")) {
        std::string problems;
        EXPECT_EQ(
            testsupport::run("desktop-file-validate '" + data + "/applications/zvplayer.desktop' 2>&1", &problems), 0)
            << problems;
    }

    // mimeinfo.cache is written by update-desktop-database, and xdg-open needs it to find the
    // handler. The entry itself is already checked by now, and after a skip the destructor of
    // `first` ends the process.
    if (!testsupport::haveTool("xdg-open") || !fs::exists(data + "/applications/mimeinfo.cache"))
        GTEST_SKIP() << "xdg-open or update-desktop-database is not installed";
    // xdg-open serves schemes only with a display; nothing is drawn, the item is handed over.
    const std::string url = "zvp://http://127.0.0.1:9/from-the-desktop";
    std::string output;
    // Without the desktop variables xdg-open takes its generic route, and the data and config
    // folders named here do not exist, so the machine's own associations cannot answer. The entry
    // in `data` is left to serve the link, and the binary it starts inherits the same data folder
    // and so finds the same container.
    EXPECT_EQ(testsupport::run("env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_DIRS='" + (dir / "none")
                      + "' XDG_CONFIG_HOME='" + (dir / "config") + "' WAYLAND_DISPLAY=none "
                      + testsupport::applicationEnvironment(data) + "xdg-open '" + url + "' 2>&1",
                  &output),
        0)
        << output;
    EXPECT_TRUE(first.waitForLog("handleOpenURL: " + url)) << output << first.log();
    first.signal(SIGTERM);
    EXPECT_TRUE(first.waitExit()) << first.log();
}

TEST(AppInstance, TheContainerAndItsSettingsAreTheOwnersAlone)
{
    testsupport::TempDir dir;
    const std::string home = dir / "home";
    // An older container made readable by everyone.
    fs::create_directories(home + "/Library/Preferences");
    fs::create_directories(home + "/Documents/PG");
    testsupport::writeFile(home + "/Library/Preferences/zvplayer.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
    testsupport::writeFile(home + "/Documents/settings.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
    // The empty path is the container itself. Modes are set explicitly after creation because the
    // test's own umask could have narrowed them.
    for (const char* path : { "", "/Library", "/Library/Preferences", "/Documents/PG" })
        fs::permissions(home + path, fs::perms(0755));
    for (const char* path : { "/Library/Preferences/zvplayer.plist", "/Documents/settings.plist" })
        fs::permissions(home + path, fs::perms(0644));
    // Only named, not created, so the application has to build this one itself.
    const std::string fresh = dir / "fresh";

    for (const std::string& container : { home, fresh }) {
        std::string output;
        // With umask 022 an ordinary folder gets 0777 less 022 = 0755 and a file 0666 less 022 =
        // 0644, so the modes expected below cannot come from the umask. --screenshot lets the
        // process end by itself.
        ASSERT_EQ(testsupport::run("umask 022; " + testsupport::applicationEnvironment(dir / "data")
                          + testsupport::applicationPath() + " --home '" + container + "' --screenshot '"
                          + (dir / "shot.png") + "' 2>&1",
                      &output),
            0)
            << output;
        struct Expected {
            const char* path;
            unsigned mode;
        };
        // For `home` these modes show that existing permissions were tightened, for `fresh` that
        // new items are created narrow.
        for (const Expected& e : { Expected { "", 0700 }, Expected { "/Library", 0700 },
                 Expected { "/Library/Preferences", 0700 }, Expected { "/Documents/PG", 0700 },
                 Expected { "/Documents/.zvflash", 0700 }, Expected { "/Documents/.zvflash/streaming.m3u", 0600 },
                 Expected { "/Library/Preferences/zvplayer.plist", 0600 } })
            EXPECT_EQ(modeOf(container + e.path), e.mode) << container << e.path;
    }
    // Checked outside the loop because the test put this file only into the older container.
    EXPECT_EQ(modeOf(home + "/Documents/settings.plist"), 0600u);
}
