// The media model over real folders and a real HTTP server on loopback: which files and server
// entries become items, the playback records joined into their texts, previews, the scan's
// notifications and the arranged array.

#include "library/AssetCollection.h"
#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "library/MediaNames.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "shell/app.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace {

using foundation::Dictionary;
using testsupport::UiHarness;
using testsupport::writeFile;
namespace fs = std::filesystem;

// The application with its real detail screen, which holds the playback records.
struct Library {
    // The harness starts the application with the library options. The tests build a Library
    // before they touch detail_screen or media().
    Library()
        : harness(testsupport::libraryAppOptions())
    {
    }
    std::string media() const { return media_dir; }
    UiHarness harness;
};

// Gives the bytes of a real PNG, since the picture tests need a file that decodes. All pixels are
// alike, because only the size is looked at later.
std::string png(int width, int height)
{
    // Four bytes a pixel, so 300x200 takes 240000 bytes. The cast comes first so that the whole
    // product is worked out in size_t rather than int.
    std::vector<std::uint8_t> px(static_cast<size_t>(width) * height * 4, 180);
    auto image = gfx::Image::fromPixels(px.data(), width, height, width * 4, gfx::PixelFormat::RGBA8);
    auto bytes = image->pngData();
    return { bytes.begin(), bytes.end() };
}

// Lists the arranged array, so the order of the result reflects the sort and filter in force. The
// raw order is read through rawAssets() instead.
std::vector<std::string> names(const AssetCollection& collection)
{
    std::vector<std::string> out;
    for (auto& asset : collection.assets())
        out.push_back(asset->filename());
    return out;
}

// Writes each notification down as a short text, "+5 c.mkv" for an insertion and "-2" for a
// removal, so that a whole scan can be compared as one list, order included.
class Recorder : public AssetsObserver {
public:
    std::vector<std::string> events;
    void assetInserted(AssetCollection& c, std::size_t i) override
    {
        // Looks the item up by the index during the call, so the collection must have put it into
        // the raw array before it notifies.
        events.push_back("+" + std::to_string(i) + " " + c.rawAssets()[i]->filename());
    }
    void assetRemoved(AssetCollection&, std::size_t i) override { events.push_back("-" + std::to_string(i)); }
};

// The files hold only the letter x, so the times, positions and codecs expected here can come from
// nothing but the records, which are matched by full path.
TEST(MediaModelTest, RecordsBecomeResumeValuesAndTimeTexts)
{
    // The time text counts minutes without hours: 5400 s is 90:00. The percentage is cut, not
    // rounded: 5999 of 6000 is 99.98 and gives 99, 600 of 7200 is 8.3 and gives 8. A duration of 0
    // gives 0 percent.
    struct Case {
        const char* file;
        int pos, dur;
        const char* time;
        int percent;
    };
    const Case cases[] = {
        { "a.mp4", 65, 5400, "1:05/90:00", 1 },
        { "b.mp4", 600, 7200, "10:00/120:00", 8 },
        { "c.mp4", 30, 0, "0:30/0:00", 0 },
        { "d.mp3", 5999, 6000, "99:59/100:00", 99 },
    };
    Library lib;
    std::string media = lib.media();
    foundation::Array records;
    for (const Case& c : cases)
        records.push_back(Dictionary { { "path", media + "/" + c.file }, { "acodec", "AAC" }, { "vcodec", "H264" },
            { "pos", c.pos }, { "dur", c.dur } });
    // When several records name a file, the last one counts.
    records.push_back(Dictionary {
        { "path", media + "/a.mp4" }, { "acodec", "MP3" }, { "vcodec", "" }, { "pos", 65 }, { "dur", 5400 } });
    // The records must be on disk before moveSettingFiles() runs below, as that call is what reads
    // them.
    ASSERT_TRUE(foundation::PropertyList::writeFile(detail_screen->savePath() + "/Files.dict", records));
    // The screen reads its records at set-up; running it again stands in for the next start.
    detail_screen->moveSettingFiles();
    for (const Case& c : cases)
        writeFile(media + "/" + c.file, "x");
    // A file without any record still becomes an item; its texts are empty and its position is 0.
    writeFile(media + "/none.mkv", "x");

    AssetCollection collection(media);
    collection.startRefresh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto asset = collection.assetForFilename(c.file);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->time(), c.time);
        // pos() is the percentage watched while pos2() is the resume position in seconds: for
        // b.mp4 they are 8 and 600.
        EXPECT_EQ(asset->pos(), c.percent);
        EXPECT_EQ(asset->pos2(), c.pos);
    }
    // Both records of a.mp4 have the same position and duration, so the codec is what shows which
    // of them was used.
    EXPECT_EQ(collection.assetForFilename("a.mp4")->acodec(), "MP3");
    auto none = collection.assetForFilename("none.mkv");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->time(), "");
    EXPECT_EQ(none->acodec(), "");
    EXPECT_EQ(none->pos(), 0);
}

