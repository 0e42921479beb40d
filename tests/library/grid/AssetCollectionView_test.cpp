// The media grid in the real application with its detail screen, headless: cells over real
// folders of generated pictures and clips, the four layouts, taps through the window's event
// path, playback records reaching the cells, rescans and sorting.

#include "library/AssetCollectionView.h"
#include "library/DetailViewController.h"
#include "library/LibraryLayouts.h"
#include "library/SlideCarrierView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "shell/app.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>

namespace {

using testsupport::kAfterSingleTap;
using testsupport::UiHarness;
using testsupport::writeFile;
namespace fs = std::filesystem;

// The application with its real detail screen, which holds the playback records; the grid
// lies in the screen's scroller as the screen places it.
struct Library {
    explicit Library(ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::Pad)
        : harness(testsupport::onStoppedClock(testsupport::libraryAppOptions(idiom)))
    {
    }

    std::shared_ptr<AssetCollectionView> addGrid(ui::Rect frame)
    {
        auto grid = std::make_shared<AssetCollectionView>(frame);
        detail_screen->thumbScrollView()->addSubview(grid);
        return grid;
    }

    // The folder tree lies over the leading side of the pane until it is put away.
    void hideMaster()
    {
        detail_screen->toggleMasterView();
        harness.settle();
    }

    // The window point at the middle of `view`, where a tap reaches `view` itself.
    ui::Point centreOf(ui::View* view)
    {
        ui::Rect r = view->frameInWindow();
        ui::Point p { r.midX(), r.midY() };
        EXPECT_EQ(harness.window().hitTest(p, nullptr), view);
        return p;
    }

    std::string media() const { return media_dir; }
    UiHarness harness;
};

std::string png(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> px(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    auto image = gfx::Image::fromPixels(px.data(), width, height, width * 4, gfx::PixelFormat::RGBA8);
    auto bytes = image->pngData();
    return { bytes.begin(), bytes.end() };
}

void writePicture(const std::string& path, std::uint8_t r = 200, std::uint8_t g = 40, std::uint8_t b = 40)
{
    writeFile(path, png(64, 48, r, g, b));
}

void copyClip(const std::string& target)
{
    std::string clip = testsupport::generatedMedia(
        "grid_clip.mp4", "-f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440 -t 1 -shortest");
    ASSERT_FALSE(clip.empty());
    fs::create_directories(fs::path(target).parent_path());
    fs::copy_file(clip, target, fs::copy_options::overwrite_existing);
}

AssetCollectionViewNode* cellFor(const AssetCollectionView& grid, const std::string& filename)
{
    for (const auto& node : grid.nodes())
        if (node->asset() && node->asset()->filename() == filename)
            return node.get();
    return nullptr;
}

std::vector<std::string> cellNames(const AssetCollectionView& grid)
{
    std::vector<std::string> out;
    for (const auto& node : grid.nodes())
        out.push_back(node->asset()->filename());
    std::sort(out.begin(), out.end());
    return out;
}

// The cell's rotation in whole degrees, 0 to 359.
int rotationDegrees(const ui::View& cell)
{
    auto t = cell.transform();
    double degrees = std::atan2(t.b, t.a) * 180 / std::numbers::pi;
    int whole = static_cast<int>(std::lround(degrees));
    return ((whole % 360) + 360) % 360;
}

// What the taps asked of the detail screen and the folder tree, in order.
class Recorder : public AssetCollectionViewDelegate, public EditListHolder {
public:
    std::vector<std::string> calls;
    void setItemTitle(const std::string& title) override { calls.push_back("title " + title); }
    void playVideoFromFrom2(const std::string& path, int percent, int seconds) override
    {
        calls.push_back("play " + path + " " + std::to_string(percent) + " " + std::to_string(seconds));
    }
    void playDocFrom(const std::string& path, const void*) override { calls.push_back("doc " + path); }
    void showSlideshowWindow(const std::shared_ptr<ImageAsset>& asset) override
    {
        calls.push_back("slideshow " + asset->filename());
    }
    void addToEditlist(const std::string& path) override
    {
        calls.push_back("add " + path);
        editList.insert(path);
    }
    void removeFromEditlist(const std::string& path) override
    {
        calls.push_back("remove " + path);
        editList.erase(path);
    }
    bool editListContains(const std::string& path) const override { return editList.count(path) > 0; }
    std::set<std::string> editList;
};

TEST(GridCellsTest, ShowEveryAdmittedFileOfAFolderWithItsPreviewAndTexts)
{
    Library lib;
    std::string dir = lib.media() + "/cells";
    writePicture(dir + "/Red Photo.png");
    copyClip(dir + "/clip.mp4");
    writeFile(dir + "/notes.pdf", "%PDF-1.4");
    writeFile(dir + "/upload.html", "x");
    writeFile(dir + "/readme", "x");

    auto collection = std::make_shared<AssetCollection>(dir);
    collection->startRefresh();
    lib.hideMaster();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    grid->setAssetCollection(collection);

    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "Red Photo.png", "clip.mp4", "notes.pdf" }));
    EXPECT_EQ(grid->subviews().size(), 3u);
    auto* photo = cellFor(*grid, "Red Photo.png");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->titleTextField()->text(), "Red Photo");
    // Previews are made away from the main thread and shown when they come.
    ASSERT_TRUE(lib.harness.settleUntil([&] { return photo->asset()->previewImage() != nullptr; }, 5));
    // A picture's kind label carries its pixel size.
    EXPECT_EQ(photo->kindTextField()->text(), "64x48");
    ASSERT_TRUE(photo->asset()->previewImage());
    EXPECT_EQ(photo->rootView()->asset(), photo->asset());
    EXPECT_FALSE(photo->titleCheckBox()->isHidden());
    EXPECT_TRUE(photo->playBox()->isHidden());
    EXPECT_EQ(photo->playBox()->alpha(), 0.8f);
    EXPECT_EQ(photo->titleCheckBox()->currentImage(), ui::Image::imageNamed("checkBox.png"));
    auto* clip = cellFor(*grid, "clip.mp4");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->titleTextField()->text(), "clip");
    // Never played: no record, so no codec and no time yet.
    EXPECT_EQ(clip->kindTextField()->text(), "");
    EXPECT_EQ(clip->dimensionsTextField()->text(), "");

    // The cell draws the preview into the black thumbnail area; the document's icon is not red.
    lib.harness.settle();
    ui::Rect area = photo->rootView()->convertRectToView(photo->rootView()->thumbnailArea(), nullptr);
    auto shown = lib.harness.pixel(static_cast<int>(area.midX()), static_cast<int>(area.midY()));
    EXPECT_TRUE(testsupport::near(shown, 200, 40, 40, 8)) << shown.r << "," << shown.g << "," << shown.b;

    // Another collection replaces every cell, and the old one's scans no longer reach the grid.
    std::string other = lib.media() + "/other";
    writePicture(other + "/only.png");
    auto second = std::make_shared<AssetCollection>(other);
    second->startRefresh();
    grid->setAssetCollection(second);
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "only.png" }));
    writePicture(dir + "/late.png");
    collection->startRefresh();
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "only.png" }));
    grid->setAssetCollection(nullptr);
    EXPECT_TRUE(grid->nodes().empty());
    EXPECT_TRUE(grid->subviews().empty());
}

