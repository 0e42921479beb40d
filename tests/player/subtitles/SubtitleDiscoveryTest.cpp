/*
 * Follows the way from a movie's path to its loaded subtitles. The movie's name is reduced to a
 * key, files in its folder with the same key and a subtitle extension are listed in collation
 * order, and those that parse become the sources, the first of them active. The sources are global
 * state, so the fixture gives each test a folder of its own and frees whatever was loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleTiming.h"
#include "tests/support/TestSupport.h"

namespace {

// One complete SubRip entry, enough for a file to load as a source.
const char kSrt[] = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";

class SubtitleDiscovery : public testing::Test {
protected:
    // Collation in the "C" locale compares bytes, which is what std::sort does on strings, so the
    // tests can work out the expected order themselves.
    void SetUp() override { std::setlocale(LC_COLLATE, "C"); }
    // Sources left behind would be counted in the next test.
    void TearDown() override { sub_free(); }
    testsupport::TempDir dir;
};

// ASCII letters become lower case, and a run of punctuation or spaces becomes one space, or
// nothing at either end: "A..B" gives "a b" and "..." gives an empty key. The Cyrillic capital
// keeps its case.
TEST(SubtitleNameKey, Normalises)
{
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        { "Movie.Name (2010)", "movie name 2010" },
        { "movie name 2010", "movie name 2010" },
        { "movie.name.2010.en", "movie name 2010 en" },
        { "  --The_Film--  ", "the film" },
        { "A..B", "a b" },
        { "...", "" },
        { "", "" },
        // Letters outside ASCII are kept, so such names do not all collapse into one key.
        { "Фильм.2010", "Фильм 2010" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(subtitle_name_key(c.name), c.key) << c.name;
}

// Extensions come without their dot and match as a whole in either case, so "SRT" is accepted and
// "srt2" is not.
TEST(SubtitleNameKey, Extensions)
{
    for (const char* yes :
        { "utf", "utf8", "utf-8", "sub", "srt", "SRT", "smi", "rt", "txt", "ssa", "aqt", "jss", "js", "Ass" })
        EXPECT_TRUE(is_subtitle_extension(yes)) << yes;
    for (const char* no : { "", "mkv", "idx", "srt2", "s" })
        EXPECT_FALSE(is_subtitle_extension(no)) << no;
}

TEST_F(SubtitleDiscovery, FindsMatchingFilesInCollationOrder)
{
    const std::string movie = dir / "Movie.Name (2010).avi";
    testsupport::writeFile(movie, "not a movie");
    const std::vector<std::string> matching
        = { "movie name 2010.srt", "Movie_Name_2010.ASS", "MOVIE NAME 2010.sub", "movie-name-2010.txt" };
    // Each name misses for its own reason: a longer key, a movie's extension, no extension, a last
    // extension of "bak", a shorter key, and a different name.
    const std::vector<std::string> other = { "movie.name.2010.en.srt", "movie name 2010.mkv", "movie name 2010",
        "movie name 2010.srt.bak", "movie name 201.srt", "other.srt" };
    for (const auto& name : matching)
        testsupport::writeFile(dir / name, kSrt);
    for (const auto& name : other)
        testsupport::writeFile(dir / name, kSrt);

    std::vector<std::string> expected;
    for (const auto& name : matching)
        expected.push_back(dir / name);
    // Byte order puts capitals first: "MOVIE", "Movie", then "movie " before "movie-".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(find_subtitle_files("", movie.c_str()), expected);
}

TEST_F(SubtitleDiscovery, NoDirectoryOrNoMatch)
{
    EXPECT_TRUE(find_subtitle_files("", (dir / "missing/movie.avi").c_str()).empty());
    // A web address has no folder to list, and like a missing folder or a null path it gives an
    // empty list.
    EXPECT_TRUE(find_subtitle_files("", "http://host/movie.avi").empty());
    EXPECT_TRUE(find_subtitle_files("", nullptr).empty());
    EXPECT_EQ(read_subtitles_file((dir / "movie.avi").c_str()), "");
    EXPECT_EQ(active_subtitle_source(), nullptr);
}

TEST_F(SubtitleDiscovery, TwoHundredFilesKeepTheFirst128InCollationOrder)
{
    const std::string movie = dir / "film.mp4";
    std::vector<std::string> all;
    // Every one of these keys as "film": the name differs only in punctuation.
    for (int i = 0; i < 200; ++i) {
        // Spells the low eight bits of i, lowest first, with "_" for 1 and "-" for 0, so 5 gives
        // "_-_-----". Eight bits tell 256 names apart, enough for 200.
        std::string punctuation;
        for (int bit = 0; bit < 8; ++bit)
            punctuation += (i >> bit) & 1 ? '_' : '-';
        std::string path = dir / ("film" + punctuation + ".srt");
        testsupport::writeFile(path, kSrt);
        all.push_back(path);
    }
    // The files were not made in sorted order: 1 gives "_-------", which sorts after the
    // "-_------" of 2.
    std::sort(all.begin(), all.end());
    std::vector<std::string> found = find_subtitle_files("", movie.c_str());
    ASSERT_EQ(found.size(), 128u);
    EXPECT_TRUE(std::equal(found.begin(), found.end(), all.begin()));

    EXPECT_EQ(read_subtitles_file(movie.c_str()), all.front());
    EXPECT_EQ(subtitle_sources().size(), 128u);
}

TEST_F(SubtitleDiscovery, ActiveSourceAndFreeing)
{
    const std::string movie = dir / "clip.mkv";
    testsupport::writeFile(dir / "clip.srt", kSrt);
    // Sorts before clip.srt and matches the movie, but holds nothing a reader accepts. It is
    // passed over, and the first file that does load is returned and active.
    testsupport::writeFile(dir / "clip.ass", "no subtitles in here\n");
    EXPECT_EQ(read_subtitles_file(movie.c_str()), dir / "clip.srt");
    ASSERT_NE(active_subtitle_source(), nullptr);
    EXPECT_EQ(subtitle_sources().size(), 1u);
    sub_free();
    EXPECT_EQ(active_subtitle_source(), nullptr);
    EXPECT_TRUE(subtitle_sources().empty());
    // A second playback of the same movie loads again.
    EXPECT_EQ(read_subtitles_file(movie.c_str()), dir / "clip.srt");
}

TEST_F(SubtitleDiscovery, AddingStopsAt128Sources)
{
    testsupport::writeFile(dir / "one.srt", kSrt);
    add_subtitle_file(nullptr);
    add_subtitle_file((dir / "missing.srt").c_str());
    EXPECT_TRUE(subtitle_sources().empty());
    // The same file is added again and again, and every copy counts until the limit; the last two
    // calls change nothing.
    for (int i = 0; i < 130; ++i)
        add_subtitle_file((dir / "one.srt").c_str());
    EXPECT_EQ(subtitle_sources().size(), 128u);
}

} // namespace
