/*
 * Drives the playlist, streaming and bookmark lists through their public functions, then compares
 * the linked list in memory and the bytes of its file with the entries expected. The lists and
 * their file paths are globals, so a test home must fill the path table before a test uses them.
 * The shared fixture then prepares the hidden folder and loads the lists, while tests about the
 * state before a first load take those steps themselves. Small helpers turn a list, or a set of
 * entries, into values that compare directly.
 */
#include "shell/PathTable.h"
#include "shell/SavedList.h"
#include "tests/shell/ShellTestHome.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

using shelltest::ShellTestHome;
namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>; // title, path

// The case tables are built before any test home exists, so a case names its list by this value
// and the helpers look up the list, path or add function while the test runs.
enum class Kind { Playlist, Streaming, Bookmark };

// Returns the global itself, so a walk after a reload sees the new entries. Bookmark leaves the
// switch and shares the last return, which gives every path through the function a value.
SavedList& listOf(Kind kind)
{
    switch (kind) {
    case Kind::Playlist:
        return playlist_list;
    case Kind::Streaming:
        return streaming_list;
    case Kind::Bookmark:
        break;
    }
    return bookmark_list;
}

// Usable only once start() has filled the path table, as the path is taken from it at the call.
const char* fileOf(Kind kind)
{
    switch (kind) {
    case Kind::Playlist:
        return playlist_file_path;
    case Kind::Streaming:
        return streaming_file_path;
    case Kind::Bookmark:
        break;
    }
    return bookmark_file_path;
}

// Title and path are passed on untouched, null included, so a refusal or a repaired title seen by
// a test is the list's own doing.
int addTo(Kind kind, const char* title, const char* path)
{
    switch (kind) {
    case Kind::Playlist:
        return add_playlist_item(title, path);
    case Kind::Streaming:
        return add_streaming_url(title, path);
    case Kind::Bookmark:
        break;
    }
    return add_bookmark_url(title, path);
}

// The entries in order; also checks that the backward links mirror the forward ones.
Entries entriesOf(Kind kind)
{
    Entries result;
    // Null stands for the predecessor of the first entry, whose prev must be null.
    const SavedListItem* last = nullptr;
    for (const SavedListItem* item = listOf(kind).first; item; item = item->next) {
        EXPECT_EQ(item->prev, last) << "broken backward link at " << item->path;
        // Both arrays are read as C strings below, so a zero in the last byte is what bounds that
        // read when the text fills the field.
        EXPECT_EQ(item->title[SAVED_TITLE_SIZE - 1], '\0');
        EXPECT_EQ(item->path[SAVED_PATH_SIZE - 1], '\0');
        result.emplace_back(item->title, item->path);
        last = item;
    }
    return result;
}

// Builds the exact form the writer must give: { "T", "/a" } becomes "#T\r\n/a\r\n". No entries
// give an empty string. An empty title still gives its "#" line, which keeps it apart from an
// entry that has no title line and is read as "Untitled".
std::string fileBytes(const Entries& entries)
{
    std::string bytes;
    for (const auto& [title, path] : entries)
        bytes += "#" + title + "\r\n" + path + "\r\n";
    return bytes;
}

class SavedListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path table comes first because the two later calls work on its paths. The load ends
        // the state before a first load, in which a save leaves the files alone; after it, tests
        // expect an add or a removal to reach the file without a save call.
        home_.start();
        prepare_hidden_folder();
        load_saved_lists();
    }

    // Constructed before SetUp runs, so the container already points at the temporary home when
    // start() fills the path table.
    ShellTestHome home_;
};