TEST(GridCellsTest, CellsReusedByAScrollShowTheirNewItemsPreviews)
{
    // Pictures of colours far apart in a grid two cells wide, so a scroll of a screen hands cells
    // over to other items; back at the top, the previews of the first items are still kept and
    // come to the reused cells at once.
    constexpr int kPictures = 40;
    auto colourOf = [](int i) {
        auto level = [](int step) { return std::uint8_t(20 + step * 50); };
        return std::array<std::uint8_t, 3> { level(i % 5), level(i / 5 % 5), level(i / 25) };
    };
    Library lib;
    std::string dir = lib.media() + "/many";
    for (int i = 0; i < kPictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%03d.png", i);
        auto [r, g, b] = colourOf(i);
        writePicture(dir + name, r, g, b);
    }
    auto collection = std::make_shared<AssetCollection>(dir);
    collection->startRefresh();
    lib.hideMaster();
    ui::ScrollView* scroller = detail_screen->thumbScrollView();
    auto grid = lib.addGrid({ 0, 0, 2 * AssetCollectionViewNode::cellSide() + 20, 160 * kPictures });
    scroller->setContentSize(grid->frame().size);
    grid->setAssetCollection(collection);
    // The cells go from the origin to their places in the layout's animation.
    lib.harness.advance(AssetCollectionView::kLayoutDuration);

    // Every cell that shows draws its own item's picture; answers the cell of each item shown.
    auto expectOwnPictures = [&] {
        EXPECT_TRUE(lib.harness.settleUntil(
            [&] {
                return std::ranges::all_of(
                    grid->nodes(), [](const auto& node) { return node->asset()->previewImage() != nullptr; });
            },
            5));
        lib.harness.settle();
        const ui::Rect shown = scroller->frameInWindow();
        std::map<std::string, const AssetCollectionViewNode*> cells;
        for (const auto& node : grid->nodes()) {
            ui::Rect area = node->rootView()->convertRectToView(node->rootView()->thumbnailArea(), nullptr);
            if (!shown.contains(ui::Point { area.midX(), area.midY() }))
                continue;
            const std::string& name = node->asset()->filename();
            auto [r, g, b] = colourOf(std::stoi(name.substr(1, 3)));
            auto pixel = lib.harness.pixel(int(area.midX()), int(area.midY()));
            EXPECT_TRUE(testsupport::near(pixel, r, g, b, 8))
                << name << ": " << pixel.r << "," << pixel.g << "," << pixel.b;
            cells[name] = node.get();
        }
        EXPECT_FALSE(cells.empty());
        return cells;
    };
    // Held, so that no later cell takes the address of one let go.
    const std::vector<std::shared_ptr<AssetCollectionViewNode>> firstCells = grid->nodes();
    const auto atFirst = expectOwnPictures();

    scroller->setContentOffset({ 0, scroller->bounds().height() });
    lib.harness.settle();
    ASSERT_GT(scroller->contentOffset().y, 0);
    expectOwnPictures();

    scroller->setContentOffset({ 0, 0 });
    lib.harness.settle();
    int handedOver = 0;
    for (const auto& [name, cell] : expectOwnPictures())
        handedOver += atFirst.contains(name) && atFirst.at(name) != cell;
    EXPECT_GT(handedOver, 0) << "no item came back in another cell";
}

