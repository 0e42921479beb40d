// The slideshow filters: which filter and inputs each style gives, and what the GL drawing shows
// at the start, the end and half way.

#include "library/SlideshowFilter.h"
#include "library/SlideshowFilterRenderer.h"
#include "tests/support/UiHarness.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

using testsupport::UiHarness;

namespace {

// Checks slideshow filters at two levels: the kind and inputs that a style number yields, and the
// pixels that those filters draw. The first two tests need no window; they build a filter from a
// style, a view rectangle and optional images, then compare its fields. The drawing tests share a
// fixture that renders a red picture turning into a blue one at a given time, reads the
// framebuffer back and samples single points. Test images are computed pixel by pixel from a
// colour function whose components must lie within 0 to 1, so expected values can be worked out by
// hand.
std::shared_ptr<gfx::Image> pictureOf(int width, int height, const std::function<gfx::Color(int x, int y)>& colour)
{
    std::vector<std::uint8_t> bytes(size_t(width) * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            gfx::Color c = colour(x, y);
            std::uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
            // The conversion to a byte truncates, so adding 0.5 rounds to nearest: 0.5 gives 128
            // and 1 gives 255.5, stored as 255.
            p[0] = std::uint8_t(c.red * 255 + 0.5f);
            p[1] = std::uint8_t(c.green * 255 + 0.5f);
            p[2] = std::uint8_t(c.blue * 255 + 0.5f);
            p[3] = std::uint8_t(c.alpha * 255 + 0.5f);
        }
    return gfx::Image::fromPixels(bytes.data(), width, height, width * 4, gfx::PixelFormat::RGBA8);
}

std::shared_ptr<gfx::Image> solid(int width, int height, gfx::Color c)
{
    return pictureOf(width, height, [c](int, int) { return c; });
}

} // namespace

TEST(SlideshowFilterInputs, StylesNameTheirFilterAndOutOfRangeValuesGiveTheRipple)
{
    auto shading = solid(64, 32, gfx::Color::white());
    auto mask = solid(512, 384, gfx::Color::black());
    struct Case {
        int style;
        SlideshowFilterKind kind;
    };
    // Styles 4 to 11 each have a kind of their own. The values around them must fall back to the
    // ripple, and the two integer limits would catch a range check that overflows while offsetting
    // the style.
    const Case cases[] = {
        { 4, SlideshowFilterKind::copyMachine },
        { 5, SlideshowFilterKind::disintegrateWithMask },
        { 6, SlideshowFilterKind::dissolve },
        { 7, SlideshowFilterKind::flash },
        { 8, SlideshowFilterKind::mod },
        { 9, SlideshowFilterKind::pageCurl },
        { 10, SlideshowFilterKind::ripple },
        { 11, SlideshowFilterKind::swipe },
        { 12, SlideshowFilterKind::ripple },
        { -1, SlideshowFilterKind::ripple },
        { INT_MIN, SlideshowFilterKind::ripple },
        { INT_MAX, SlideshowFilterKind::ripple },
    };
    gfx::Rect bounds(10, 20, 400, 300);
    for (const Case& c : cases) {
        auto f = SlideshowFilter::forStyle(c.style, bounds, shading, mask);
        EXPECT_EQ(f.kind(), c.kind) << "style " << c.style;
        EXPECT_EQ(f.extent(), bounds) << "style " << c.style;
        // The centre is that of the view including its origin: 10 + 400 / 2 = 210 and 20 + 300 / 2
        // = 170.
        EXPECT_EQ(f.center(), (gfx::Point { 210, 170 })) << "style " << c.style;
        // Only the filters that take the images get them.
        bool shaded = c.kind == SlideshowFilterKind::pageCurl || c.kind == SlideshowFilterKind::ripple;
        // Comparing two booleans checks both directions: a kind that uses the shading must hold
        // this very image, and the others must not.
        EXPECT_EQ(f.shadingImage() == shading, shaded) << "style " << c.style;
        EXPECT_EQ(f.maskImage() == mask, c.kind == SlideshowFilterKind::disintegrateWithMask) << "style " << c.style;
    }
    auto curl = SlideshowFilter::forStyle(9, bounds, shading, mask);
    // Minus a quarter of pi, that is 45 degrees, in radians.
    EXPECT_FLOAT_EQ(curl.angle(), -0.7853982f);
    EXPECT_EQ(curl.backsideImage(), shading);
}