// The name becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits and underscores.
struct ReaderCase {
    const char* name;
    Kind kind;
    std::string file;
    Entries expected;
    // GoogleTest finds this overload by argument-dependent look-up and prints the case name
    // instead of a dump of the struct's bytes.
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

class SavedListReader : public SavedListTest, public ::testing::WithParamInterface<ReaderCase> { };

TEST_P(SavedListReader, ReadsTheEntriesOfItsFile)
{
    const ReaderCase& c = GetParam();
    // SetUp has already loaded the empty list, so the entries compared below can only come from
    // these bytes.
    testsupport::writeFile(fileOf(c.kind), c.file);
    load_saved_lists();
    EXPECT_EQ(entriesOf(c.kind), c.expected);
    // A second load replaces the lists rather than adding to them.
    load_saved_lists();
    EXPECT_EQ(entriesOf(c.kind), c.expected);
}

// 12 + 300 + 9 = 321 bytes, well over the 255 that a line may have in the cases below.
const std::string kLongURL = "http://host/" + std::string(300, 'a') + "/tail.mp4"; // its tail has a "/"

INSTANTIATE_TEST_SUITE_P(Files, SavedListReader,
    ::testing::Values(
        ReaderCase { "bookmark_second_url_untitled", Kind::Bookmark, "#News\r\nhttp://a/1\r\nhttp://b/2\r\n",
            { { "News", "http://a/1" }, { "Untitled", "http://b/2" } } },
        ReaderCase { "bookmark_ignores_paths_and_plain_text", Kind::Bookmark,
            "/var/media/a.mp4\r\nplain words\r\n#T\r\nftp://h/x\r\n", { { "T", "ftp://h/x" } } },
        ReaderCase {
            "streaming_takes_any_line_with_a_slash", Kind::Streaming, "#S\r\nhost/live\r\n", { { "S", "host/live" } } },
        // An ignored line does not use up the pending title.
        ReaderCase { "playlist_ignores_urls", Kind::Playlist, "#Film\r\nhttp://x/y\r\n/media/film.mkv\r\n",
            { { "Film", "/media/film.mkv" } } },
        ReaderCase { "duplicate_keeps_pending_title", Kind::Bookmark,
            "#A\r\nhttp://x/1\r\n#B\r\nhttp://x/1\r\nhttp://x/2\r\n",
            { { "A", "http://x/1" }, { "B", "http://x/2" } } },
        ReaderCase {
            "trimmed_and_lf_only", Kind::Bookmark, "  #Spaced  \n\t http://x/y \t\n", { { "Spaced", "http://x/y" } } },
        ReaderCase { "no_final_newline", Kind::Playlist, "#Last\r\n/a/b", { { "Last", "/a/b" } } },
        ReaderCase { "empty_title", Kind::Bookmark, "#\r\nhttp://x/y\r\n", { { "", "http://x/y" } } },
        // No piece of an overlong line may become an entry or a title.
        ReaderCase { "overlong_url_line_dropped_whole", Kind::Bookmark, "#T\r\n" + kLongURL + "\r\nhttp://ok/1\r\n",
            { { "T", "http://ok/1" } } },
        ReaderCase { "overlong_title_line_dropped_whole", Kind::Bookmark,
            "#" + std::string(300, 't') + "/x\r\nhttp://ok/1\r\n", { { "Untitled", "http://ok/1" } } },
        ReaderCase { "line_of_255_bytes_kept", Kind::Playlist, "#T\r\n/" + std::string(254, 'p') + "\r\n",
            { { "T", "/" + std::string(254, 'p') } } },
        ReaderCase { "long_title_cut_at_character", Kind::Bookmark,
            "#" + std::string(118, 'a') + "\xC3\xA9z\r\nhttp://x/y\r\n", { { std::string(118, 'a'), "http://x/y" } } },
        ReaderCase { "control_characters_in_title", Kind::Bookmark,
            "#a\x01"
            "b\x7F"
            "c\r\nhttp://x/y\r\n",
            { { "a b c", "http://x/y" } } },
        ReaderCase { "control_character_in_url_refused", Kind::Bookmark, "#T\r\nhttp://x/\x01y\r\nhttp://x/z\r\n",
            { { "T", "http://x/z" } } },
        ReaderCase { "empty_file", Kind::Bookmark, "", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedListTest, MissingFileGivesAnEmptyList)
{
    ASSERT_EQ(add_bookmark_url("T", "http://x/y"), 1);
    fs::remove(bookmark_file_path);
    // The entry is still in memory here. The reload must drop it, since an entry added after a
    // load lives on only through its file.
    load_saved_lists();
    EXPECT_TRUE(entriesOf(Kind::Bookmark).empty());
    EXPECT_EQ(bookmark_count(), 0);
}

TEST_F(SavedListTest, RoundTripsEveryListThroughItsFile)
{
    const Entries playlist = { { "Film", "/var/media/film one.mkv" }, { "R\xC3\xA9sum\xC3\xA9", "/a/b.mp3" } };
    // The empty title must come back empty, not as "Untitled".
    const Entries streaming = { { "Radio", "http://127.0.0.1:8000/live" }, { "", "rtsp://cam/1" } };
    // Only the first "#" of a line marks a title, so the one inside "News #1" has to survive.
    const Entries bookmarks = { { "News #1", "https://example.test/a?b=c" }, { "Untitled", "mms://x/y" } };
    for (const auto& [title, path] : playlist)
        EXPECT_EQ(add_playlist_item(title.c_str(), path.c_str()), 1);
    for (const auto& [title, path] : streaming)
        EXPECT_EQ(add_streaming_url(title.c_str(), path.c_str()), 1);
    for (const auto& [title, path] : bookmarks)
        EXPECT_EQ(add_bookmark_url(title.c_str(), path.c_str()), 1);

    save_saved_lists();
    EXPECT_EQ(testsupport::readFile(bookmark_file_path), fileBytes(bookmarks));
    EXPECT_EQ(testsupport::readFile(playlist_file_path), fileBytes(playlist));

    // The load replaces what is in memory, so the comparisons below test what the files gave back.
    load_saved_lists();
    EXPECT_EQ(entriesOf(Kind::Playlist), playlist);
    EXPECT_EQ(entriesOf(Kind::Streaming), streaming);
    EXPECT_EQ(entriesOf(Kind::Bookmark), bookmarks);
}

TEST_F(SavedListTest, EmptyListsGiveEmptyFiles)
{
    // The line has no slash and yields no entry, so the list loads empty. The save must then still
    // rewrite the file, or the old text would stay.
    testsupport::writeFile(playlist_file_path, "stale\r\n");
    load_saved_lists();
    save_saved_lists();
    for (Kind kind : { Kind::Playlist, Kind::Streaming, Kind::Bookmark })
        EXPECT_EQ(testsupport::readFile(fileOf(kind)), "");
}

struct AddCase {
    const char* name;
    Kind kind;
    std::optional<std::string> title; // none for a null title
    std::optional<std::string> path; // none for a null path
    bool added;
    // Counts only when added is true; refused cases leave it empty. There is no stored path to
    // match, because a path is kept unchanged or refused, never cut.
    std::string storedTitle;
    friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }
};

class SavedListAdd : public SavedListTest, public ::testing::WithParamInterface<AddCase> { };

TEST_P(SavedListAdd, AcceptsOnlyWhatItsFileCanHoldAndReadBack)
{
    const AddCase& c = GetParam();
    // Keeps a null pointer distinct from an empty string: a null title is accepted and stored as
    // "", while a null path is refused.
    const int result = addTo(c.kind, c.title ? c.title->c_str() : nullptr, c.path ? c.path->c_str() : nullptr);
    EXPECT_EQ(result != 0, c.added);
    // The path is dereferenced only for an accepted case, so a case with added set to true must
    // have one.
    const Entries expected = c.added ? Entries { { c.storedTitle, *c.path } } : Entries {};
    EXPECT_EQ(entriesOf(c.kind), expected);
    // What the file holds reads back as exactly the same list: nothing cut, nothing injected.
    EXPECT_EQ(testsupport::readFile(fileOf(c.kind)), fileBytes(expected));
    // Forces the comparison below to use entries parsed from the file instead of those the add
    // left in memory.
    load_saved_lists();
    EXPECT_EQ(entriesOf(c.kind), expected);
}

// 1 + 254 = 255 bytes, the longest path accepted; the cases append "x" to reach 256, which is
// refused.
const std::string kPath255 = "/" + std::string(254, 'p');
// The prefix has 9 bytes and 9 + 246 = 255, the same limit as for a path.
const std::string kURL255 = "http://h/" + std::string(246, 'u');

// A bad path is refused, while a bad title is repaired. Each control character in a title turns
// into one blank, so "\r\n" leaves two. The title is then cut to 119 bytes without splitting a
// character: 117 letters and a three-byte character make 120, so 117 remain. Blanks at the end go
// after the cut as well: 118 letters and " x" are cut to 119, which ends in a blank, and 118 are
// stored. Adding a stream needs "://", although the reader takes any line with a slash.
INSTANTIATE_TEST_SUITE_P(Entries, SavedListAdd,
    ::testing::Values(AddCase { "bookmark", Kind::Bookmark, "Home", "http://a/b", true, "Home" },
        AddCase { "bookmark_without_scheme", Kind::Bookmark, "Home", "www.a.test/b", false, "" },
        AddCase { "streaming_without_scheme", Kind::Streaming, "Cam", "rtsp:/cam", false, "" },
        AddCase { "playlist_any_path", Kind::Playlist, "Film", "/x/film.mkv", true, "Film" },
        AddCase { "playlist_path_255", Kind::Playlist, "T", kPath255, true, "T" },
        AddCase { "playlist_path_256", Kind::Playlist, "T", kPath255 + "x", false, "" },
        AddCase { "streaming_url_255", Kind::Streaming, "T", kURL255, true, "T" },
        AddCase { "streaming_url_256", Kind::Streaming, "T", kURL255 + "x", false, "" },
        AddCase { "bookmark_url_256", Kind::Bookmark, "T", kURL255 + "x", false, "" },
        AddCase { "url_with_line_break", Kind::Bookmark, "T", "http://a/b\r\n#evil\r\nhttp://evil/x", false, "" },
        AddCase { "path_with_line_break", Kind::Playlist, "T", "/a/b\n/etc/passwd", false, "" },
        AddCase { "url_with_tab", Kind::Streaming, "T", "http://a/\tb", false, "" },
        AddCase { "url_with_delete", Kind::Bookmark, "T", "http://a/\x7F", false, "" },
        AddCase { "empty_path", Kind::Playlist, "T", "", false, "" },
        AddCase { "null_path", Kind::Bookmark, "T", std::nullopt, false, "" },
        AddCase { "null_title", Kind::Bookmark, std::nullopt, "http://a/b", true, "" },
        AddCase { "title_with_line_breaks", Kind::Bookmark, "a\r\n#evil\r\nhttp://evil/x", "http://a/b", true,
            "a  #evil  http://evil/x" },
        // The file is read trimmed: a blank at the end would not come back.
        AddCase { "title_ending_in_line_break", Kind::Streaming, "Radio\r\n", "http://a/b", true, "Radio" },
        AddCase { "title_ending_in_blanks", Kind::Playlist, "Film \t ", "/a", true, "Film" },
        AddCase { "title_cut_before_blank", Kind::Bookmark, std::string(118, 't') + " x", "http://a/b", true,
            std::string(118, 't') },
        AddCase { "title_119", Kind::Bookmark, std::string(119, 't'), "http://a/b", true, std::string(119, 't') },
        AddCase { "title_120_cut", Kind::Streaming, std::string(120, 't'), "http://a/b", true, std::string(119, 't') },
        AddCase { "title_multibyte_fits", Kind::Playlist, std::string(117, 'a') + "\xC3\xA9", "/a", true,
            std::string(117, 'a') + "\xC3\xA9" },
        AddCase { "title_cut_before_split_character", Kind::Playlist, std::string(118, 'a') + "\xC3\xA9", "/a", true,
            std::string(118, 'a') },
        AddCase { "title_cut_before_three_byte_character", Kind::Bookmark, std::string(117, 'a') + "\xE6\x97\xA5",
            "http://a/b", true, std::string(117, 'a') }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedListTest, DuplicatesAreSkippedWithinAListOnly)
{
    EXPECT_EQ(add_bookmark_url("First", "http://a/b"), 1);
    // The path alone decides what is a duplicate; the new title is discarded and "First" stays.
    EXPECT_EQ(add_bookmark_url("Second", "http://a/b"), 0);
    EXPECT_EQ(add_bookmark_url("Other", "http://a/b/"), 1); // a different byte string
    // The same address is accepted here because each list looks for duplicates among its own
    // entries.
    EXPECT_EQ(add_streaming_url("Stream", "http://a/b"), 1);
    EXPECT_EQ(add_playlist_item("P", "/a"), 1);
    EXPECT_EQ(add_playlist_item("P2", "/a"), 0);
    EXPECT_EQ(entriesOf(Kind::Bookmark), (Entries { { "First", "http://a/b" }, { "Other", "http://a/b/" } }));
    EXPECT_EQ(entriesOf(Kind::Streaming), (Entries { { "Stream", "http://a/b" } }));
    EXPECT_EQ(entriesOf(Kind::Playlist), (Entries { { "P", "/a" } }));
    EXPECT_EQ(bookmark_count(), 2);
}

TEST_F(SavedListTest, BookmarkAtCopiesExistingEntriesOnly)
{
    const Entries bookmarks = { { "One", "http://h/1" }, { "Two", "http://h/2" }, { "Three", "http://h/3" } };
    for (const auto& [title, url] : bookmarks)
        ASSERT_EQ(add_bookmark_url(title.c_str(), url.c_str()), 1);
    ASSERT_EQ(bookmark_count(), 3);

    for (int n = 0; n < 3; ++n) {
        // bookmark_at() is given no sizes, so the caller must supply arrays of these two
        // constants.
        char title[SAVED_TITLE_SIZE];
        char url[SAVED_PATH_SIZE];
        ASSERT_EQ(bookmark_at(n, title, url), 0) << n;
        EXPECT_EQ(title, bookmarks[n].first);
        EXPECT_EQ(url, bookmarks[n].second);
    }
    // 3 is the first index past the end of three entries, and -1 checks the lower bound.
    for (int n : { 3, 4, 100, -1 }) {
        char title[SAVED_TITLE_SIZE];
        char url[SAVED_PATH_SIZE];
        // A known fill makes any write by the failing call visible, even a single terminator.
        memset(title, 'T', sizeof title);
        memset(url, 'U', sizeof url);
        EXPECT_EQ(bookmark_at(n, title, url), -1) << n;
        // The filled array has no terminator, so the string is built with an explicit length.
        EXPECT_EQ(std::string(title, sizeof title), std::string(sizeof title, 'T')) << n;
        EXPECT_EQ(std::string(url, sizeof url), std::string(sizeof url, 'U')) << n;
    }
}

// Removals run in the order given, and remaining must follow the order of the list. Both hold full
// URLs, from which the test derives the titles.
struct RemoveCase {
    const char* name;
    std::vector<std::string> removals;
    std::vector<std::string> remaining;
    friend void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }
};

class SavedListRemove : public SavedListTest, public ::testing::WithParamInterface<RemoveCase> { };

TEST_P(SavedListRemove, UnlinksTheEntryAndWritesTheFile)
{
    for (const char* url : { "http://h/a", "http://h/b", "http://h/c" })
        ASSERT_EQ(add_bookmark_url(url + 7, url), 1);
    for (const std::string& url : GetParam().removals)
        remove_bookmark(url.c_str());

    Entries expected;
    for (const std::string& url : GetParam().remaining)
        expected.emplace_back(url.substr(7), url);
    EXPECT_EQ(entriesOf(Kind::Bookmark), expected);
    EXPECT_EQ(bookmark_count(), static_cast<int>(expected.size()));
    // No save was called, so this holds only if the removal itself writes the file.
    EXPECT_EQ(testsupport::readFile(bookmark_file_path), fileBytes(expected));
    // Still gone after the reload of the next activation.
    load_saved_lists();
    EXPECT_EQ(entriesOf(Kind::Bookmark), expected);
}

// The cases take an entry from the middle and from both ends. In "twice" the second removal finds
// nothing and must change nothing, as in "unknown". "all" takes b, a, then c, so the last step
// removes an entry that is both first and last.
INSTANTIATE_TEST_SUITE_P(Sequences, SavedListRemove,
    ::testing::Values(RemoveCase { "middle", { "http://h/b" }, { "http://h/a", "http://h/c" } },
        RemoveCase { "first", { "http://h/a" }, { "http://h/b", "http://h/c" } },
        RemoveCase { "last", { "http://h/c" }, { "http://h/a", "http://h/b" } },
        RemoveCase { "twice", { "http://h/b", "http://h/b" }, { "http://h/a", "http://h/c" } },
        RemoveCase { "unknown", { "http://h/z" }, { "http://h/a", "http://h/b", "http://h/c" } },
        RemoveCase { "all", { "http://h/b", "http://h/a", "http://h/c" }, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedListTest, RemovingFromAListBuiltAgainAfterRemovalsKeepsLinksWhole)
{
    ASSERT_EQ(add_bookmark_url("a", "http://h/a"), 1);
    // The list is empty again after this, so "b" must become the first entry with no predecessor.
    remove_bookmark("http://h/a");
    ASSERT_EQ(add_bookmark_url("b", "http://h/b"), 1);
    ASSERT_EQ(add_bookmark_url("c", "http://h/c"), 1);
    // Removes the entry at the end. "d" must then be linked behind "b"; if it were hung on the
    // removed "c", the walk from the first entry would miss it.
    remove_bookmark("http://h/c");
    ASSERT_EQ(add_bookmark_url("d", "http://h/d"), 1);
    EXPECT_EQ(entriesOf(Kind::Bookmark), (Entries { { "b", "http://h/b" }, { "d", "http://h/d" } }));
}

// Replaces the hidden folder by a plain file, so no list file can be written.
struct HiddenFolderBlocked {
    // Declared before aside because members are initialised in this order and aside is built from
    // it.
    std::string folder;
    std::string aside;
    // Expects a path that ends in a slash and drops that last character: "x/h/" gives the folder
    // "x/h" and the aside name "x/h.aside".
    explicit HiddenFolderBlocked(std::string hidden)
        : folder(hidden.substr(0, hidden.size() - 1))
        , aside(folder + ".aside")
    {
        fs::rename(folder, aside);
        testsupport::writeFile(folder, "plain file");
    }
    // Must be called before the list files are read again, since until then their folder is under
    // the aside name.
    void restore()
    {
        // Shows that the failed save did not replace or write over the file standing in the way.
        EXPECT_EQ(testsupport::readFile(folder), "plain file");
        // The plain file has to go first, as a directory cannot be renamed onto a regular file.
        fs::remove(folder);
        fs::rename(aside, folder);
    }
};

TEST_F(SavedListTest, FailedWriteWhileTheFolderIsAFileKeepsTheOldFileAndTheListInMemory)
{
    const Entries saved = { { "Old", "http://h/old" } };
    ASSERT_EQ(add_bookmark_url("Old", "http://h/old"), 1);
    save_saved_lists();
    ASSERT_EQ(testsupport::readFile(bookmark_file_path), fileBytes(saved));

    HiddenFolderBlocked blocked(hidden_dir);
    // The result tells that the list took the entry, so it is 1 even though the file cannot be
    // written.
    EXPECT_EQ(add_bookmark_url("New", "http://h/new"), 1);
    save_saved_lists();
    blocked.restore();

    EXPECT_EQ(testsupport::readFile(bookmark_file_path), fileBytes(saved));
    const Entries both = { { "Old", "http://h/old" }, { "New", "http://h/new" } };
    EXPECT_EQ(entriesOf(Kind::Bookmark), both);
    // A failed write must not count as done: with the folder back, the next save has to write both
    // entries.
    save_saved_lists();
    EXPECT_EQ(testsupport::readFile(bookmark_file_path), fileBytes(both));
}

// A write that fails half way (a full disk, here a file-size limit) must not leave a cut file.
TEST_F(SavedListTest, FailedWriteHalfWayKeepsTheOldFileWhole)
{
    // One entry takes 6 bytes for "#One\r\n", 209 for the URL and 2 for the line end, 217 in all;
    // two entries take 434.
    const std::string url1 = "http://h/" + std::string(200, '1');
    const std::string url2 = "http://h/" + std::string(200, '2');
    ASSERT_EQ(add_streaming_url("One", url1.c_str()), 1);
    const std::string before = testsupport::readFile(streaming_file_path);
    ASSERT_EQ(before, fileBytes({ { "One", url1 } }));

    struct rlimit old { };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process. Ignored, it lets the write past the limit fail with
    // an error that the code under test can handle.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // 217 + 100 = 317 lies between the old size and the 434 bytes needed. Only the soft limit is
    // lowered, so the process may raise it again afterwards.
    limited.rlim_cur = before.size() + 100; // room for part of the new content only
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    // The result is kept and checked after the limit is lifted, so that no early exit leaves the
    // limit in place.
    const int added = add_streaming_url("Two", url2.c_str());
    save_saved_lists();

    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(added, 1);
    EXPECT_EQ(testsupport::readFile(streaming_file_path), before);
    // No temporary file is left behind in the hidden folder.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(hidden_dir))
        names.push_back(item.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "bookmark.m3u", "playlist.m3u", "streaming.m3u" }));
}

struct AddThenLoadCase {
    const char* name;
    Kind kind;
    const char* newPath;
    bool loadedBefore; // whether an activation loaded the lists before the entry came in
    friend void PrintTo(const AddThenLoadCase& c, std::ostream* os) { *os << c.name; }
};

// Does not use the SavedListTest fixture, whose SetUp loads the lists and would rule out the cases
// that add before a first load.
class SavedListAddThenLoad : public ::testing::TestWithParam<AddThenLoadCase> { };

// An entry recorded before an activation (an item opened through the URL scheme at launch)
// survives the activation's reload, and so do the entries saved by an earlier run.
TEST_P(SavedListAddThenLoad, KeepsEveryEntry)
{
    const AddThenLoadCase& c = GetParam();
    ShellTestHome home;
    home.start();
    // Each list's reader must accept the old entry, and the playlist ignores URLs.
    const std::string oldPath = c.kind == Kind::Playlist ? "/old/film.mkv" : "http://h/old";
    // Written before prepare_hidden_folder(), which must leave an existing file as it is.
    testsupport::writeFile(fileOf(c.kind), fileBytes({ { "Old", oldPath } }));
    prepare_hidden_folder();
    if (c.loadedBefore)
        load_saved_lists();

    ASSERT_EQ(addTo(c.kind, "Untitled", c.newPath), 1);
    load_saved_lists();
    // The old entry comes first in both orders, so an entry waiting in memory goes behind those
    // read from the file.
    EXPECT_EQ(entriesOf(c.kind), (Entries { { "Old", oldPath }, { "Untitled", c.newPath } }));
}

// With loadedBefore false, "Old" is still only in the file when the new entry arrives. Writing the
// list from memory alone at that moment would lose it.
INSTANTIATE_TEST_SUITE_P(Orders, SavedListAddThenLoad,
    ::testing::Values(AddThenLoadCase { "playlist_before_first_load", Kind::Playlist, "/new/a.mp4", false },
        AddThenLoadCase { "playlist_after_load", Kind::Playlist, "/new/a.mp4", true },
        AddThenLoadCase { "streaming_before_first_load", Kind::Streaming, "http://h/new", false },
        AddThenLoadCase { "streaming_after_load", Kind::Streaming, "http://h/new", true },
        AddThenLoadCase { "bookmark_before_first_load", Kind::Bookmark, "http://h/new", false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SavedListSave, BeforeAnyLoadKeepsWhatTheFilesHold)
{
    ShellTestHome home;
    home.start();
    const std::string bytes = fileBytes({ { "Kept", "http://h/kept" } });
    testsupport::writeFile(bookmark_file_path, bytes);
    // The lists in memory are empty because nothing was loaded; writing them out now would erase
    // the saved bookmark.
    save_saved_lists();
    EXPECT_EQ(testsupport::readFile(bookmark_file_path), bytes);
}

TEST(SavedListPrepare, CreatesMissingFilesAndLeavesExistingOnes)
{
    ShellTestHome home;
    home.start();
    const std::string kept = fileBytes({ { "Kept", "http://h/kept" } });
    testsupport::writeFile(streaming_file_path, kept);

    prepare_hidden_folder();
    EXPECT_TRUE(fs::is_regular_file(playlist_file_path));
    EXPECT_EQ(testsupport::readFile(playlist_file_path), "");
    EXPECT_TRUE(fs::is_regular_file(bookmark_file_path));
    EXPECT_EQ(testsupport::readFile(bookmark_file_path), "");
    EXPECT_EQ(testsupport::readFile(streaming_file_path), kept);

    // A repeated call, as at every later start, must not empty a file that has content.
    prepare_hidden_folder();
    EXPECT_EQ(testsupport::readFile(streaming_file_path), kept);
}

} // namespace