TEST(GridCellsTest, DrawsTheGridGradientAndABlackAreaForAnItemWithoutPreview)
{
    Library lib;
    auto asset = std::make_shared<ImageAsset>(lib.media() + "/nothing.zip");
    auto collection = std::make_shared<AssetCollection>(lib.media() + "/empty");
    collection->addAsset(asset);
    lib.hideMaster();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    grid->setAssetCollection(collection);
    ASSERT_EQ(grid->nodes().size(), 1u);
    // The base item makes no preview; drop whatever the type icon gave once it came.
    ASSERT_TRUE(lib.harness.settleUntil([&] { return asset->previewImage() != nullptr; }, 5));
    asset->setPreviewImage(nullptr);
    auto* slide = grid->nodes()[0]->rootView();
    slide->setNeedsDisplay();
    lib.harness.settle();
    ui::Rect area = slide->convertRectToView(slide->thumbnailArea(), nullptr);
    auto inside = lib.harness.pixel(int(area.midX()), int(area.midY()));
    EXPECT_TRUE(testsupport::near(inside, 0, 0, 0))
        << area.midX() << " " << area.midY() << ": " << inside.r << "," << inside.g << "," << inside.b;
    // Outside the area the slide's light gradient shows.
    ui::Rect cell = slide->frameInWindow();
    auto top = lib.harness.pixel(int(cell.midX()), int(cell.minY() + 4));
    EXPECT_GT(top.r, 200);

    // Beside the cells the grid's own gradient runs from near black to a dark grey.
    ui::Rect g = grid->frameInWindow();
    auto gridTop = lib.harness.pixel(int(g.midX()), int(g.minY() + 2));
    auto gridBottom = lib.harness.pixel(int(g.midX()), int(g.maxY() - 2));
    EXPECT_NEAR(gridTop.r, 0.08 * 255, 4);
    EXPECT_NEAR(gridBottom.r, 0.37 * 255, 4);
    EXPECT_EQ(gridTop.r, gridTop.b);
}

struct LayoutCase {
    const char* name;
    ui::UserInterfaceIdiom idiom;
    int style;
    ui::Rect bounds;
    int cells;
    // Expected centres and rotations of the cells, in layout order.
    std::vector<ui::Point> centres;
    std::vector<int> rotations;
};

constexpr float kTabletHalfDiagonal = 113.137085f; // sqrt(80^2 + 80^2): a fresh 160-point cell
constexpr float kPhoneHalfDiagonal = 106.066017f; // sqrt(75^2 + 75^2)
constexpr float kHalfRoot3 = 0.866025404f;

