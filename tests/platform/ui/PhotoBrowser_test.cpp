// The photo browser: the picture shown, swiping through the pictures within their bounds, and
// Done closing it.

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhotoBrowser.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ui;
using testsupport::UiHarness;

namespace {

// Feeds solid-colour pictures to the browser through a delegate, then tells which one shows by the
// pixel at one fixed point of the window. The delegate answers an index past the end with null.
// The test then walks a single path: present inside a navigation controller, swipe forward, swipe
// beyond each end, and close through the bar button. Red stands for index 0 and blue for index 1,
// so index and pixel can be checked against each other.
struct Photos : PhotoBrowserDelegate {
    std::vector<std::shared_ptr<gfx::Image>> pictures;
    std::size_t numberOfPhotosInPhotoBrowser() override { return pictures.size(); }
    std::shared_ptr<gfx::Image> photoBrowserPhotoAtIndex(std::size_t i) override
    {
        return i < pictures.size() ? pictures[i] : nullptr;
    }
};

std::shared_ptr<gfx::Image> solid(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Every byte starts at 255 and the loop writes only the first three of each four, which leaves
    // alpha opaque.
    std::vector<std::uint8_t> px(40 * 30 * 4, 255);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    return gfx::Image::fromPixels(px.data(), 40, 30, 40 * 4, gfx::PixelFormat::RGBA8);
}

TEST(PhotoBrowserTest, ShowsOnePictureAtATimeSwipesWithinTheListAndClosesOnDone)
{
    UiHarness ui;
    Photos photos;
    photos.pictures = { solid(255, 0, 0), solid(0, 0, 255) };
    auto browser = std::make_shared<PhotoBrowser>(&photos);
    auto nav = std::make_shared<NavigationController>(browser);
    auto root = ui.window().rootViewController();
    root->presentViewController(nav, false);
    ui.settle();
    EXPECT_TRUE(testsupport::near(ui.pixel(512, 400), 255, 0, 0));
    // The title counts from one, while currentIndex() counts from zero.
    EXPECT_EQ(browser->title(), "1 / 2");

    ui.drag({ 700, 400 }, { 400, 400 }, 6, 0.01);
    ui.settle();
    EXPECT_EQ(browser->currentIndex(), 1u);
    EXPECT_TRUE(testsupport::near(ui.pixel(512, 400), 0, 0, 255));
    // Past the last picture nothing changes.
    ui.drag({ 700, 400 }, { 400, 400 }, 6, 0.01);
    EXPECT_EQ(browser->currentIndex(), 1u);
    // Two swipes back from index 1: the first reaches 0 and the second has nowhere to go, so it
    // tests the lower bound.
    ui.drag({ 400, 400 }, { 700, 400 }, 6, 0.01);
    ui.drag({ 400, 400 }, { 700, 400 }, 6, 0.01);
    EXPECT_EQ(browser->currentIndex(), 0u);

    browser->navigationItem().rightBarButtonItem()->performAction();
    ui.settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

} // namespace