TEST(SlideshowFilterInputs, TheMaskIsScaledToCoverTheView)
{
    struct Case {
        float width, height;
        int maskWidth, maskHeight;
        float scale, aspect;
    };
    // The scale is view height over mask height, and the aspect ratio is the width's own factor
    // divided by that scale. For a 320 x 480 view and a 640 x 480 mask, the scale is 480 / 480 = 1
    // and the ratio (320 / 640) / 1 = 0.5.
    const Case cases[] = {
        { 1024, 768, 512, 384, 2, 1 },
        { 768, 1024, 512, 384, 1024.0f / 384, (768.0f / 512) / (1024.0f / 384) },
        { 320, 480, 640, 480, 1, 0.5f },
    };
    for (const Case& c : cases) {
        auto mask = solid(c.maskWidth, c.maskHeight, gfx::Color::white());
        auto f = SlideshowFilter::forStyle(5, { 0, 0, c.width, c.height }, nullptr, mask);
        EXPECT_FLOAT_EQ(f.maskScale(), c.scale) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(f.maskAspectRatio(), c.aspect) << c.width << "x" << c.height;
        // Scaled, the mask is exactly the view's size.
        EXPECT_FLOAT_EQ(c.maskWidth * f.maskScale() * f.maskAspectRatio(), c.width);
        EXPECT_FLOAT_EQ(c.maskHeight * f.maskScale(), c.height);
    }
    // Without a mask (or with an empty view) the filter gets no mask input.
    auto none = SlideshowFilter::forStyle(5, { 0, 0, 1024, 768 }, nullptr, nullptr);
    EXPECT_EQ(none.maskImage(), nullptr);
    // With a height of 0 the scale would be 0 and the aspect ratio 0 / 0, so the mask has to be
    // dropped even though one was passed.
    auto empty = SlideshowFilter::forStyle(5, { 0, 0, 0, 0 }, nullptr, solid(8, 8, gfx::Color::white()));
    EXPECT_EQ(empty.maskImage(), nullptr);
}

namespace {

constexpr int W = 200;
constexpr int H = 150;

// The channels are ints so that failure messages print them as numbers; a std::uint8_t would be
// streamed as a character.
struct Pixel {
    int r, g, b;
};

// Draws filters into a framebuffer of the window's context and reads them back.
class FilterDrawing : public ::testing::Test {
protected:
    void TearDown() override
    {
        // GL objects have to be freed while their context is current, which is no longer assured
        // once the members' destructors run.
        ui.window().withGLContext([&] {
            renderer.releaseGL();
            target.reset();
        });
    }