TEST(GridLayoutTest, FourLayoutsPlaceTheCellsOfBothIdioms)
{
    const float rx = (580 - 2 * kTabletHalfDiagonal) / 2, ry = (380 - 2 * kTabletHalfDiagonal) / 2;
    const float r = 190 - kTabletHalfDiagonal;
    const float phoneRx = (300 - 2 * kPhoneHalfDiagonal) / 2;
    const LayoutCase cases[] = {
        // Two phone cells per row in 320 points: the second ends exactly at the edge.
        { "wrapped phone 320", ui::UserInterfaceIdiom::Phone, 0, { 0, 0, 320, 480 }, 3,
            { { 85, 85 }, { 245, 85 }, { 85, 245 } }, { 0, 0, 0 } },
        { "wrapped tablet 700", ui::UserInterfaceIdiom::Pad, 0, { 0, 0, 700, 400 }, 5,
            { { 90, 90 }, { 260, 90 }, { 430, 90 }, { 600, 90 }, { 90, 260 } }, { 0, 0, 0, 0, 0 } },
        { "loop one cell", ui::UserInterfaceIdiom::Pad, 1, { 0, 0, 600, 400 }, 1, { { 300 + rx, 200 } }, { 0 } },
        // sin(2t) at t = 120 and 240 degrees: -sqrt(3)/2 and +sqrt(3)/2.
        { "loop three cells", ui::UserInterfaceIdiom::Pad, 1, { 0, 0, 600, 400 }, 3,
            { { 300 + rx, 200 }, { 300 - rx / 2, 200 - ry * kHalfRoot3 }, { 300 - rx / 2, 200 + ry * kHalfRoot3 } },
            { 0, 0, 0 } },
        { "loop phone", ui::UserInterfaceIdiom::Phone, 1, { 0, 0, 320, 480 }, 2,
            { { 160 + phoneRx, 240 }, { 160 - phoneRx, 240 } }, { 0, 0 } },
        { "circle one cell", ui::UserInterfaceIdiom::Pad, 3, { 0, 0, 600, 400 }, 1, { { 300 + r, 200 } }, { 90 } },
        { "circle four cells", ui::UserInterfaceIdiom::Pad, 3, { 0, 0, 600, 400 }, 4,
            { { 300 + r, 200 }, { 300, 200 + r }, { 300 - r, 200 }, { 300, 200 - r } }, { 90, 180, 270, 0 } },
    };
    Library lib;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cells take their size from the idiom when made and when laid out.
        ui::setCurrentIdiom(c.idiom);
        auto collection = std::make_shared<AssetCollection>(lib.media());
        for (int i = 0; i < c.cells; ++i)
            collection->addAsset(std::make_shared<ImageAsset>(lib.media() + "/" + std::to_string(i) + ".mkv"));
        auto grid = lib.addGrid(c.bounds);
        grid->setSubviewsLayoutType(c.style);
        grid->setAssetCollection(collection);
        ASSERT_EQ(grid->nodes().size(), std::size_t(c.cells));
        float side = c.idiom == ui::UserInterfaceIdiom::Pad ? 160 : 150;
        for (int i = 0; i < c.cells; ++i) {
            SCOPED_TRACE(i);
            const auto& cell = *grid->nodes()[i];
            EXPECT_NEAR(cell.center().x, c.centres[i].x, 0.01);
            EXPECT_NEAR(cell.center().y, c.centres[i].y, 0.01);
            EXPECT_EQ(cell.bounds().size, (ui::Size { side, side }));
            EXPECT_EQ(rotationDegrees(cell), c.rotations[i]);
        }
    }
}

TEST(GridLayoutTest, LoopKeepsItsPlacesUnlessRotatedCellsWidenTheMargin)
{
    Library lib;
    auto collection = std::make_shared<AssetCollection>(lib.media());
    for (const char* f : { "a.mkv", "b.mkv", "c.mkv" })
        collection->addAsset(std::make_shared<ImageAsset>(lib.media() + "/" + f));
    auto grid = lib.addGrid({ 0, 0, 700, 500 });
    grid->setAssetCollection(collection);
    grid->setSubviewsLayoutType(1);
    auto centres = [&] {
        std::vector<ui::Point> out;
        for (auto& node : grid->nodes())
            out.push_back(node->center());
        return out;
    };
    auto loop = centres();
    grid->setSubviewsLayoutType(1);
    EXPECT_EQ(centres(), loop);

    // The circle tilts the cells by 90, 210 and 330 degrees; their bounding boxes are larger,
    // so the next figure eight is narrower.
    grid->setSubviewsLayoutType(3);
    EXPECT_EQ(rotationDegrees(*grid->nodes()[1]), 210);
    grid->setSubviewsLayoutType(1);
    auto after = centres();
    EXPECT_LT(after[0].x - 350, loop[0].x - 350);
    EXPECT_GT(after[0].x, 350);
    for (auto& node : grid->nodes())
        EXPECT_EQ(rotationDegrees(*node), 0);
}

TEST(GridLayoutTest, ScatterKeepsTiltedCellsInsideAndMovesThemEveryTime)
{
    Library lib;
    auto collection = std::make_shared<AssetCollection>(lib.media());
    for (int i = 0; i < 6; ++i)
        collection->addAsset(std::make_shared<ImageAsset>(lib.media() + "/" + std::to_string(i) + ".mkv"));
    auto grid = lib.addGrid({ 0, 0, 700, 500 });
    grid->setAssetCollection(collection);
    auto scatter = [&] {
        grid->setSubviewsLayoutType(2);
        std::vector<ui::Point> out;
        for (auto& node : grid->nodes()) {
            ui::Point c = node->center();
            // The upright cell lies inside the grid inset by 10.
            EXPECT_GE(c.x, 10 + 80);
            EXPECT_LE(c.x, 690 - 80);
            EXPECT_GE(c.y, 10 + 80);
            EXPECT_LE(c.y, 490 - 80);
            int degrees = rotationDegrees(*node);
            EXPECT_TRUE(degrees <= 30 || degrees >= 330) << degrees;
            EXPECT_EQ(node->bounds().size, (ui::Size { 160, 160 }));
            out.push_back(c);
        }
        return out;
    };
    auto first = scatter();
    // Made within the same second, the next scatter still differs.
    auto second = scatter();
    EXPECT_NE(first, second);
    // Back to rows: the tilt is gone.
    grid->setSubviewsLayoutType(0);
    EXPECT_EQ(grid->nodes()[0]->frame(), (ui::Rect { 10, 10, 160, 160 }));
    EXPECT_TRUE(grid->nodes()[0]->transform().isIdentity());
}