// Admission goes by the name's extension in either case, and a leading dot does not hide a file.
// Of the plain files, upload.html and readme stay out.
TEST(MediaModelTest, ScanAdmitsMediaAndNotifiesInsertionsAndRemovalsAtTheirRawIndex)
{
    Library lib;
    std::string dir = lib.media() + "/scan";
    for (const char* f : { "b.mp4", "photo.JPG", "notes.pdf", "upload.html", "readme", ".hidden.mkv", "song.mp3" })
        writeFile(dir + "/" + f, "x");
    // A folder stays out even when its name ends like a movie's.
    fs::create_directories(dir + "/folder.avi");
    // Links are looked through: to a file it is an item, to a folder or to nothing it is not.
    fs::create_symlink(dir + "/song.mp3", dir + "/alias.mkv");
    fs::create_directory_symlink(dir + "/folder.avi", dir + "/linked.avi");
    fs::create_symlink(dir + "/absent.mp4", dir + "/dangling.mp4");

    AssetCollection collection(dir);
    Recorder recorder;
    // The observer joins before the first scan, so that scan's insertions are recorded too.
    collection.addObserver(&recorder);
    collection.startRefresh();
    auto listed = names(collection);
    // A folder is read in no fixed order, so the names are sorted before they are compared.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed,
        (std::vector<std::string> { ".hidden.mkv", "alias.mkv", "b.mp4", "notes.pdf", "photo.JPG", "song.mp3" }));
    ASSERT_EQ(recorder.events.size(), 6u);
    EXPECT_EQ(recorder.events[0].substr(0, 3), "+0 ");

    // A file deleted since the last scan goes, at its raw index; a new one joins at the end.
    auto raw = collection.rawAssets();
    // The index depends on the order in which the folder was read, so it is looked up instead of
    // written down. It is taken from a copy of the raw array made before the second scan changes
    // it.
    auto at = std::find_if(raw.begin(), raw.end(), [](auto& a) { return a->filename() == "b.mp4"; }) - raw.begin();
    fs::remove(dir + "/b.mp4");
    writeFile(dir + "/c.mkv", "x");
    recorder.events.clear();
    collection.startRefresh();
    // Removals are reported before insertions: six items less b.mp4 leave five, so c.mkv lands at
    // index 5. The other way round it would have been 6.
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "-" + std::to_string(at), "+5 c.mkv" }));
    EXPECT_FALSE(collection.assetForFilename("b.mp4"));

    // An unreadable folder gives no items.
    AssetCollection missing(dir + "/absent");
    missing.startRefresh();
    EXPECT_TRUE(missing.assets().empty());
    // The recorder is declared after the collection and so is destroyed first; taking it out keeps
    // the collection from holding a pointer to a dead observer.
    collection.removeObserver(&recorder);
}

