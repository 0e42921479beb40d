// The music library read from a folder of tagged files.

#include "platform/media/MediaQuery.h"
#include "tests/player/music/MusicFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string fileName(const media::MediaItemPtr& item)
{
    return std::filesystem::path(item->path).filename().string();
}

// Keeps the order of the items, so a test that compares the result checks how the library sorts as
// well as what it finds.
std::vector<std::string> fileNames(const std::vector<media::MediaItemPtr>& items)
{
    std::vector<std::string> names;
    for (auto& item : items)
        names.push_back(fileName(item));
    return names;
}

// Each test gets a fresh folder of its own. Most query the library without naming that folder, so
// they rely on fillMusicFolder to have pointed the library at it.
class MusicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        musicfixtures::fillMusicFolder(folder.path());
        // A fatal assertion inside a helper returns only from the helper, so SetUp has to ask
        // whether one failed. Skipping here keeps the test body from running against a half-filled
        // folder.
        if (HasFailure())
            GTEST_SKIP() << "the music files could not be made";
    }
    testsupport::TempDir folder;
};

TEST_F(MusicLibraryTest, SongsCarryTheirTagsAndTypes)
{
    struct Expected {
        const char* file;
        std::optional<std::string> title, artist, album;
        int track;
        unsigned type;
        double duration;
    };
    // Rows stand in the order the query must return, since they are matched by index. An absent
    // tag must read as nullopt, which differs from an empty string, and an absent track number as
    // 0.
    const Expected expected[] = {
        { "01-alpha.mp3", "Alpha", "Ann", "First", 2, media::MediaTypeMusic, 3 },
        { "02-beta.ogg", "Beta", "Bob", "First", 1, media::MediaTypeMusic, 2 },
        { "03-gamma.flac", "Gamma", "Ann", "Second", 0, media::MediaTypeMusic, 2 },
        { "04-untagged.m4a", std::nullopt, std::nullopt, std::nullopt, 0, media::MediaTypeMusic, 2 },
        { "05-clip.mp4", "Clip", std::nullopt, std::nullopt, 0, media::MediaTypeMovie, 1 },
    };
    const auto items = media::MediaQuery::songsQuery().items();
    // Stops the test on a wrong count: the loop indexes both lists together, and items[4] is read
    // after it.
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(fileName(items[i]), expected[i].file);
        EXPECT_EQ(items[i]->title, expected[i].title);
        EXPECT_EQ(items[i]->artist, expected[i].artist);
        EXPECT_EQ(items[i]->albumTitle, expected[i].album);
        EXPECT_EQ(items[i]->albumTrackNumber, expected[i].track);
        EXPECT_EQ(items[i]->mediaType, expected[i].type);
        EXPECT_NEAR(items[i]->playbackDuration, expected[i].duration, 0.15);
    }
    // Only the movie is above the audio types.
    EXPECT_GT(items[4]->mediaType, static_cast<unsigned>(media::MediaTypeAnyAudio));
}

TEST_F(MusicLibraryTest, SkipsWhatIsNotMediaAndNeverFollowsLinksOut)
{
    testsupport::TempDir outside;
    musicfixtures::fillMusicFolder(outside.path(), false);
    // Set again after the second fill, so that the outside folder can be reached only through the
    // links made below.
    media::setMusicFolder(folder.path());
    namespace fs = std::filesystem;
    testsupport::writeFile(folder.path() + "/notes.txt", "not a song");
    // Has a music extension but no decodable content, so a scan that went by extension alone would
    // list it.
    testsupport::writeFile(folder.path() + "/broken.mp3", std::string(4096, 'x'));
    // A copy of a good song: only the leading dot can keep it out of the list.
    fs::copy_file(folder.path() + "/02-beta.ogg", folder.path() + "/.hidden.ogg");
    // Both links lead to playable songs, so following either the file link or the folder link
    // would add entries to the list below.
    fs::create_symlink(outside.path() + "/01-alpha.mp3", folder.path() + "/linked.mp3");
    fs::create_symlink(outside.path(), folder.path() + "/linked-folder");
    // Two levels down, so the scan has to descend through a folder that holds no music itself.
    fs::create_directories(folder.path() + "/sub/deeper");
    fs::copy_file(outside.path() + "/03-gamma.flac", folder.path() + "/sub/deeper/06-nested.flac");

    const auto names = fileNames(media::MediaQuery::songsQuery().items());
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "01-alpha.mp3", "02-beta.ogg", "03-gamma.flac", "04-untagged.m4a", "05-clip.mp4", "06-nested.flac" }));
}

TEST_F(MusicLibraryTest, GroupsByAlbumAndByArtist)
{
    struct Case {
        media::MediaQuery query;
        // The order of the groups and the order within each group both count. In album First, beta
        // (track 1) comes before alpha (track 2); under Ann, alpha comes before gamma although
        // their track numbers are 2 and 0.
        std::vector<std::vector<std::string>> groups;
    };
    const Case cases[] = {
        // Untagged items gather under the empty name, first; an album runs by track number.
        { media::MediaQuery::albumsQuery(),
            { { "04-untagged.m4a", "05-clip.mp4" }, { "02-beta.ogg", "01-alpha.mp3" }, { "03-gamma.flac" } } },
        { media::MediaQuery::artistsQuery(),
            { { "04-untagged.m4a", "05-clip.mp4" }, { "01-alpha.mp3", "03-gamma.flac" }, { "02-beta.ogg" } } },
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> groups;
        for (const auto& collection : c.query.collections())
            groups.push_back(fileNames(collection.items()));
        EXPECT_EQ(groups, c.groups);
    }
}

TEST(MusicLibrary, AMissingOrEmptyFolderHasNoSongs)
{
    testsupport::TempDir empty;
    for (const std::string& folder : { empty.path(), empty.path() + "/missing" }) {
        media::setMusicFolder(folder);
        EXPECT_TRUE(media::MediaQuery::songsQuery().items().empty()) << folder;
        EXPECT_TRUE(media::MediaQuery::albumsQuery().collections().empty()) << folder;
    }
}

// Checks three sources from weakest to strongest: Music under HOME, then XDG_MUSIC_DIR, then a
// folder set by call. Each step leaves the weaker source in place, so it proves the override and
// not just the value.
TEST(MusicLibrary, TheFolderDefaultsToTheUsersMusicFolder)
{
    testsupport::TempDir home;
    media::setMusicFolder("");
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    EXPECT_EQ(media::musicFolder(), home.path() + "/Music");
    // Changed after musicFolder has already answered once, so the answer must not be kept from the
    // first call.
    setenv("XDG_MUSIC_DIR", "/srv/music", 1);
    EXPECT_EQ(media::musicFolder(), "/srv/music");
    media::setMusicFolder("/data/songs");
    EXPECT_EQ(media::musicFolder(), "/data/songs");
}

} // namespace