TEST(GridLayoutTest, APaneNarrowerThanACellStacksTheCellsAndNoLayoutFails)
{
    Library lib(ui::UserInterfaceIdiom::Phone);
    auto collection = std::make_shared<AssetCollection>(lib.media());
    for (int i = 0; i < 3; ++i)
        collection->addAsset(std::make_shared<ImageAsset>(lib.media() + "/" + std::to_string(i) + ".mkv"));
    auto grid = lib.addGrid({ 0, 0, 100, 300 });
    grid->setAssetCollection(collection);
    // No cell fits beside the margin, so each opens a row of its own.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(grid->nodes()[i]->frame(), (ui::Rect { 10, 20.f + 160 * i, 150, 150 })) << i;
    for (int style : { 1, 2, 3, 0, 7, -1 }) {
        SCOPED_TRACE(style);
        grid->setSubviewsLayoutType(style);
        for (auto& node : grid->nodes()) {
            EXPECT_TRUE(std::isfinite(node->center().x) && std::isfinite(node->center().y));
            EXPECT_EQ(node->bounds().size, (ui::Size { 150, 150 }));
        }
    }
    // A style outside 0 to 3 leaves the cells where the last layout put them.
    EXPECT_EQ(grid->nodes()[2]->frame(), (ui::Rect { 10, 340, 150, 150 }));
    // An empty grid lays out nothing.
    auto empty = lib.addGrid({ 0, 0, 0, 0 });
    for (int style : { 0, 1, 2, 3 })
        empty->setSubviewsLayoutType(style);
    EXPECT_TRUE(empty->nodes().empty());
}

