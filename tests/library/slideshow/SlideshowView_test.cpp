// The slideshow's picture view in a real window: every style runs to its end and leaves the new
// picture showing, transitions replace each other, and missing pictures leave black.

#include "library/SlideshowFilterTransition.h"
#include "library/SlideshowView.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Transition.h"
#include "shell/AppGlobals.h"
#include "shell/UIStrings.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <climits>

using testsupport::near;
using testsupport::UiHarness;

namespace {

// The view, and the picture shown in it: 200 x 300 in a 400 x 300 view, so black bands of 100
// points lie left and right of the picture.
const ui::Rect kFrame(0, 0, 400, 300);
const ui::Point kPicture { 200, 150 };
const ui::Point kBands[] = { { 50, 150 }, { 350, 150 } };

std::shared_ptr<gfx::Image> solid(gfx::Color c, int width = 200, int height = 300)
{
    std::vector<std::uint8_t> bytes(size_t(width) * height * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = std::uint8_t(c.red * 255);
        bytes[i + 1] = std::uint8_t(c.green * 255);
        bytes[i + 2] = std::uint8_t(c.blue * 255);
        bytes[i + 3] = 255;
    }
    return gfx::Image::fromPixels(bytes.data(), width, height, width * 4, gfx::PixelFormat::RGBA8);
}

const gfx::Color kRed(1, 0, 0), kBlue(0, 0, 1), kGreen(0, 1, 0);

class Slideshow : public ::testing::Test {
protected:
    // A view in the window showing a red picture, with no transition running.
    std::shared_ptr<SlideshowView> showingRed(int style)
    {
        auto view = std::make_shared<SlideshowView>(kFrame);
        view->awakeFromNib();
        view->setTransitionStyle(style);
        view->transitionToImage(solid(kRed));
        ui.rootView().addSubview(view);
        EXPECT_TRUE(ui.settle(4));
        EXPECT_TRUE(near(ui.pixel(int(kPicture.x), int(kPicture.y)), 255, 0, 0));
        return view;
    }

    // The layers that draw transitions over the view.
    int overlays(const char* name)
    {
        int n = 0;
        for (auto& l : ui.rootView().layer().sublayers())
            n += l->name() == name;
        return n;
    }
    int anyOverlays() { return overlays("transition") + overlays(SlideshowFilterTransition::kLayerName); }

    bool transitionRunning(const SlideshowView& view)
    {
        return ui::Animator::shared().isAnimating(&view, ui::kLayerTransitionKey);
    }

    // The window's picture as it is drawn now.
    UiHarness::Pixel drawnPixel(ui::Point p)
    {
        ui::Window::displayAll();
        int w = 0, h = 0;
        auto pixels = ui.window().readPixels(&w, &h);
        const std::uint8_t* q = &pixels[(size_t(p.y) * w + size_t(p.x)) * 4];
        return { q[0], q[1], q[2], q[3] };
    }

    void expectShowing(
        SlideshowView& view, const std::shared_ptr<gfx::Image>& image, int r, int g, int b, const std::string& what)
    {
        ASSERT_NE(view.currentImageView(), nullptr) << what;
        EXPECT_EQ(view.currentImageView()->image(), image) << what;
        EXPECT_EQ(view.subviews().size(), 1u) << what << ": the old picture's view is gone";
        EXPECT_TRUE(near(ui.pixel(int(kPicture.x), int(kPicture.y)), r, g, b)) << what;
        for (ui::Point band : kBands)
            EXPECT_TRUE(near(ui.pixel(int(band.x), int(band.y)), 0, 0, 0)) << what << " at " << band.x;
        EXPECT_EQ(anyOverlays(), 0) << what << ": nothing of the transition is left";
    }

    // The toolkit's clock moves only when a test moves it: a frame mid-transition is the one asked for.
    UiHarness ui { UiHarness::Options { .manualClock = true } };
};

} // namespace

TEST(SlideshowStyles, LabelsNameTheMenuStylesByRowAndTheFiltersByName)
{
    uiStrings[SLIDESHOW_TRANSITION_STRING_SLOT] = "Effect ";
    const std::pair<int, const char*> cases[] = {
        { 0, "Effect 1" },
        { 1, "Effect 2" },
        { 2, "Effect 3" },
        { 3, "Effect 4" },
        { 4, "Copy Machine" },
        { 5, "Disintergrade" },
        { 6, "Disssolve" },
        { 7, "Flash" },
        { 8, "Mod" },
        { 9, "Page Curl" },
        { 10, "Ripple" },
        { 11, "Swipe" },
        { 12, "" },
        { -1, "" },
        { INT_MIN, "" },
    };
    for (auto [style, label] : cases)
        EXPECT_EQ(slideshow_transition_label(style), label) << "style " << style;
}

// Each style, and two values outside the table, run for a second and leave the new picture.
class EveryStyle : public Slideshow, public ::testing::WithParamInterface<int> { };

