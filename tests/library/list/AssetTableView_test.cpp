// The media list inside the real application's detail pane, driven headless: rows of real
// folders with their playback records, taps through the window's event handling, rescans,
// the order and filter of the arranged items, and the frame.

#include "library/AssetTableView.h"
#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "shell/app.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace {

using testsupport::UiHarness;
using testsupport::writeFile;
namespace fs = std::filesystem;

// Stands in for the detail screen's side of a tap: what reached it, in order.
struct PlayRecorder : AssetTableViewDelegate {
    std::vector<std::pair<std::string, int>> calls;
    void playVideoListRow(const std::string& path, int row) override { calls.emplace_back(path, row); }
};

// The application with the list where the detail screen puts it in list mode: the pane's
// content area below the toolbar.
struct ListScreen {
    ListScreen()
        : harness(testsupport::onStoppedClock(testsupport::libraryAppOptions()))
    {
        ui::View* pane = detail_screen->view().get();
        float top = detail_screen->toolbar()->frame().height();
        content = { 0, top, pane->bounds().width(), pane->bounds().height() - top };
        list = std::make_shared<AssetTableView>(content);
        list->setDelegate(&player);
        pane->addSubview(list);
        harness.settle();
    }

    std::shared_ptr<AssetCollection> scanned(const std::string& folder)
    {
        auto collection = std::make_shared<AssetCollection>(folder);
        collection->startRefresh();
        return collection;
    }

    // Stores a playback record the way a stop does.
    void record(const std::string& path, foundation::Dictionary values)
    {
        detail_screen->setLastPlayedPath(path);
        detail_screen->writeSnapshotToFileImg(std::move(values), nullptr);
    }

    ui::TableView& table() const { return *list->tableView(); }
    int rows() const { return table().numberOfRowsInSection(0); }

    // Window point of a point in the table's content, checked to land on the table.
    ui::Point onTable(ui::Point inTable)
    {
        ui::Point p = table().convertPointToView(inTable, nullptr);
        ui::View* hit = harness.window().hitTest(p, nullptr);
        EXPECT_TRUE(hit && (hit == &table() || hit->isDescendantOfView(&table())))
            << "nothing of the table at " << p.x << "," << p.y;
        return p;
    }
    // Towards the right end of a row: in landscape the master pane lies over the pane's left.
    float tapX() const { return table().bounds().width() - kRightMargin; }
    ui::Point rowPoint(int row)
    {
        ui::Rect r = table().rectForRowAtIndexPath({ 0, row });
        return onTable({ tapX(), r.midY() });
    }
    static constexpr float kRightMargin = 40;

    // One tap; the play requests it made by the time a selection has long been acted on.
    std::vector<std::pair<std::string, int>> tapAt(ui::Point p)
    {
        player.calls.clear();
        harness.tap(p);
        harness.advance(0.4);
        return player.calls;
    }

    static const ui::Label* line(ui::TableViewCell* cell, int tag)
    {
        return dynamic_cast<const ui::Label*>(cell->viewWithTag(tag));
    }
    // First line -> second line of every row on screen.
    std::map<std::string, std::string> shownTexts()
    {
        harness.settle();
        std::map<std::string, std::string> out;
        for (int r = 0; r < rows(); ++r) {
            ui::TableViewCell* cell = table().cellForRowAtIndexPath({ 0, r });
            if (cell && line(cell, AssetTableView::kNameTag) && line(cell, AssetTableView::kDetailTag))
                out[line(cell, AssetTableView::kNameTag)->text()] = line(cell, AssetTableView::kDetailTag)->text();
        }
        return out;
    }
    std::vector<std::string> shownNames()
    {
        harness.settle();
        std::vector<std::string> out;
        for (int r = 0; r < rows(); ++r) {
            ui::TableViewCell* cell = table().cellForRowAtIndexPath({ 0, r });
            out.push_back(cell && line(cell, AssetTableView::kNameTag) ? line(cell, AssetTableView::kNameTag)->text()
                                                                       : "<no cell>");
        }
        return out;
    }

    UiHarness harness;
    PlayRecorder player;
    ui::Rect content;
    std::shared_ptr<AssetTableView> list;
};

std::string png(int width, int height)
{
    std::vector<std::uint8_t> px(static_cast<size_t>(width) * height * 4, 90);
    auto bytes = gfx::Image::fromPixels(px.data(), width, height, width * 4, gfx::PixelFormat::RGBA8)->pngData();
    return { bytes.begin(), bytes.end() };
}

const std::vector<SortDescriptor> kByName { { "name", true, SortDescriptor::Comparison::standard } };