TEST(GridLayoutTest, SortDescriptorsOrderTheCellsOfALayout)
{
    Library lib;
    std::string dir = lib.media() + "/sorted";
    for (const char* f : { "B.png", "a.png", "c.png" })
        writePicture(dir + "/" + f);
    auto collection = std::make_shared<AssetCollection>(dir);
    collection->startRefresh();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    grid->setAssetCollection(collection);
    auto xOf = [&](const char* name) { return cellFor(*grid, name)->frame().x(); };

    using Comparison = SortDescriptor::Comparison;
    struct Case {
        SortDescriptor descriptor;
        std::vector<const char*> order;
    };
    const Case cases[] = {
        { { "asset.filename", true, Comparison::caseInsensitive }, { "a.png", "B.png", "c.png" } },
        { { "asset.filename", false, Comparison::caseInsensitive }, { "c.png", "B.png", "a.png" } },
        // A plain comparison puts upper case first.
        { { "asset.filename", true }, { "B.png", "a.png", "c.png" } },
        { { "asset.filename", false }, { "c.png", "a.png", "B.png" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order.front());
        grid->setSortDescriptors(std::vector<SortDescriptor> { c.descriptor });
        for (std::size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(xOf(c.order[i]), 10 + 170 * i) << c.order[i];
    }
    ASSERT_TRUE(grid->sortDescriptors());
    EXPECT_FALSE(grid->sortDescriptors()->front().ascending);
    // Clearing the order keeps the cells where they are until the next layout.
    grid->setSortDescriptors(std::nullopt);
    EXPECT_EQ(xOf("B.png"), 350);
}

TEST(GridLayoutTest, LayoutDurationIsOneSecondAndStoresItsPreferenceOnce)
{
    Library lib;
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("layoutDuration");
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    EXPECT_EQ(grid->layoutDuration(), 1.0);
    EXPECT_EQ(defaults.doubleForKey("layoutDuration"), 2.5);
    defaults.setDouble("layoutDuration", 4);
    EXPECT_EQ(grid->layoutDuration(), 1.0);
    EXPECT_EQ(defaults.doubleForKey("layoutDuration"), 4);
    EXPECT_EQ(grid->subviewsLayoutType(), 0);
    EXPECT_EQ(grid->layoutCycleInterval(), 3.0);
    EXPECT_FALSE(grid->autoCyclesLayout());
    EXPECT_EQ(grid->backgroundColor(), ui::Color::black());
}

} // namespace

namespace {

// A point of `view` (in its own bounds) in window coordinates, where a tap reaches `view`.
ui::Point tapPoint(Library& lib, ui::View* view, ui::Point local)
{
    ui::Point p = view->convertPointToView(local, nullptr);
    EXPECT_EQ(lib.harness.window().hitTest(p, nullptr), view);
    return p;
}

// Below the play button, which covers the middle of a ticked slide.
constexpr ui::Point kSlideLowerPart { 80, 130 };

// Quick taps at one place, queued at once as the window system delivers a fast double or
// triple click, so a busy machine cannot stretch them past the single-tap delay.
void tapTimes(Library& lib, ui::Point p, int taps)
{
    for (int count = 1; count <= taps; ++count) {
        for (Uint32 type : { SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP }) {
            SDL_Event e {};
            e.type = type;
            e.button.windowID = lib.harness.window().windowID();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = static_cast<Uint8>(count);
            e.button.x = static_cast<int>(p.x);
            e.button.y = static_cast<int>(p.y);
            SDL_PushEvent(&e);
        }
    }
    lib.harness.runUntil([] { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0; });
}

TEST(GridTapTest, OneTwoAndThreeTapsTickOrOpenByTypeThroughTheWindow)
{
    Library lib;
    std::string dir = lib.media() + "/taps";
    copyClip(dir + "/clip.mp4");
    writeFile(dir + "/notes.pdf", "%PDF-1.4");
    writePicture(dir + "/photo.png");
    // A playback stopped halfway: the grid resumes it at 50 percent, 5 seconds.
    detail_screen->setLastPlayedPath(dir + "/clip.mp4");
    detail_screen->writeSnapshotToFileImg(
        { { "acodec", "aac" }, { "vcodec", "h264" }, { "dur", 10 }, { "pos", 5 } }, nullptr);
    lib.hideMaster();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    Recorder recorder;
    grid->setDelegate(&recorder);
    grid->setEditListHolder(&recorder);

    struct Case {
        const char* file;
        int taps;
        std::vector<std::string> calls;
        bool ticked;
    };
    const Case cases[] = {
        { "photo.png", 1, { "title photo.png", "add " + dir + "/photo.png" }, true },
        { "clip.mp4", 1, { "title clip.mp4", "add " + dir + "/clip.mp4" }, true },
        // The second tap cancels the first one's pending tick.
        { "clip.mp4", 2, { "play " + dir + "/clip.mp4 50 5" }, false },
        { "notes.pdf", 2, { "doc " + dir + "/notes.pdf" }, false },
        { "photo.png", 2, { "slideshow photo.png" }, false },
        { "pack.zip", 2, {}, false },
        // The second tap opens; the third does nothing more.
        { "clip.mp4", 3, { "play " + dir + "/clip.mp4 50 5" }, false },
        { "photo.png", 3, { "slideshow photo.png" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " x" + std::to_string(c.taps));
        // Fresh items and an empty edit list for every case.
        recorder.editList.clear();
        auto collection = std::make_shared<AssetCollection>(dir);
        collection->startRefresh();
        collection->addAsset(std::make_shared<ImageAsset>(dir + "/pack.zip"));
        grid->setAssetCollection(collection);
        lib.harness.settle();
        auto* cell = cellFor(*grid, c.file);
        ASSERT_TRUE(cell);
        recorder.calls.clear();
        tapTimes(lib, tapPoint(lib, cell->rootView(), kSlideLowerPart), c.taps);
        lib.harness.advance(kAfterSingleTap);
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(cell->playBox()->isHidden(), !c.ticked);
        EXPECT_EQ(cell->titleCheckBox()->currentImage(),
            ui::Image::imageNamed(c.ticked ? "checkBoxChecked.png" : "checkBox.png"));
        // Opening a picture includes it in the slideshow.
        bool included = c.ticked || (c.taps > 1 && std::string(c.file) == "photo.png");
        EXPECT_EQ(cell->asset()->includedInSlideshow(), included);
    }
}

TEST(GridTapTest, ASecondSingleTapUnticksAndThePlayButtonOpens)
{
    Library lib;
    std::string dir = lib.media() + "/untick";
    copyClip(dir + "/clip.mp4");
    auto collection = std::make_shared<AssetCollection>(dir);
    collection->startRefresh();
    lib.hideMaster();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    Recorder recorder;
    grid->setDelegate(&recorder);
    grid->setEditListHolder(&recorder);
    grid->setAssetCollection(collection);
    lib.harness.settle();
    auto* cell = cellFor(*grid, "clip.mp4");
    ASSERT_TRUE(cell);
    std::string path = dir + "/clip.mp4";

    tapTimes(lib, tapPoint(lib, cell->rootView(), kSlideLowerPart), 1);
    // Nothing happens before the delay has passed.
    EXPECT_TRUE(recorder.calls.empty());
    lib.harness.advance(SlideCarrierView::kSingleTapDelay - UiHarness::kFrameSeconds);
    EXPECT_TRUE(recorder.calls.empty());
    lib.harness.advance(2 * UiHarness::kFrameSeconds);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "title clip.mp4", "add " + path }));
    ASSERT_FALSE(cell->playBox()->isHidden());
    lib.harness.settle();

    // The play button opens the ticked item as a double tap does.
    recorder.calls.clear();
    lib.harness.tap(tapPoint(lib, cell->playBox(), { 25, 25 }));
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "play " + path + " 0 0" }));

    recorder.calls.clear();
    lib.harness.tap(tapPoint(lib, cell->rootView(), kSlideLowerPart));
    lib.harness.advance(kAfterSingleTap);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "remove " + path }));
    EXPECT_TRUE(cell->playBox()->isHidden());
    EXPECT_FALSE(cell->asset()->includedInSlideshow());
    EXPECT_EQ(cell->titleCheckBox()->currentImage(), ui::Image::imageNamed("checkBox.png"));
}