TEST_P(EveryStyle, RunsToItsEndAndLeavesTheNewPictureShowing)
{
    int style = GetParam();
    auto view = showingRed(style);
    auto blue = solid(kBlue);
    view->transitionToImage(blue);
    ASSERT_TRUE(transitionRunning(*view));
    // Styles 0 to 3 are the toolkit's; the others draw a filter.
    const char* drawnBy = style >= 0 && style < 4 ? "transition" : SlideshowFilterTransition::kLayerName;
    EXPECT_EQ(overlays(drawnBy), 1);
    EXPECT_EQ(anyOverlays(), 1);
    ui.advance(SLIDESHOW_TRANSITION_DURATION - UiHarness::kFrameSeconds);
    EXPECT_TRUE(transitionRunning(*view)) << "a frame before its end";
    ui.advance(UiHarness::kFrameSeconds);
    EXPECT_FALSE(transitionRunning(*view)) << "at its end";
    ui.settle();
    expectShowing(*view, blue, 0, 0, 255, "style " + std::to_string(style));
    EXPECT_EQ(view->layer().position(), (ui::Point { 200, 150 })) << "the view is back in place";
}

INSTANTIATE_TEST_SUITE_P(Styles, EveryStyle, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1));

TEST_F(Slideshow, HalfWayTheWindowShowsBothPictures)
{
    struct Case {
        int style;
        const char* what;
        // Where the new picture shows first and where the old one stays longest; equal for mixes.
        ui::Point newAt, oldAt;
    };
    const Case cases[] = {
        { 0, "fade", kPicture, kPicture },
        { 6, "dissolve", kPicture, kPicture },
        { 11, "swipe from the left", { 20, 150 }, { 380, 150 } },
        { 2, "push from the left", { 20, 150 }, { 380, 150 } },
    };
    auto view = showingRed(0);
    bool red = true;
    for (const Case& c : cases) {
        view->setTransitionStyle(c.style);
        ASSERT_TRUE(ui.settle(3));
        red = !red;
        // Pictures as large as the view, so nothing but the two pictures moves.
        view->transitionToImage(solid(red ? kRed : kBlue, 400, 300));
        ui.advance(SLIDESHOW_TRANSITION_DURATION / 2);
        UiHarness::Pixel n = drawnPixel(c.newAt), o = drawnPixel(c.oldAt);
        // How much more of the new colour than of the old one a pixel shows.
        auto lead = [red](const UiHarness::Pixel& p) { return red ? p.r - p.b : p.b - p.r; };
        if (c.newAt == c.oldAt) {
            EXPECT_TRUE(n.r > 50 && n.r < 205 && n.b > 50 && n.b < 205)
                << c.what << ": " << n.r << " " << n.g << " " << n.b;
            EXPECT_NEAR(n.r + n.b, 255, 12) << c.what;
        } else {
            EXPECT_GT(lead(n), 100) << c.what << ": new side " << n.r << " " << n.b;
            EXPECT_LT(lead(o), -100) << c.what << ": old side " << o.r << " " << o.b;
        }
        ASSERT_TRUE(ui.settle(3));
        EXPECT_TRUE(near(ui.pixel(20, 150), red ? 255 : 0, 0, red ? 0 : 255)) << c.what;
    }
}

TEST_F(Slideshow, ANewTransitionTakesOverFromWhatTheWindowShows)
{
    struct Case {
        int first, second;
    };
    // Filter over filter, toolkit over filter, filter over toolkit.
    const Case cases[] = { { 6, 11 }, { 6, 3 }, { 1, 6 } };
    for (const Case& c : cases) {
        std::string what = std::to_string(c.second) + " during " + std::to_string(c.first);
        auto view = showingRed(c.first);
        view->transitionToImage(solid(kBlue));
        ui.advance(0.4 * SLIDESHOW_TRANSITION_DURATION);
        UiHarness::Pixel mid = drawnPixel({ 300, 150 });
        view->setTransitionStyle(c.second);
        auto green = solid(kGreen);
        view->transitionToImage(green);
        // One transition runs, starting from the picture the window showed, not from either picture.
        EXPECT_EQ(anyOverlays(), 1) << what;
        EXPECT_TRUE(transitionRunning(*view)) << what;
        if (c.second == 6) {
            UiHarness::Pixel first = drawnPixel({ 300, 150 });
            EXPECT_TRUE(near(first, mid.r, mid.g, mid.b, 12))
                << what << ": " << first.r << " " << first.g << " " << first.b << " after " << mid.r << " " << mid.g
                << " " << mid.b;
        }
        ASSERT_TRUE(ui.settle()) << what;
        expectShowing(*view, green, 0, 255, 0, what);
        view->removeFromSuperview();
        ui.settle();
    }
}

TEST_F(Slideshow, AViewTakenAwayMidTransitionLeavesNothingOfItBehind)
{
    ui.rootView().setBackgroundColor(kGreen);
    // Kept by its screen, or gone with it.
    for (bool destroyed : { false, true }) {
        auto view = showingRed(6);
        view->transitionToImage(solid(kBlue));
        ui.advance(0.2 * SLIDESHOW_TRANSITION_DURATION);
        ASSERT_EQ(overlays(SlideshowFilterTransition::kLayerName), 1);
        view->removeFromSuperview();
        if (destroyed) {
            view.reset();
            EXPECT_EQ(anyOverlays(), 0);
        }
        ui.advance(0.1 * SLIDESHOW_TRANSITION_DURATION);
        EXPECT_TRUE(near(drawnPixel(kPicture), 0, 255, 0)) << (destroyed ? "destroyed" : "removed");
        ASSERT_TRUE(ui.settle(3));
        EXPECT_EQ(anyOverlays(), 0);
    }
}

