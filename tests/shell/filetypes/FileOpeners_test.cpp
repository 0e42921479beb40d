// The hand-off of a local file to the viewer its extension calls for.

#include "shell/FileOpeners.h"
#include "tests/shell/filetypes/RecordingOpeners.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using filetypestest::OpenerCall;
using filetypestest::RecordingOpeners;

TEST(FileHandOff, EachExtensionReachesItsOpener)
{
    struct Case {
        const char* path;
        std::optional<OpenerCall> expected;
    };
    const Case cases[] = {
        { "/docs/Report.PDF", OpenerCall { "doc", "/docs/Report.PDF" } },
        { "/docs/a.mp3.txt", OpenerCall { "doc", "/docs/a.mp3.txt" } },
        { "/docs/page.HtMl", OpenerCall { "doc", "/docs/page.HtMl" } },
        // Played from the beginning.
        { "/media/clip.TS", OpenerCall { "video", "/media/clip.TS", 0, 0 } },
        { "/media/song.flac", OpenerCall { "video", "/media/song.flac", 0, 0 } },
        { "smb://nas/video/movie.MKV", OpenerCall { "video", "smb://nas/video/movie.MKV", 0, 0 } },
        { "/pics/p.JPEG", OpenerCall { "pic", "/pics/p.JPEG" } },
        { "/pics/p.tif", OpenerCall { "pic", "/pics/p.tif" } },
        // In no list: nothing opens.
        { "/pics/anim.gif", std::nullopt },
        { "/archive/a.zip", std::nullopt },
        { "/media/noextension", std::nullopt },
        { "/media/.mkv", std::nullopt },
        { "", std::nullopt },
    };
    auto openers = std::make_shared<RecordingOpeners>();
    register_file_openers(openers);
    for (const Case& c : cases) {
        openers->calls.clear();
        view_file(c.path);
        if (c.expected) {
            ASSERT_EQ(openers->calls.size(), 1u) << c.path;
            EXPECT_EQ(openers->calls[0], *c.expected);
        } else {
            EXPECT_TRUE(openers->calls.empty()) << c.path << ": " << ::testing::PrintToString(openers->calls);
        }
    }
}

TEST(FileHandOff, WithoutLiveOpenersNothingOpens)
{
    // Never registered.
    EXPECT_EQ(registered_file_openers(), nullptr);
    view_file("/media/clip.mkv");

    auto openers = std::make_shared<RecordingOpeners>();
    register_file_openers(openers);
    EXPECT_EQ(registered_file_openers(), openers);

    // The screen that registered is gone: the registration does not keep it, nor call it.
    std::weak_ptr<RecordingOpeners> gone = openers;
    openers.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(registered_file_openers(), nullptr);
    view_file("/media/clip.mkv");

    // Replaced, then unregistered.
    auto first = std::make_shared<RecordingOpeners>(), second = std::make_shared<RecordingOpeners>();
    register_file_openers(first);
    register_file_openers(second);
    view_file("/media/clip.mkv");
    EXPECT_TRUE(first->calls.empty());
    EXPECT_EQ(second->calls.size(), 1u);
    register_file_openers({});
    view_file("/media/clip.mkv");
    EXPECT_EQ(second->calls.size(), 1u);
}