TEST(AssetTableViewTest, RowsShowTheNameAndTheRecordTextsOnAlternatingBackgrounds)
{
    ListScreen screen;
    std::string dir = std::string(media_dir) + "/rows";
    struct Case {
        const char* file;
        std::optional<foundation::Dictionary> record;
        const char* secondLine;
    };
    const std::vector<Case> cases {
        { "film.mkv",
            foundation::Dictionary {
                { "vcodec", "h264 640x360" }, { "acodec", "aac" }, { "pos", 65 }, { "dur", 5400 } },
            "1:05/90:00  h264 640x360" },
        // Audio only: the audio codec stands in for the empty video codec.
        { "song.mp3", foundation::Dictionary { { "vcodec", "" }, { "acodec", "mp3" }, { "pos", 30 }, { "dur", 200 } },
            "0:30/3:20  mp3" },
        { "new.avi", std::nullopt, "  " },
        { "notes.pdf", std::nullopt, "  " },
        // A picture's size text comes with its preview, which the grid makes.
        { "photo.jpg", std::nullopt, "  " },
    };
    for (const Case& c : cases) {
        writeFile(dir + "/" + c.file, std::string(c.file) == "photo.jpg" ? png(300, 200) : "x");
        if (c.record)
            screen.record(dir + "/" + c.file, *c.record);
    }

    auto collection = screen.scanned(dir);
    screen.list->setAssetCollection(collection);
    ASSERT_EQ(screen.rows(), static_cast<int>(cases.size()));
    auto texts = screen.shownTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(texts.count(c.file));
        EXPECT_EQ(texts[c.file], c.secondLine);
    }

    // The texts are read when a row is drawn: the preview's size shows after a reload.
    ASSERT_TRUE(collection->assetForFilename("photo.jpg")->loadPreviewImage());
    EXPECT_EQ(screen.shownTexts()["photo.jpg"], "  ");
    screen.list->reloadData();
    EXPECT_EQ(screen.shownTexts()["photo.jpg"], "  300x200");

    // No section header: the first row starts at the top.
    EXPECT_EQ(screen.table().rectForRowAtIndexPath({ 0, 0 }).y(), 0);
    EXPECT_EQ(screen.table().separatorStyle(), ui::TableViewCellSeparatorStyle::none);
    ui::TableViewCell* cell = screen.table().cellForRowAtIndexPath({ 0, 0 });
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
    const ui::Label* name = ListScreen::line(cell, AssetTableView::kNameTag);
    const ui::Label* second = ListScreen::line(cell, AssetTableView::kDetailTag);
    ASSERT_TRUE(name && second);
    float w = screen.content.width();
    EXPECT_EQ(name->frame(), (ui::Rect { 10, 0, w, 30 }));
    EXPECT_EQ(second->frame(), (ui::Rect { 10, 22, w, 25 }));
    EXPECT_TRUE(name->font().isBold());
    EXPECT_EQ(name->font().pointSize(), 22);
    EXPECT_TRUE(second->font().isItalic());
    EXPECT_EQ(second->font().pointSize(), 17);
    EXPECT_EQ(second->textColor(), ui::Color::gray(1.0f / 3));

    // Row 0 light blue, row 1 white, as the window shows them (right of the texts).
    for (int row : { 0, 1, 2 }) {
        SCOPED_TRACE(row);
        ui::Rect r = screen.table().convertRectToView(screen.table().rectForRowAtIndexPath({ 0, row }), nullptr);
        auto px = screen.harness.pixel(static_cast<int>(r.maxX()) - 4, static_cast<int>(r.midY()));
        if (row % 2 == 0)
            EXPECT_TRUE(testsupport::near(px, 238, 242, 252)) << px.r << "," << px.g << "," << px.b;
        else
            EXPECT_TRUE(testsupport::near(px, 255, 255, 255)) << px.r << "," << px.g << "," << px.b;
    }
}