TEST_F(Slideshow, ChangingTheStyleStartsItsTransitionAtOnceAndTheSameStyleDoesNothing)
{
    auto view = showingRed(0);
    EXPECT_EQ(view->transitionStyle(), 0);
    view->setTransitionStyle(0);
    EXPECT_FALSE(transitionRunning(*view));
    EXPECT_EQ(anyOverlays(), 0);

    view->setTransitionStyle(9);
    EXPECT_EQ(view->transitionStyle(), 9);
    EXPECT_TRUE(transitionRunning(*view)) << "before any picture changes";
    EXPECT_EQ(overlays(SlideshowFilterTransition::kLayerName), 1);
    ASSERT_TRUE(ui.settle(3));
    view->setTransitionStyle(9);
    EXPECT_FALSE(transitionRunning(*view));

    // The same picture again is still a change: a new image view, and a transition.
    auto shown = view->currentImageView();
    auto image = shown->image();
    view->transitionToImage(image);
    EXPECT_TRUE(transitionRunning(*view));
    EXPECT_NE(view->currentImageView(), shown);
    EXPECT_EQ(shown->superview(), nullptr);
    ASSERT_TRUE(ui.settle(3));
    expectShowing(*view, image, 255, 0, 0, "the same picture");
}

TEST_F(Slideshow, AMissingOrUnreadablePictureLeavesTheViewBlack)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "broken.jpg", "\xff\xd8\xff\xe0 not really a picture");
    testsupport::writeFile(dir / "empty.png", "");
    struct Case {
        std::string path;
        int style;
    };
    const Case cases[] = { { dir / "missing.jpg", 6 }, { dir / "broken.jpg", 0 }, { dir / "empty.png", 10 } };
    for (const Case& c : cases) {
        auto view = showingRed(c.style);
        auto picture = gfx::Image::fromFile(c.path);
        EXPECT_EQ(picture, nullptr) << c.path;
        view->transitionToImage(picture);
        EXPECT_EQ(view->currentImageView(), nullptr) << c.path;
        EXPECT_TRUE(view->subviews().empty()) << c.path;
        ASSERT_TRUE(ui.settle(3));
        EXPECT_TRUE(near(ui.pixel(int(kPicture.x), int(kPicture.y)), 0, 0, 0)) << c.path;
        EXPECT_EQ(anyOverlays(), 0) << c.path;
        view->removeFromSuperview();
    }
}

TEST_F(Slideshow, FilterImagesComeFromTheBundleAndAMissingOneStaysEmpty)
{
    auto view = std::make_shared<SlideshowView>(kFrame);
    view->awakeFromNib();
    ASSERT_NE(view->inputShadingImage(), nullptr);
    ASSERT_NE(view->inputMaskImage(), nullptr);
    EXPECT_GT(view->inputMaskImage()->pixelWidth(), 0);

    // No shading image, and a mask that does not decode: the filters run without them.
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "transitionmask.jpg", "garbage");
    view->loadFilterImages(foundation::Bundle(dir.path()));
    EXPECT_EQ(view->inputShadingImage(), nullptr);
    EXPECT_EQ(view->inputMaskImage(), nullptr);
    view->transitionToImage(solid(kRed));
    ui.rootView().addSubview(view);
    ASSERT_TRUE(ui.settle(3));
    for (int style : { 5, 9 }) {
        view->setTransitionStyle(style);
        auto blue = solid(style == 5 ? kBlue : kGreen);
        view->transitionToImage(blue);
        EXPECT_EQ(overlays(SlideshowFilterTransition::kLayerName), 1);
        ASSERT_TRUE(ui.settle(3));
        expectShowing(*view, blue, 0, style == 5 ? 0 : 255, style == 5 ? 255 : 0, "style " + std::to_string(style));
    }
}

TEST(SlideshowLayout, OnThePhoneTheViewTakesTheWholeScreen)
{
    struct Case {
        ui::UserInterfaceIdiom idiom;
        ui::Rect frame;
    };
    const Case cases[] = {
        { ui::UserInterfaceIdiom::Phone, { 0, 0, 320, 480 } },
        { ui::UserInterfaceIdiom::Pad, kFrame },
    };
    for (const Case& c : cases) {
        UiHarness ui(UiHarness::Options { c.idiom, {} });
        screen_width = 320;
        screen_height = 480;
        SlideshowView view(kFrame);
        view.awakeFromNib();
        EXPECT_EQ(view.frame(), c.frame);
        view.setFrameSize({ 0, 0, 1024, 768 });
        EXPECT_EQ(view.frame(), ui::Rect(0, 0, 1024, 768));
    }
}