    // Rows of the result from the top.
    std::vector<std::uint8_t> draw(const SlideshowFilter& filter, float time)
    {
        std::vector<std::uint8_t> pixels(size_t(W) * H * 4);
        ui.window().withGLContext([&] {
            // Created on the first draw, since it needs a current context, and reused by later
            // draws of the same test.
            if (!target)
                target = gfx::Framebuffer::create(W, H);
            ASSERT_TRUE(target);
            std::string error;
            ASSERT_TRUE(renderer.draw(filter, from, to, time, { target->id(), W, H, 1 }, &error)) << error;
            // glReadPixels reads from the bound framebuffer, so binding here keeps the result
            // independent of what the renderer left bound.
            target->bind();
            glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
        std::vector<std::uint8_t> rows(pixels.size());
        // GL returns the bottom row first. Copying row H - 1 - y to row y turns that over: row 0
        // of the result is row 149 of the read.
        for (int y = 0; y < H; y++)
            std::copy_n(&pixels[size_t(H - 1 - y) * W * 4], W * 4, &rows[size_t(y) * W * 4]);
        return rows;
    }

    // The coordinates are not checked: x must be below W and y below H, counted from the top left.
    static Pixel at(const std::vector<std::uint8_t>& rows, int x, int y)
    {
        const std::uint8_t* p = &rows[(size_t(y) * W + x) * 4];
        return { p[0], p[1], p[2] };
    }

    // Declared first and therefore destroyed last, after the renderer and framebuffer that were
    // used with its window.
    UiHarness ui;
    SlideshowFilterRenderer renderer;
    std::unique_ptr<gfx::Framebuffer> target;
    // Neither picture contains green, so red and blue alone tell how much of each is showing.
    std::shared_ptr<gfx::Image> from = solid(W, H, gfx::Color(1, 0, 0));
    std::shared_ptr<gfx::Image> to = solid(W, H, gfx::Color(0, 0, 1));
};

} // namespace

TEST_F(FilterDrawing, EveryFilterStartsOnTheOldPictureAndEndsOnTheNew)
{
    // Opacity climbs from 0 in the first column to 1 in the last, 63 / 63.
    auto shading = pictureOf(64, 16, [](int x, int) { return gfx::Color(1, 1, 1, x / 63.0f); });
    // Diagonal stripes in seven grey levels: x + y = 10 leaves 3, and 3 / 6 is mid grey.
    auto mask = pictureOf(100, 75, [](int x, int y) { return gfx::Color::gray((x + y) % 7 / 6.0f); });
    for (int style = 4; style < 12; style++)
        for (bool images : { true, false }) {
            auto f
                = SlideshowFilter::forStyle(style, { 0, 0, W, H }, images ? shading : nullptr, images ? mask : nullptr);
            auto start = draw(f, 0);
            auto end = draw(f, 1);
            // Samples a 12 x 12 grid whose last point is 189,145. The ASSERTs end the test at the
            // first wrong point instead of reporting each one.
            for (int y = 2; y < H; y += 13)
                for (int x = 2; x < W; x += 17) {
                    Pixel s = at(start, x, y), e = at(end, x, y);
                    ASSERT_TRUE(s.r >= 252 && s.g <= 3 && s.b <= 3)
                        << "style " << style << (images ? "" : " without images") << " starts at " << x << "," << y
                        << ": " << s.r << " " << s.g << " " << s.b;
                    ASSERT_TRUE(e.r <= 3 && e.g <= 3 && e.b >= 252)
                        << "style " << style << (images ? "" : " without images") << " ends at " << x << "," << y
                        << ": " << e.r << " " << e.g << " " << e.b;
                }
        }
}

TEST_F(FilterDrawing, HalfWayEachFilterShowsBothPicturesWhereItsShapeSays)
{
    // Left half black, right half white: the black part goes first.
    auto mask = pictureOf(100, 75, [](int x, int) { return x < 50 ? gfx::Color::black() : gfx::Color::white(); });
    // An even mix of about 128 red and 128 blue satisfies neither this test nor the next, so a
    // point counts only when one picture clearly dominates.
    auto isNew = [](Pixel p) { return p.b > 200 && p.r < 60; };
    auto isOld = [](Pixel p) { return p.r > 200 && p.b < 60; };
    struct Case {
        int style;
        const char* what;
        // Points that show the new picture half way, and points that still show the old one.
        std::vector<std::pair<int, int>> newAt, oldAt;
    };
    // The 100 x 75 mask is scaled by 2, which puts its black and white border at x = 100. The
    // disintegrate points lie on both sides of it, at 80 and 120.
    const Case cases[] = {
        { 4, "copy machine: the bar has passed the left side", { { 10, 75 } }, { { 190, 75 } } },
        { 5, "disintegrate: the dark half of the mask is gone", { { 20, 20 }, { 80, 130 } },
            { { 120, 20 }, { 190, 130 } } },
        { 9, "page curl: lifted from the lower right", { { 190, 140 } }, { { 5, 5 } } },
        { 10, "ripple: the ring has left the middle", { { 100, 75 } }, { { 1, 1 }, { 198, 148 } } },
        { 11, "swipe: from the left", { { 2, 75 } }, { { 198, 75 } } },
    };
    for (const Case& c : cases) {
        auto rows = draw(SlideshowFilter::forStyle(c.style, { 0, 0, W, H }, nullptr, mask), 0.5f);
        for (auto [x, y] : c.newAt) {
            Pixel p = at(rows, x, y);
            EXPECT_TRUE(isNew(p)) << c.what << " at " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        }
        for (auto [x, y] : c.oldAt) {
            Pixel p = at(rows, x, y);
            EXPECT_TRUE(isOld(p)) << c.what << " at " << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        }
    }

    // A dissolve, or a disintegration without its mask, mixes the two evenly.
    for (int style : { 5, 6 }) {
        auto rows = draw(SlideshowFilter::forStyle(style, { 0, 0, W, H }, nullptr, nullptr), 0.5f);
        Pixel p = at(rows, 60, 40);
        EXPECT_NEAR(p.r, 128, 3) << "style " << style;
        EXPECT_NEAR(p.b, 128, 3) << "style " << style;
    }

    // At its height the flash covers the whole picture in its colour.
    auto flash = draw(SlideshowFilter::forStyle(7, { 0, 0, W, H }, nullptr, nullptr), 0.5f);
    // A near-corner point is checked as well as the middle, because the flash must have spread
    // over the full picture by now.
    for (auto [x, y] : { std::pair { 100, 75 }, std::pair { 1, 1 } }) {
        Pixel p = at(flash, x, y);
        EXPECT_NEAR(p.r, 255, 3);
        EXPECT_NEAR(p.g, 204, 3);
        EXPECT_NEAR(p.b, 153, 3);
    }
    // On its way up the flash is brighter in the middle than in the corners.
    auto rising = draw(SlideshowFilter::forStyle(7, { 0, 0, W, H }, nullptr, nullptr), 0.2f);
    // Green can come only from the flash, so it measures the flash's strength without the
    // pictures' influence.
    EXPECT_GT(at(rising, 100, 75).g, at(rising, 1, 1).g + 40);

    // The mod pattern has changed some bands and not others.
    auto mod = draw(SlideshowFilter::forStyle(8, { 0, 0, W, H }, nullptr, nullptr), 0.5f);
    // The grid has 40 x 30 = 1200 samples, and each picture must clearly own more than 100.
    // Blended samples count for neither, so the two sums need not reach 1200.
    int changed = 0, kept = 0;
    for (int y = 0; y < H; y += 5)
        for (int x = 0; x < W; x += 5) {
            changed += isNew(at(mod, x, y));
            kept += isOld(at(mod, x, y));
        }
    EXPECT_GT(changed, 100);
    EXPECT_GT(kept, 100);
}