TEST(AssetTableViewTest, OneTapOnAPlayableRowAsksTheScreenToPlayItAndAnythingElseDoesNothing)
{
    ListScreen screen;
    std::string dir = std::string(media_dir) + "/taps";
    for (const char* f : { "LOUD.MKV", "clip.mp4", "notes.pdf", "photo.jpg", "song.mp3" })
        writeFile(dir + "/" + f, "x");
    // A record with a resume position: the list still plays from the start, which the screen's
    // play call does; only the path and row travel.
    screen.record(dir + "/clip.mp4", { { "vcodec", "h264" }, { "acodec", "aac" }, { "pos", 50 }, { "dur", 100 } });
    auto collection = screen.scanned(dir);
    screen.list->setAssetCollection(collection);
    screen.list->setSortDescriptors(kByName);
    ASSERT_EQ(screen.shownNames(),
        (std::vector<std::string> { "LOUD.MKV", "clip.mp4", "notes.pdf", "photo.jpg", "song.mp3" }));

    struct Case {
        int row;
        const char* plays; // null: nothing
    };
    const Case cases[] = {
        { 0, "LOUD.MKV" }, // the extension is compared lower-cased
        { 1, "clip.mp4" },
        { 2, nullptr }, // a document
        { 3, nullptr }, // a picture
        { 4, "song.mp3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto calls = screen.tapAt(screen.rowPoint(c.row));
        if (c.plays)
            EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>> { { dir + "/" + c.plays, c.row } }));
        else
            EXPECT_TRUE(calls.empty());
    }
    // A tap never selects: there is no selection step before playing.
    EXPECT_FALSE(screen.table().indexPathForSelectedRow());

    // Below the last row.
    ui::Rect last = screen.table().rectForRowAtIndexPath({ 0, 4 });
    ASSERT_LT(last.maxY() + 60, screen.table().bounds().height());
    EXPECT_TRUE(screen.tapAt(screen.onTable({ screen.tapX(), last.maxY() + 40 })).empty());

    // Rows that do not exist, asked directly.
    for (int row : { -1, 5, 1000 })
        screen.list->doubleClick(row);
    EXPECT_TRUE(screen.player.calls.empty());
}

TEST(AssetTableViewTest, ServerItemsPlayTheirAddressWhenTheirTypeIsPlayableAsInTheGrid)
{
    ListScreen screen;
    auto entry = [](foundation::Dictionary d) { return std::make_shared<foundation::Dictionary>(std::move(d)); };
    // Nothing is fetched from these addresses: the list reads no previews.
    const std::string track = "http://127.0.0.1:9/media/t2.MP3?id=7#start";
    auto collection = std::make_shared<AssetCollection>(std::vector<UPnPMediaItem> {
        entry({ { "NAME", "Track 2.mp3" }, { "TYPE", 1 }, { "url", track } }),
        entry({ { "NAME", "holiday.jpg" }, { "TYPE", 1 }, { "url", "http://127.0.0.1:9/media/holiday.jpg" } }),
        // Titled as a film and its address names no type: the title's type decides, as in the
        // grid and for next and previous.
        entry({ { "NAME", "clip.mkv" }, { "TYPE", 1 }, { "url", "http://127.0.0.1:9/item/5" } }),
        entry({ { "NAME", "radio.mp3" }, { "TYPE", 1 }, { "url", "http://stream.mp3" } }),
    });
    collection->startRefresh();
    screen.list->setAssetCollection(collection);
    ASSERT_EQ(
        screen.shownNames(), (std::vector<std::string> { "Track 2.mp3", "holiday.jpg", "clip.mkv", "radio.mp3" }));
    EXPECT_EQ(screen.shownTexts()["Track 2.mp3"], "  ");

    EXPECT_EQ(screen.tapAt(screen.rowPoint(0)), (std::vector<std::pair<std::string, int>> { { track, 0 } }));
    // Pictures do not open from the list.
    EXPECT_TRUE(screen.tapAt(screen.rowPoint(1)).empty());
    EXPECT_EQ(screen.tapAt(screen.rowPoint(2)),
        (std::vector<std::pair<std::string, int>> { { "http://127.0.0.1:9/item/5", 2 } }));
    EXPECT_EQ(
        screen.tapAt(screen.rowPoint(3)), (std::vector<std::pair<std::string, int>> { { "http://stream.mp3", 3 } }));
}

TEST(AssetTableViewTest, RowsFollowTheCollectionItWasLastGiven)
{
    ListScreen screen;
    std::string dir = std::string(media_dir) + "/follow";
    for (const char* f : { "a.mp4", "b.mp4" })
        writeFile(dir + "/" + f, "x");
    auto collection = screen.scanned(dir);
    collection->setSort(kByName);
    screen.list->setAssetCollection(collection);
    ASSERT_EQ(screen.shownNames(), (std::vector<std::string> { "a.mp4", "b.mp4" }));

    // A rescan's removal and insertion reach the rows, and a tap plays what the row shows now.
    fs::remove(dir + "/a.mp4");
    writeFile(dir + "/c.mkv", "x");
    collection->startRefresh();
    EXPECT_EQ(screen.shownNames(), (std::vector<std::string> { "b.mp4", "c.mkv" }));
    EXPECT_EQ(screen.tapAt(screen.rowPoint(0)), (std::vector<std::pair<std::string, int>> { { dir + "/b.mp4", 0 } }));
    fs::remove(dir + "/b.mp4");
    fs::remove(dir + "/c.mkv");
    collection->startRefresh();
    EXPECT_EQ(screen.rows(), 0);
    EXPECT_TRUE(screen.tapAt(screen.onTable({ screen.tapX(), 20 })).empty());

    // Another collection replaces it; the old one's changes no longer touch the rows.
    std::string other = std::string(media_dir) + "/other";
    writeFile(other + "/x.avi", "x");
    auto next = screen.scanned(other);
    screen.list->setAssetCollection(next);
    EXPECT_EQ(screen.shownNames(), (std::vector<std::string> { "x.avi" }));
    writeFile(dir + "/d.mp4", "x");
    collection->startRefresh();
    EXPECT_EQ(screen.shownNames(), (std::vector<std::string> { "x.avi" }));

    screen.list->setAssetCollection(nullptr);
    EXPECT_EQ(screen.rows(), 0);
    screen.list->setAssetCollection(next);
    EXPECT_EQ(screen.rows(), 1);

    // A list that goes stops watching: later scans must not reach it.
    screen.list->removeFromSuperview();
    screen.list.reset();
    writeFile(other + "/y.avi", "x");
    next->startRefresh();
    EXPECT_EQ(next->assets().size(), 2u);
}