// Four sources of a preview are covered: the picture itself, a file that fails to decode, an icon
// for the type, and the thumbnail saved at playback.
TEST(MediaModelTest, PreviewsComeFromThumbnailsPicturesOrTypeIcons)
{
    Library lib;
    std::string dir = lib.media();
    writeFile(dir + "/photo.JPG", png(300, 200));
    writeFile(dir + "/broken.png", "not a picture");
    writeFile(dir + "/notes.pdf", "x");
    writeFile(dir + "/film.mkv", "x");
    writeFile(dir + "/played.mp4", "x");
    // A played file with a thumbnail.
    detail_screen->setLastPlayedPath(dir + "/played.mp4");
    // Turns the PNG string into the byte vector that fromData takes. The width of 40 is what later
    // identifies this picture as the preview.
    auto thumbPicture = gfx::Image::fromData([] {
        auto s = png(40, 30);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }());
    // The snapshot is filed under the last played path, so setLastPlayedPath() has to come before
    // it.
    detail_screen->writeSnapshotToFileImg({ { "vcodec", "H264" }, { "pos", 1 }, { "dur", 2 } }, thumbPicture.get());

    AssetCollection collection(dir);
    collection.startRefresh();
    auto photo = collection.assetForFilename("photo.JPG");
    ASSERT_TRUE(photo && photo->loadPreviewImage());
    EXPECT_TRUE(photo->isPic());
    // For a picture the codec text carries the pixel size instead.
    EXPECT_EQ(photo->vcodec(), "300x200");
    EXPECT_EQ(photo->pixelsWide(), 300);
    // Half of 300x200 in each direction, so the 3:2 shape is kept.
    EXPECT_EQ(photo->previewImage()->size(), (gfx::Size { 150, 100 }));

    auto broken = collection.assetForFilename("broken.png");
    // Loading succeeds even though the content is no picture; the size text then reads 0x0.
    ASSERT_TRUE(broken && broken->loadPreviewImage());
    EXPECT_EQ(broken->vcodec(), "0x0");

    auto notes = collection.assetForFilename("notes.pdf");
    ASSERT_TRUE(notes && notes->loadPreviewImage());
    EXPECT_EQ(notes->previewImage(), ui::Image::imageNamed("Document512.png"));
    auto film = collection.assetForFilename("film.mkv");
    ASSERT_TRUE(film && film->loadPreviewImage());
    EXPECT_EQ(film->previewImage(), ui::Image::imageNamed("qt.png"));
    EXPECT_FALSE(film->isPic());

    auto played = collection.assetForFilename("played.mp4");
    ASSERT_TRUE(played && played->loadPreviewImage());
    EXPECT_EQ(played->previewImage()->pixelWidth(), 40);
    // A reload reports true for the file with a saved thumbnail and false for the one that shows
    // only its type icon.
    EXPECT_FALSE(film->reloadPreviewImage());
    EXPECT_TRUE(played->reloadPreviewImage());
}

TEST(MediaModelTest, ArrangedArrayIsFilteredThenSorted)
{
    Library lib;
    std::string dir = lib.media() + "/sort";
    for (const char* f : { "b.mp4", "A.mp4", "c.mp4", "a2.mp4" })
        writeFile(dir + "/" + f, "x");
    AssetCollection collection(dir);
    collection.startRefresh();
    // The order the scan produced, kept to compare with once sort and filter are cleared.
    auto raw = names(collection);

    collection.setSort({ { "filename", true, SortDescriptor::Comparison::standard } });
    // The standard comparison puts capitals before small letters: 'A' is 65 and 'a' is 97. No new
    // scan is needed for the order to change.
    EXPECT_EQ(names(collection), (std::vector<std::string> { "A.mp4", "a2.mp4", "b.mp4", "c.mp4" }));
    collection.setSort({ { "name", false, SortDescriptor::Comparison::caseInsensitive } });
    // With case ignored, a2 ranks above A, so the descending order puts it first of the two.
    EXPECT_EQ(names(collection), (std::vector<std::string> { "c.mp4", "b.mp4", "a2.mp4", "A.mp4" }));
    // This find is case-sensitive, so A.mp4 drops out and a2.mp4 alone remains.
    collection.setFilterPredicate([](const Asset& a) { return a.name().find('a') != std::string::npos; });
    EXPECT_EQ(names(collection), (std::vector<std::string> { "a2.mp4" }));
    collection.setFilterPredicate({});
    collection.setSort({});
    // Arranging has left the raw array as it was, so an empty sort and filter bring the scan's
    // order back.
    EXPECT_EQ(names(collection), raw);
}

