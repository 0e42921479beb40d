// Files and URLs named on the command line, spelled as the outside URLs the URL entry takes.

#include "shell/OpenArguments.h"
#include "shell/PathTable.h"
#include "shell/URLSchemeOpener.h"
#include "tests/shell/ShellTestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> converted(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return arguments_with_open_urls(static_cast<int>(arguments.size()), argv.data());
}

} // namespace

TEST(OpenArguments, ItemsBecomeOutsideURLsAndOptionsStay)
{
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        { { "zvplayer" }, { "zvplayer" } },
        { { "zvplayer", "--home", "/h", "--screenshot=/s.png", "/abs/a b.mkv" },
            { "zvplayer", "--home", "/h", "--screenshot=/s.png", "file:///abs/a%20b.mkv" } },
        { { "zvplayer", "/a/./b/../\xc3\xa9%#?.mkv" }, { "zvplayer", "file:///a/%C3%A9%25%23%3F.mkv" } },
        // An option's value is never an item, even when it looks like one.
        { { "zvplayer", "--home", "zvp-home", "clip.mkv" },
            { "zvplayer", "--home", "zvp-home", "file://" + cwd + "/clip.mkv" } },
        { { "zvplayer", "zvp://http://127.0.0.1/x", "file:///tmp/a.mkv" },
            { "zvplayer", "zvp://http://127.0.0.1/x", "file:///tmp/a.mkv" } },
        { { "zvplayer", "ZVP:///x", "File://localhost/y" }, { "zvplayer", "zvp:///x", "file://localhost/y" } },
        { { "zvplayer", "http://127.0.0.1/x" }, { "zvplayer", "zvp://http://127.0.0.1/x" } },
        // After "--" everything is an item.
        { { "zvplayer", "--", "--odd name.mkv" }, { "zvplayer", "--", "file://" + cwd + "/--odd%20name.mkv" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.arguments), c.expected) << ::testing::PrintToString(c.arguments);
}

TEST(OpenArguments, AFileURLLeadsTheURLEntryBackToTheSamePath)
{
    shelltest::ShellTestHome home;
    home.start();
    for (std::string name : { "plain.mkv", "a b.mkv", "100%.mp4", "what?#.avi", "\xc3\xa9t\xc3\xa9+1.flac" }) {
        const std::string path = std::string(media_dir) + "/" + name;
        const std::string url = file_url_for_path(path);
        OpenRefusal refusal;
        auto item = item_for_outside_url(url, &refusal);
        ASSERT_TRUE(item) << url << ": " << refusal.reason;
        EXPECT_EQ(item->kind, OpenedItem::Kind::LocalFile);
        EXPECT_EQ(item->location, path);
    }
}