TEST(AssetTableViewTest, SortDescriptorsGoToTheCollectionAndTheRowsShowTheArrangedItems)
{
    ListScreen screen;
    std::string dir = std::string(media_dir) + "/sort";
    for (const char* f : { "b.mp4", "A.mp4", "c.mp4", "a2.mp4" })
        writeFile(dir + "/" + f, "x");
    auto collection = screen.scanned(dir);
    screen.list->setAssetCollection(collection);

    // The list's order: the name, compared case-sensitively.
    std::vector<SortDescriptor> descending { { "name", false, SortDescriptor::Comparison::standard } };
    screen.list->setSortDescriptors(descending);
    ASSERT_TRUE(screen.list->sortDescriptors());
    EXPECT_EQ(screen.list->sortDescriptors()->size(), 1u);
    ASSERT_EQ(collection->arrayController().sortDescriptors().size(), 1u);
    EXPECT_FALSE(collection->arrayController().sortDescriptors()[0].ascending);
    EXPECT_EQ(screen.shownNames(), (std::vector<std::string> { "c.mp4", "b.mp4", "a2.mp4", "A.mp4" }));

    // No descriptors: kept as none, and the collection keeps its order.
    screen.list->setSortDescriptors(std::nullopt);
    EXPECT_FALSE(screen.list->sortDescriptors());
    EXPECT_EQ(collection->arrayController().sortDescriptors().size(), 1u);
    EXPECT_EQ(screen.shownNames(), (std::vector<std::string> { "c.mp4", "b.mp4", "a2.mp4", "A.mp4" }));

    // The screen filters the collection, then reloads the list. Until that reload a tap plays
    // the row as shown, never another item that moved under the finger.
    collection->setFilterPredicate([](const Asset& a) { return a.name().find('a') != std::string::npos; });
    EXPECT_EQ(screen.tapAt(screen.rowPoint(0)), (std::vector<std::pair<std::string, int>> { { dir + "/c.mp4", 0 } }));
    screen.list->reloadData();
    EXPECT_EQ(screen.shownNames(), (std::vector<std::string> { "a2.mp4" }));
    EXPECT_EQ(screen.tapAt(screen.rowPoint(0)), (std::vector<std::pair<std::string, int>> { { dir + "/a2.mp4", 0 } }));
    collection->setFilterPredicate({});
    screen.list->setSortDescriptors(kByName);
    EXPECT_EQ(screen.shownNames(), (std::vector<std::string> { "A.mp4", "a2.mp4", "b.mp4", "c.mp4" }));
}

TEST(AssetTableViewTest, ResizeFrameMovesTheListAndItsTableFillsIt)
{
    ListScreen screen;
    EXPECT_EQ(screen.list->frame(), screen.content);
    EXPECT_EQ(screen.table().frame(), (ui::Rect { 0, 0, screen.content.width(), screen.content.height() }));

    std::string dir = std::string(media_dir) + "/resize";
    for (const char* f : { "a.mp4", "b.mp4" })
        writeFile(dir + "/" + f, "x");
    screen.list->setAssetCollection(screen.scanned(dir));
    screen.list->setSortDescriptors(kByName);

    const ui::Rect rects[] = {
        { 0, 44, 700, 400 },
        // Away from the pane's left edge: the table stays inside the list, not offset again.
        { 360, 100, 500, 300 },
    };
    for (const ui::Rect& rect : rects) {
        SCOPED_TRACE(rect.x());
        screen.list->resizeFrame(rect);
        screen.harness.settle();
        EXPECT_EQ(screen.list->frame(), rect);
        EXPECT_EQ(screen.table().frame(), (ui::Rect { 0, 0, rect.width(), rect.height() }));
        // The rows stay under the finger where the list now is.
        EXPECT_EQ(
            screen.tapAt(screen.rowPoint(1)), (std::vector<std::pair<std::string, int>> { { dir + "/b.mp4", 1 } }));
    }
}

} // namespace
