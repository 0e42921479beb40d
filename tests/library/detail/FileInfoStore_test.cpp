// The playback records: what a stop stores in Files.dict and beside it, and a file that is
// not a list of records.

#include "library/FileInfoStore.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;
namespace fs = std::filesystem;

std::shared_ptr<gfx::Image> picture()
{
    std::vector<std::uint8_t> px(8 * 6 * 4, 200);
    return gfx::Image::fromPixels(px.data(), 8, 6, 8 * 4, gfx::PixelFormat::RGBA8);
}

Dictionary stop(const std::string& vcodec, int pos)
{
    return { { "acodec", "AAC" }, { "vcodec", vcodec }, { "dur", 90 }, { "pos", pos } };
}

Array onDisk(const FileInfoStore& store)
{
    auto value = foundation::PropertyList::readFile(store.filePath());
    return value && value->array() ? *value->array() : Array {};
}

TEST(FileInfoStoreTest, StopsStoreRecordsAndThumbnailsAsTheCasesSay)
{
    testsupport::TempDir dir;
    FileInfoStore store(dir.path());
    store.load();
    auto pic = picture();

    // A network item stores nothing.
    store.writeSnapshot("http://127.0.0.1/a.mp4", stop("H264", 3), pic.get());
    EXPECT_FALSE(fs::exists(store.filePath()));

    // A video stop with a picture keeps the picture beside the records.
    store.writeSnapshot("/m/a/x.mp4", stop("H264", 10), pic.get());
    ASSERT_EQ(store.records().size(), 1u);
    std::string thumb = store.records()[0]["thumb"].stringValue();
    EXPECT_EQ(thumb, store.thumbnailPathFor("/m/a/x.mp4"));
    EXPECT_TRUE(fs::is_regular_file(thumb));
    EXPECT_EQ(store.records()[0]["pos"].integerValue(), 10);

    // An audio-only stop points "thumb" at the folder and writes no picture.
    store.writeSnapshot("/m/song.mp3", stop("", 4), pic.get());
    ASSERT_EQ(store.records().size(), 2u);
    EXPECT_EQ(store.records()[1]["thumb"].stringValue(), dir.path());

    // A second stop of the first file updates its record in place, and a stop without a
    // picture keeps the old thumbnail.
    store.writeSnapshot("/m/a/x.mp4", stop("H264", 55), nullptr);
    ASSERT_EQ(store.records().size(), 2u);
    EXPECT_EQ(store.records()[0]["path"].stringValue(), "/m/a/x.mp4");
    EXPECT_EQ(store.records()[0]["pos"].integerValue(), 55);
    EXPECT_EQ(store.records()[0]["thumb"].stringValue(), thumb);

    // A file of the same name in another folder keeps a picture of its own.
    store.writeSnapshot("/m/b/x.mp4", stop("H264", 1), pic.get());
    ASSERT_EQ(store.records().size(), 3u);
    EXPECT_NE(store.records()[2]["thumb"].stringValue(), thumb);

    // The records in memory are the file's.
    EXPECT_EQ(onDisk(store), store.records());
    FileInfoStore again(dir.path());
    again.load();
    EXPECT_EQ(again.records(), store.records());
}

TEST(FileInfoStoreTest, AFileThatIsNotAListOfRecordsIsSetAsideAndStopsAreStillStored)
{
    for (const std::string& content : { std::string("not a property list"),
             foundation::PropertyList::xmlString(Dictionary { { "path", "/m/x.mp4" } }),
             foundation::PropertyList::xmlString(Array { Value("loose string") }) }) {
        SCOPED_TRACE(content);
        testsupport::TempDir dir;
        FileInfoStore store(dir.path());
        testsupport::writeFile(store.filePath(), content);
        store.load();
        EXPECT_TRUE(store.records().empty());
        int asideCount = 0;
        for (auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind("Files.dict.unreadable-", 0) == 0) {
                ++asideCount;
                EXPECT_EQ(testsupport::readFile(entry.path()), content);
            }
        EXPECT_EQ(asideCount, 1);

        store.writeSnapshot("/m/x.mp4", stop("H264", 7), nullptr);
        ASSERT_EQ(onDisk(store).size(), 1u);
        EXPECT_EQ(store.records()[0]["pos"].integerValue(), 7);
    }
}

} // namespace