TEST(MediaModelTest, ServerEntriesBecomeItemsWithPreviewsFetchedOverHttpOnly)
{
    testsupport::TempDir served;
    writeFile(served / "cover.png", png(64, 64));
    writeFile(served / "holiday.jpg", png(120, 80));
    httplib::Server server;
    server.set_mount_point("/", served.path());
    // The system picks a free port, which must be known before the addresses of the entries can be
    // built.
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // listen_after_bind() blocks until the server is stopped, hence a thread of its own. It uses
    // the server by reference, so it must be joined before the server goes.
    std::thread serving([&] { server.listen_after_bind(); });
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    Library lib;
    auto entry = [](Dictionary d) { return std::make_shared<Dictionary>(std::move(d)); };
    std::vector<UPnPMediaItem> entries {
        entry({ { "NAME", "Folder" }, { "TYPE", 0 }, { "url", "" } }),
        entry({ { "NAME", "song.mp3" }, { "TYPE", 1 }, { "url", base + "/song" }, { "icon", base + "/cover.png" } }),
        // The server left the extension out of the title; the address's path has it.
        entry({ { "NAME", "Track 2" }, { "TYPE", 1 }, { "url", base + "/t2.mp3?id=7" } }),
        entry({ { "NAME", "Nothing" }, { "TYPE", 1 }, { "url", base + "/nothing" } }),
        entry({ { "NAME", "holiday.jpg" }, { "TYPE", 1 }, { "url", base + "/holiday.jpg" } }),
        entry(
            { { "NAME", "local.mp3" }, { "TYPE", 1 }, { "url", base + "/x.mp3" }, { "icon", "file:///etc/hostname" } }),
    };
    AssetCollection collection(entries);
    collection.startRefresh();
    // Unlike a folder's, these names are compared unsorted, as the entries keep their order. The
    // folder of type 0 drops out, and so does "Nothing", which has an extension neither in its
    // title nor in its address.
    EXPECT_EQ(names(collection), (std::vector<std::string> { "song.mp3", "Track 2", "holiday.jpg", "local.mp3" }));
    // A second scan adds nothing twice.
    collection.startRefresh();
    EXPECT_EQ(collection.rawAssets().size(), 4u);

    auto song = collection.assetForFilename("song.mp3");
    ASSERT_TRUE(song->loadPreviewImage());
    // 64 is the width of cover.png, so the preview came from the entry's icon address; nothing is
    // served at /song.
    EXPECT_EQ(song->previewImage()->pixelWidth(), 64);
    EXPECT_EQ(song->time(), "");
    auto holiday = collection.assetForFilename("holiday.jpg");
    // This entry has no icon, so the picture at its own address serves as the preview and gives
    // the size text.
    ASSERT_TRUE(holiday->loadPreviewImage());
    EXPECT_TRUE(holiday->isPic());
    EXPECT_EQ(holiday->vcodec(), "120x80");
    // Only http and https are fetched: a file address gives no preview.
    EXPECT_FALSE(collection.assetForFilename("local.mp3")->loadPreviewImage());

    // Stopping makes listen_after_bind() return; without it the join would wait forever.
    server.stop();
    serving.join();
}

// The one rule by which the grid, the list and next/previous tell a server item's type.
TEST(MediaModelTest, AServerItemsTypeComesFromItsAddressElseItsTitle)
{
    struct Case {
        const char* title;
        const char* url;
        const char* type;
    };
    const Case cases[] = {
        { "clip.mp4", "http://10.0.0.2:8200/MediaItems/22.mkv", "mkv" },
        { "Song", "http://10.0.0.2/media/3.MP3?id=7#start", "mp3" },
        { "song.mp3", "http://10.0.0.2/item?id=3", "mp3" },
        { "cover", "http://10.0.0.2/art/cover.jpg", "jpg" },
        { "photo.JPG", "http://10.0.0.2/res/9", "jpg" },
        // A host name is no extension, nor is a query.
        { "Radio", "http://stream.mp3", "" },
        { "Radio", "http://10.0.0.2/play?file=x.mp3", "" },
        // An address type the library does not open leaves the title's.
        { "notes.txt", "http://10.0.0.2/x.pdf", "txt" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.url);
        auto entry = std::make_shared<Dictionary>(Dictionary { { "NAME", c.title }, { "TYPE", 1 }, { "url", c.url } });
        // Both ways of asking must agree. For 3.MP3?id=7#start the query and fragment are dropped
        // and the rest lowered to mp3; for clip.mp4 at 22.mkv the address wins over the title.
        EXPECT_EQ(server_item_extension(entry), c.type);
        EXPECT_EQ(ImageAsset(c.title, entry).typeExtension(), c.type);
    }
}

} // namespace