TEST(GridTapTest, ServerItemsTickWithoutTheEditListAndPlayTheirAddress)
{
    Library lib;
    auto entry = [](const char* name, const char* url) {
        return std::make_shared<foundation::Dictionary>(
            foundation::Dictionary { { "NAME", name }, { "TYPE", 1 }, { "url", url } });
    };
    // Addresses on loopback that are never fetched: the openers only record them.
    std::vector<UPnPMediaItem> entries {
        entry("Song Title", "http://127.0.0.1:9/media/song.mp3"),
        // A server that gives the extension in the title only.
        entry("movie.mkv", "http://127.0.0.1:9/res/17"),
        entry("cover", "http://127.0.0.1:9/art/cover.jpg"),
    };
    auto collection = std::make_shared<AssetCollection>(entries);
    collection->startRefresh();
    lib.hideMaster();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    Recorder recorder;
    grid->setDelegate(&recorder);
    grid->setEditListHolder(&recorder);
    grid->setAssetCollection(collection);
    lib.harness.settle();
    ASSERT_EQ(grid->nodes().size(), 3u);

    auto* song = cellFor(*grid, "Song Title");
    ASSERT_TRUE(song);
    EXPECT_TRUE(song->titleCheckBox()->isHidden());
    ui::Point p = tapPoint(lib, song->rootView(), kSlideLowerPart);
    lib.harness.tap(p);
    lib.harness.advance(kAfterSingleTap);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "title Song Title" }));
    EXPECT_TRUE(song->asset()->includedInSlideshow());
    EXPECT_FALSE(song->playBox()->isHidden());
    lib.harness.tap(p);
    lib.harness.advance(kAfterSingleTap);
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "title Song Title" }));
    EXPECT_FALSE(song->asset()->includedInSlideshow());
    EXPECT_TRUE(song->playBox()->isHidden());

    struct Case {
        const char* title;
        std::string call;
    };
    const Case cases[] = {
        { "Song Title", "play http://127.0.0.1:9/media/song.mp3 0 0" },
        { "movie.mkv", "play http://127.0.0.1:9/res/17 0 0" },
        { "cover", "slideshow cover" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto* cell = cellFor(*grid, c.title);
        ASSERT_TRUE(cell);
        recorder.calls.clear();
        tapTimes(lib, tapPoint(lib, cell->rootView(), kSlideLowerPart), 2);
        lib.harness.advance(kAfterSingleTap);
        EXPECT_EQ(recorder.calls, (std::vector<std::string> { c.call }));
    }
}

TEST(GridRecordTest, ReloadAssetInfoShowsTheNewRecordOfThatFileOnly)
{
    Library lib;
    std::string dir = lib.media() + "/records";
    copyClip(dir + "/clip.mp4");
    copyClip(dir + "/other.mp4");
    auto collection = std::make_shared<AssetCollection>(dir);
    collection->startRefresh();
    lib.hideMaster();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    grid->setAssetCollection(collection);
    auto* clip = cellFor(*grid, "clip.mp4");
    auto* other = cellFor(*grid, "other.mp4");
    ASSERT_TRUE(clip && other);
    std::string path = dir + "/clip.mp4";

    // A stop without a video codec or a picture: the audio codec shows.
    detail_screen->setLastPlayedPath(path);
    detail_screen->writeSnapshotToFileImg(
        { { "acodec", "aac" }, { "vcodec", "" }, { "dur", 65 }, { "pos", 5 } }, nullptr);
    grid->reloadAssetInfo(path);
    EXPECT_EQ(clip->kindTextField()->text(), "aac");
    EXPECT_EQ(clip->dimensionsTextField()->text(), "0:05/1:05");
    EXPECT_EQ(clip->asset()->pos2(), 5);
    EXPECT_EQ(other->kindTextField()->text(), "");
    EXPECT_EQ(other->dimensionsTextField()->text(), "");

    // A stop with a picture: the video codec shows and the thumbnail becomes the preview.
    auto green = gfx::Image::fromData([] {
        auto s = png(48, 32, 30, 200, 30);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }());
    detail_screen->writeSnapshotToFileImg(
        { { "acodec", "aac" }, { "vcodec", "h264" }, { "dur", 65 }, { "pos", 30 } }, green.get());
    grid->reloadAssetInfo(path);
    EXPECT_EQ(clip->kindTextField()->text(), "h264");
    EXPECT_EQ(clip->dimensionsTextField()->text(), "0:30/1:05");
    EXPECT_EQ(clip->titleTextField()->text(), "clip");
    lib.harness.settle();
    ui::Rect area = clip->rootView()->convertRectToView(clip->rootView()->thumbnailArea(), nullptr);
    auto shown = lib.harness.pixel(int(area.midX()), int(area.midY()));
    EXPECT_TRUE(testsupport::near(shown, 30, 200, 30, 8)) << shown.r << "," << shown.g << "," << shown.b;

    // A record with neither codec leaves the label as it was; an unknown path changes nothing.
    detail_screen->writeSnapshotToFileImg(
        { { "acodec", "" }, { "vcodec", "" }, { "dur", 65 }, { "pos", 60 } }, nullptr);
    grid->reloadAssetInfo(path);
    EXPECT_EQ(clip->kindTextField()->text(), "h264");
    EXPECT_EQ(clip->dimensionsTextField()->text(), "1:00/1:05");
    grid->reloadAssetInfo(dir + "/absent.mp4");
    EXPECT_EQ(other->dimensionsTextField()->text(), "");
}

