// The real application started with items on its command line: what it records and logs.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(OpenAtStartProcess, ItemsOnTheCommandLineAreCheckedRecordedAndLoggedSafely)
{
    testsupport::TempDir dir;
    const std::string home = dir / "home", shot = dir / "shot.png";
    const std::string clip = home + "/Documents/Media/My Clip.mkv";
    fs::create_directories(home + "/Documents/Media");
    testsupport::writeFile(clip, "not really a movie");

    const std::string command = testsupport::applicationEnvironment(dir / "data") + testsupport::applicationPath()
        + " --home " + home + " --screenshot " + shot + " 'zvp://http://127.0.0.1:9/live' '" + clip
        + "' 'zvp:///etc/passwd'"
          " 'zvp://http://user:secret@127.0.0.1:9/x?token=t' 2>&1";
    std::string output;
    ASSERT_EQ(testsupport::run(command, &output), 0) << output;
    EXPECT_TRUE(fs::exists(shot)) << output;

    const std::string streaming = testsupport::readFile(home + "/Documents/.zvflash/streaming.m3u");
    const std::string playlist = testsupport::readFile(home + "/Documents/.zvflash/playlist.m3u");
    EXPECT_NE(streaming.find("#Untitled\r\nhttp://127.0.0.1:9/live\r\n"), std::string::npos) << streaming;
    EXPECT_NE(streaming.find("#Untitled\r\nhttp://user:secret@127.0.0.1:9/x?token=t\r\n"), std::string::npos)
        << streaming;
    // The plain path arrived as a file URL and was recorded decoded.
    EXPECT_EQ(playlist, "#Untitled\r\n" + clip + "\r\n");

    EXPECT_NE(output.find("handleOpenURL: file://" + home + "/Documents/Media/My%20Clip.mkv"), std::string::npos)
        << output;
    EXPECT_NE(output.find("handleOpenURL: refused: a path outside Documents"), std::string::npos) << output;
    EXPECT_NE(output.find("handleOpenURL: zvp://http://127.0.0.1:9/x"), std::string::npos) << output;
    EXPECT_EQ(output.find("secret"), std::string::npos) << output;
    EXPECT_EQ(output.find("token"), std::string::npos) << output;
}