TEST(GridScanTest, RescansAddAndRemoveCellsForTheRightItems)
{
    Library lib;
    std::string dir = lib.media() + "/rescan";
    writePicture(dir + "/a.png");
    writePicture(dir + "/b.png");
    auto collection = std::make_shared<AssetCollection>(dir);
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    // Cells arrive one notification at a time while the first scan runs.
    grid->setAssetCollection(collection);
    EXPECT_TRUE(grid->nodes().empty());
    collection->startRefresh();
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "a.png", "b.png" }));

    fs::remove(dir + "/a.png");
    writePicture(dir + "/c.png");
    collection->startRefresh();
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "b.png", "c.png" }));
    EXPECT_EQ(grid->subviews().size(), 2u);
    for (auto& node : grid->nodes())
        EXPECT_EQ(node->titleTextField()->text() + ".png", node->asset()->filename());
    // The survivors are laid out again in rows.
    std::vector<float> xs;
    for (auto& node : grid->nodes())
        xs.push_back(node->frame().x());
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float> { 10, 180 }));

    // With a filter on the collection, scan indexes and cells no longer line up by position:
    // a filtered-out file gets no cell, and a removal still takes the right one.
    collection->setFilterPredicate([](const Asset& a) { return a.filename().front() != 'x'; });
    writePicture(dir + "/x.png");
    writePicture(dir + "/d.png");
    collection->startRefresh();
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "b.png", "c.png", "d.png" }));
    fs::remove(dir + "/c.png");
    collection->startRefresh();
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "b.png", "d.png" }));

    // A filtered-out item ahead of the others in scan order: positions would point past the
    // arranged items, the items themselves do not.
    auto filtered = std::make_shared<AssetCollection>(dir);
    filtered->setFilterPredicate([](const Asset& a) { return a.filename().front() != 'x'; });
    grid->setAssetCollection(filtered);
    for (const char* f : { "x.png", "b.png", "d.png" })
        filtered->addAsset(std::make_shared<ImageAsset>(dir + "/" + f));
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "b.png", "d.png" }));
    filtered->removeAsset(filtered->rawAssets()[2].get());
    EXPECT_EQ(cellNames(*grid), (std::vector<std::string> { "b.png" }));

    // A grid that is gone hears of no more scans.
    grid->removeFromSuperview();
    grid.reset();
    writePicture(dir + "/e.png");
    collection->startRefresh();
    EXPECT_TRUE(collection->assetForFilename("e.png"));
}

TEST(GridScanTest, ACellRemovedWithATapPendingDropsTheTap)
{
    Library lib;
    std::string dir = lib.media() + "/pending";
    writePicture(dir + "/gone.png");
    auto collection = std::make_shared<AssetCollection>(dir);
    collection->startRefresh();
    lib.hideMaster();
    auto grid = lib.addGrid({ 0, 0, 700, 400 });
    Recorder recorder;
    grid->setDelegate(&recorder);
    grid->setEditListHolder(&recorder);
    grid->setAssetCollection(collection);
    lib.harness.settle();
    auto* cell = cellFor(*grid, "gone.png");
    ASSERT_TRUE(cell);
    auto asset = cell->asset();
    lib.harness.tap(tapPoint(lib, cell->rootView(), kSlideLowerPart));
    fs::remove(dir + "/gone.png");
    collection->startRefresh();
    EXPECT_TRUE(grid->nodes().empty());
    lib.harness.advance(kAfterSingleTap);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_FALSE(asset->includedInSlideshow());
}

} // namespace
