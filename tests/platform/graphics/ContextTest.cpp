/*
 * Draws small scenes into bitmap contexts, takes an image of the result and compares chosen pixels
 * with the expected colours. The canvas helper makes the contexts and expectColor compares the
 * channels. Most of the tests are tables whose loops build a fresh context for each case, so
 * clips, transforms and colours set by one case cannot leak into the next. Drawing calls work in
 * points and pixelAt in pixels; the two agree at scale 1, and the tests that pass a scale of 2
 * check how they differ. Calls that change state, such as colour, clip, alpha or shadow, come
 * before the drawing they are meant to affect.
 */
#include "platform/graphics/Context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace gfx;

namespace {

// The size is in points and the scale gives pixels per point, so canvas(4, 2, 2) has 8 by 4
// pixels. The check is an EXPECT because gtest's ASSERT macros return void and cannot be used in a
// function that returns a value.
std::unique_ptr<BitmapContext> canvas(float w, float h, float scale = 1)
{
    auto ctx = BitmapContext::create({ w, h }, scale);
    EXPECT_TRUE(ctx);
    return ctx;
}

// Compares the channels one by one with an absolute tolerance. The default 0.02 is about five
// steps of an 8-bit channel, enough for rounding and light edge smoothing but too little to hide a
// wrong colour.
void expectColor(const Color& got, const Color& want, float tolerance = 0.02f)
{
    EXPECT_NEAR(got.red, want.red, tolerance);
    EXPECT_NEAR(got.green, want.green, tolerance);
    EXPECT_NEAR(got.blue, want.blue, tolerance);
    EXPECT_NEAR(got.alpha, want.alpha, tolerance);
}

TEST(Context, FillsStrokesAndClipsPaths)
{
    // A pixel to read after drawing. The canvas here has scale 1, so a probe at (x, y) covers the
    // points from x to x + 1 and from y to y + 1.
    struct Probe {
        int x, y;
        Color want;
    };
    struct Case {
        const char* name;
        std::function<void(Context&)> draw;
        std::vector<Probe> probes;
    };
    const Color red(1, 0, 0), none = Color::clear();
    const Case cases[] = {
        { "rect",
            [&](Context& c) {
                c.setFillColor(red);
                // Covers columns 2 to 11 and rows 2 to 7. The probe at (11, 7) is the last pixel
                // inside, and the one at (12, 3) is the first column outside.
                c.fillRect(Rect(2, 2, 10, 6));
            },
            { { 3, 3, red }, { 11, 7, red }, { 12, 3, none }, { 1, 1, none } } },
        { "rounded corners are cut",
            [&](Context& c) {
                c.setFillColor(red);
                // The corner arc is centred on (8, 8). The middle of pixel (0, 0) is 7.5 away on
                // both axes, about 10.6 in all, which is beyond the radius of 8. Pixel (10, 0)
                // lies on the straight part of the top edge, between x 8 and 12.
                c.addRoundedRect(Rect(0, 0, 20, 20), 8);
                c.fillPath();
            },
            { { 0, 0, none }, { 10, 10, red }, { 10, 0, red }, { 19, 19, none } } },
        { "ellipse",
            [&](Context& c) {
                c.setFillColor(red);
                // Radii are 10 and 5 about (10, 5). The corner of pixel (1, 1) nearest the centre
                // is (2, 2), where 0.8 squared plus 0.6 squared is exactly 1, so the whole pixel
                // lies outside the curve. Pixel (18, 1) is its mirror image.
                c.fillEllipseInRect(Rect(0, 0, 20, 10));
            },
            { { 10, 5, red }, { 1, 1, none }, { 18, 1, none } } },
        { "clip to rect",
            [&](Context& c) {
                // The clip must be set before the fill. It leaves columns and rows 5 to 9, so the
                // larger fill stops before column 10.
                c.clipToRect(Rect(5, 5, 5, 5));
                c.setFillColor(red);
                c.fillRect(Rect(0, 0, 20, 20));
            },
            { { 6, 6, red }, { 4, 6, none }, { 10, 6, none } } },
        { "state restores the clip",
            [&](Context& c) {
                // Saved before the clip is set, so restoring removes the clip. Without the restore
                // the fill would reach just the 2 by 2 corner and the probe at (15, 15) would stay
                // clear.
                c.saveGState();
                c.clipToRect(Rect(0, 0, 2, 2));
                c.restoreGState();
                c.setFillColor(red);
                c.fillRect(Rect(0, 0, 20, 20));
            },
            { { 15, 15, red } } },
        { "stroke of width 4 is centred on the path",
            [&](Context& c) {
                c.setStrokeColor(red);
                c.setLineWidth(4);
                // Half the width falls on either side of the path: the left edge at x = 4 paints
                // from 2 to 6, which is columns 2 to 5. Column 6 is the first clear one inside,
                // and the middle stays empty because a stroke does not fill.
                c.strokeRect(Rect(4, 4, 12, 12));
            },
            { { 2, 10, red }, { 5, 10, red }, { 6, 10, none }, { 10, 10, none } } },
        { "arc, clockwise on screen from 0 to pi/2 fills the lower right",
            [&](Context& c) {
                c.setFillColor(red);
                // Starting at the centre makes the arc begin with a line from there, and closePath
                // leads back to it, which gives a quarter pie. Without this point the fill would
                // cover just the sliver between the arc and its chord.
                c.moveTo(10, 10);
                c.addArc(10, 10, 8, 0, float(M_PI / 2), true);
                c.closePath();
                c.fillPath();
            },
            { { 13, 13, red }, { 7, 7, none }, { 13, 7, none } } },
        { "alpha",
            [&](Context& c) {
                // The context's alpha multiplies that of the colour: 1 times 0.5. The expected red
                // channel stays 1, so pixelAt must give colours that are not premultiplied by
                // alpha.
                c.setAlpha(0.5f);
                c.setFillColor(red);
                c.fillRect(Rect(0, 0, 20, 20));
            },
            { { 5, 5, red.withAlpha(0.5f) } } },
        { "copy blend replaces",
            [&](Context& c) {
                c.setFillColor(red);
                c.fillRect(Rect(0, 0, 20, 20));
                // Ordinary blending of half-transparent blue over red would give an opaque purple,
                // about (0.5, 0, 0.5, 1). Copy writes the source colour together with its alpha,
                // and leaves alone the right half, which the second fill does not cover.
                c.setBlendMode(BlendMode::copy);
                c.setFillColor(Color(0, 0, 1, 0.5f));
                c.fillRect(Rect(0, 0, 10, 20));
            },
            { { 5, 5, Color(0, 0, 1, 0.5f) }, { 15, 5, red } } },
        { "clear rect",
            [&](Context& c) {
                c.setFillColor(red);
                c.fillRect(Rect(0, 0, 20, 20));
                // Makes the upper left quarter fully transparent again, whatever was painted there
                // before.
                c.clearRect(Rect(0, 0, 10, 10));
            },
            { { 5, 5, none }, { 15, 15, red } } },
        { "translate and rotate",
            [&](Context& c) {
                // The later call acts on the coordinates first: a point (x, y) is turned to (-y,
                // x) and then moved by 10. The 8 by 2 rectangle therefore lands on columns 8 and
                // 9, rows 10 to 17. Without the turn it would cover the probe at (15, 11) and miss
                // the one at (9, 15).
                c.translateCTM(10, 10);
                c.rotateCTM(float(M_PI / 2));
                c.setFillColor(red);
                c.fillRect(Rect(0, 0, 8, 2)); // turned to run down from (10,10)
            },
            { { 9, 15, red }, { 15, 11, none } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ctx = canvas(20, 20);
        c.draw(*ctx);
        auto image = ctx->image();
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            expectColor(image->pixelAt(p.x, p.y), p.want);
        }
    }
}

TEST(Context, DrawsLinearAndRadialGradients)
{
    // Black to white makes the red channel a direct reading of the position along the gradient,
    // from 0 to 1.
    std::vector<GradientStop> stops { { 0, Color(0, 0, 0) }, { 1, Color(1, 1, 1) } };
    // The two flags say whether the end colours go on past the ends of the gradient. Where a flag
    // is off, the area beyond that end must stay untouched.
    struct Case {
        bool extendStart, extendEnd;
        Color beforeStart, afterEnd;
    };
    const Case cases[] = {
        { false, false, Color::clear(), Color::clear() },
        { true, true, Color(0, 0, 0), Color(1, 1, 1) },
        { true, false, Color(0, 0, 0), Color::clear() },
        { false, true, Color::clear(), Color(1, 1, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.extendStart << c.extendEnd);
        auto ctx = canvas(40, 4);
        // The axis runs from x = 10 to x = 30, so pixels 2 and 37 lie beyond its ends. Pixel 20
        // has its middle at 20.5, which is 0.525 of the way and within the 0.06 allowed.
        ctx->drawLinearGradient(stops, { 10, 0 }, { 30, 0 }, c.extendStart, c.extendEnd);
        auto image = ctx->image();
        expectColor(image->pixelAt(2, 2), c.beforeStart);
        expectColor(image->pixelAt(37, 2), c.afterEnd);
        Color mid = image->pixelAt(20, 2);
        EXPECT_NEAR(mid.red, 0.5, 0.06);
        // Checks the direction: the value is about 0.13 at pixel 12 and 0.93 at pixel 28.
        EXPECT_LT(image->pixelAt(12, 2).red, image->pixelAt(28, 2).red);
    }

    auto ctx = canvas(40, 40);
    // Grows from a point to radius 20 about the same centre. Pixel (30, 20) is about 10.5 away,
    // just over half. Pixel (1, 1) is about 26 away, past an end that is not extended, so it stays
    // clear.
    ctx->drawRadialGradient(stops, { 20, 20 }, 0, { 20, 20 }, 20, true, false);
    auto image = ctx->image();
    // The middle of this pixel is about 0.7 from the centre, which is already 0.035 of the way to
    // white; hence the wider tolerance.
    expectColor(image->pixelAt(20, 20), Color(0, 0, 0), 0.05f);
    EXPECT_NEAR(image->pixelAt(30, 20).red, 0.5, 0.06);
    expectColor(image->pixelAt(1, 1), Color::clear());
}

// A 5x3 picture: two red columns, a green one, two blue ones.
std::shared_ptr<Image> capsImage()
{
    std::vector<std::uint8_t> px(5 * 3 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // Four bytes a pixel and five pixels a row with no padding, which matches the stride
            // of 20 passed below.
            std::uint8_t* p = &px[(y * 5 + x) * 4];
            p[0] = x < 2 ? 255 : 0;
            p[1] = x == 2 ? 255 : 0;
            p[2] = x > 2 ? 255 : 0;
            p[3] = 255;
        }
    return Image::fromPixels(px.data(), 5, 3, 20, PixelFormat::RGBA8);
}

TEST(Context, StretchesImagesBetweenTheirCaps)
{
    // The left cap takes two columns, the next column is the one that stretches, and the remaining
    // 5 - 2 - 1 = 2 form the right cap. ASSERT is used because the lines below dereference the
    // result.
    auto stretchable = capsImage()->stretchable(2, 0);
    ASSERT_TRUE(stretchable);
    EXPECT_EQ(stretchable->leftCapWidth(), 2);
    struct Case {
        // The width to draw at, in points and pixels alike, followed by the columns where one
        // colour must end and the next begin.
        int width;
        int lastRed, firstGreen, lastGreen, firstBlue;
    };
    // At width 40 the caps keep 2 columns at either end and the green one fills the 36 between,
    // from 2 to 37. Width 5 is the natural size, where nothing stretches.
    const Case cases[] = {
        { 40, 1, 2, 37, 38 },
        { 5, 1, 2, 2, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto ctx = canvas(float(c.width), 6);
        ctx->drawImage(*stretchable, Rect(0, 0, float(c.width), 6));
        auto image = ctx->image();
        expectColor(image->pixelAt(0, 3), Color(1, 0, 0));
        expectColor(image->pixelAt(c.lastRed, 3), Color(1, 0, 0));
        expectColor(image->pixelAt(c.firstGreen, 3), Color(0, 1, 0));
        expectColor(image->pixelAt(c.lastGreen, 3), Color(0, 1, 0));
        expectColor(image->pixelAt(c.firstBlue, 3), Color(0, 0, 1));
        expectColor(image->pixelAt(c.width - 1, 3), Color(0, 0, 1));
    }

    // Without caps the whole picture scales: the green column lands in the middle fifth.
    auto ctx = canvas(50, 6);
    // Five columns over 50 points makes them 10 wide, so green covers 20 to 29. The probes keep
    // well away from the colour borders, where smoothing may mix neighbours.
    ctx->drawImage(*capsImage(), Rect(0, 0, 50, 6));
    auto image = ctx->image();
    EXPECT_GT(image->pixelAt(25, 3).green, 0.9);
    EXPECT_GT(image->pixelAt(12, 3).red, 0.9);
    EXPECT_LT(image->pixelAt(36, 3).green, 0.1);

    // Narrower than both caps: they shrink together and nothing is stretched.
    auto narrow = canvas(2, 6);
    // The caps need 2 + 2 columns but have 2, so they get one each: red at 0 and blue at 1, with
    // no room left for green.
    narrow->drawImage(*stretchable, Rect(0, 0, 2, 6));
    auto n = narrow->image();
    EXPECT_GT(n->pixelAt(0, 3).red, 0.9);
    EXPECT_GT(n->pixelAt(1, 3).blue, 0.9);
}

TEST(Context, TilesPatternImagesFromTheOrigin)
{
    // A 2x1 picture at scale 2 is one point wide: red then blue pixel.
    const std::uint8_t px[] = { 255, 0, 0, 255, 0, 0, 255, 255 };
    auto tile = Image::fromPixels(px, 2, 1, 8, PixelFormat::RGBA8, 2);
    // 4 by 2 points at scale 2 is 8 by 4 pixels. Tile and canvas share the scale, so one tile
    // pixel falls on one canvas pixel and the colours are not mixed.
    auto ctx = canvas(4, 2, 2);
    // A height of 1.5 points is 3 pixel rows, so row 3 is the first below the rectangle. It also
    // cuts the tiling at a fraction of a point.
    ctx->drawTiledImage(*tile, Rect(0, 0, 4, 1.5f));
    auto image = ctx->image();
    // The tile is two pixels wide, so even columns are red and odd ones blue. It is one pixel
    // high, so reading row 1 also shows that it repeats downwards.
    for (int x = 0; x < 8; ++x)
        expectColor(image->pixelAt(x, 1), x % 2 ? Color(0, 0, 1) : Color(1, 0, 0));
    expectColor(image->pixelAt(3, 3), Color::clear()); // below the rectangle
}

TEST(Context, BlursShadowsUnderShapes)
{
    struct Case {
        float blur;
        Size offset;
        // Shadow alpha one point below the shape, and far below it.
        bool softEdge;
    };
    // Runs an offset without blur, an offset with blur, and blur alone, so that either effect can
    // be told from the other.
    const Case cases[] = {
        { 0, { 0, 4 }, false },
        { 6, { 0, 4 }, true },
        { 6, { 0, 0 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blur " << c.blur << " offset " << c.offset.height);
        auto ctx = canvas(60, 60);
        ctx->setShadow(c.offset, c.blur, Color(0, 0, 0, 1));
        ctx->setFillColor(Color(1, 1, 1));
        // Covers columns and rows 20 to 39. With an offset of 4 the unblurred shadow covers rows
        // 24 to 43, which leaves rows 40 to 43 visible below the shape.
        ctx->fillRect(Rect(20, 20, 20, 20));
        auto image = ctx->image();
        expectColor(image->pixelAt(30, 30), Color(1, 1, 1)); // the shape lies over its shadow
        float justBelow = image->pixelAt(30, 40).alpha;
        // Moves outwards with the blur: row 44 without blur and row 50 with a blur of 6, to be
        // compared with the row that touches the shape.
        float further = image->pixelAt(30, 44 + int(c.blur)).alpha;
        EXPECT_NEAR(image->pixelAt(30, 58).alpha, 0, 0.01) << "the shadow does not reach far";
        if (!c.softEdge) {
            // Rows 42 and 44 lie on either side of the hard edge at 44. Column 18 is left of both
            // shape and shadow, since the offset is vertical.
            EXPECT_NEAR(image->pixelAt(30, 42).alpha, 1, 0.01);
            EXPECT_NEAR(image->pixelAt(30, 44).alpha, 0, 0.01);
            EXPECT_NEAR(image->pixelAt(18, 30).alpha, 0, 0.01) << "no blur: no shadow beside";
        } else {
            EXPECT_GT(justBelow, 0.05);
            EXPECT_LT(justBelow, 0.95) << "a blurred edge is partly transparent";
            EXPECT_LT(further, justBelow) << "and fades outwards";
            EXPECT_GT(image->pixelAt(18, 30).alpha, 0.05) << "blur spreads to the sides";
        }
    }

    // The shadow colour's alpha scales the shadow; turning it off leaves no trace.
    auto faint = canvas(40, 40);
    faint->setShadow({ 0, 10 }, 0, Color(0, 0, 0, 0.5f));
    faint->setFillColor(Color(1, 1, 1));
    // The shape covers rows 0 to 19 and its shadow rows 10 to 29, so row 25 shows the shadow
    // alone, at the 0.5 alpha of its colour.
    faint->fillRect(Rect(10, 0, 20, 20));
    faint->clearShadow();
    faint->fillRect(Rect(0, 30, 5, 5));
    auto f = faint->image();
    EXPECT_NEAR(f->pixelAt(20, 25).alpha, 0.5, 0.02);
    EXPECT_NEAR(f->pixelAt(2, 39).alpha, 0, 0.01);
}

TEST(Context, DrawsTextInTheFillColourInsideItsBox)
{
    auto ctx = canvas(120, 40);
    ctx->setFillColor(Color(0, 0, 1));
    TextStyle style { Font::boldSystemFont(16) };
    // The returned size is that of the text as laid out, not of the box, so it may be anything up
    // to the box's width of 100.
    Size drawn = ctx->drawText("Hello ∞", Rect(10, 10, 100, 20), style);
    EXPECT_GT(drawn.width, 30);
    EXPECT_LE(drawn.width, 100);
    auto image = ctx->image();
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            Color c = image->pixelAt(x, y);
            // Skips empty pixels and the faint rims of glyphs, so what is counted is solid ink.
            if (c.alpha < 0.5f)
                continue;
            EXPECT_GT(c.blue, 0.9);
            bool in = x >= 10 && x < 110 && y >= 10 && y < 30;
            (in ? inside : outside)++;
        }
    // Guards the check below it, which would also hold if no text had been drawn at all.
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);

    // Centred text sits in the middle; clipped text stays in its box.
    auto centred = canvas(200, 20);
    centred->drawText("ab", Rect(0, 0, 200, 20), TextStyle { Font::systemFont(14), TextAlignment::center });
    auto c = centred->image();
    int minX = 200, maxX = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (c->pixelAt(x, y).alpha > 0.5f) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    // This is the middle of the ink rather than of the laid-out text. Glyphs carry uneven space at
    // their sides, hence the 3 pixels of slack.
    EXPECT_NEAR((minX + maxX) / 2.0, 100, 3);

    auto clipped = canvas(100, 20);
    clipped->drawText("a long line that will not fit", Rect(0, 0, 30, 20),
        TextStyle { Font::systemFont(14), TextAlignment::left, LineBreakMode::clip, 1 });
    auto k = clipped->image();
    // Starts one column past the box's edge at 30. ASSERT stops at the first stray pixel instead
    // of reporting up to 1380 of them.
    for (int y = 0; y < 20; ++y)
        for (int x = 31; x < 100; ++x)
            ASSERT_LT(k->pixelAt(x, y).alpha, 0.01) << x << "," << y;
}

TEST(BitmapContext, DrawsAtItsScaleAndOverCallerMemory)
{
    auto ctx = canvas(10, 5, 2);
    EXPECT_EQ(ctx->pixelWidth(), 20);
    EXPECT_EQ(ctx->pixelHeight(), 10);
    ctx->setFillColor(Color(0, 1, 0));
    // One point at scale 2 covers pixels 0 and 1 on both axes, so (1, 1) is the last green pixel
    // and (2, 2) is clear.
    ctx->fillRect(Rect(0, 0, 1, 1));
    auto image = ctx->image();
    // An image reports its size in points: 20 by 10 pixels at scale 2 is 10 by 5.
    EXPECT_EQ(image->size(), (Size { 10, 5 }));
    EXPECT_EQ(image->scale(), 2);
    expectColor(image->pixelAt(1, 1), Color(0, 1, 0));
    expectColor(image->pixelAt(2, 2), Color::clear());

    // An opaque picture in memory the caller owns, drawn upside down with a flip.
    std::vector<std::uint32_t> memory(8 * 4, 0xff000000u);
    // The stride is in bytes, 8 pixels of 4. The context draws straight into the vector, which
    // therefore has to outlive it and must not be resized meanwhile.
    auto over = BitmapContext::createOver(memory.data(), 8, 4, 8 * 4, BitmapFormat::rgbx32);
    ASSERT_TRUE(over);
    // Together the two calls map y to 4 - y, so the rectangle from y 0 to 1 lands between 3 and 4,
    // the last row in memory.
    over->translateCTM(0, 4);
    over->scaleCTM(1, -1);
    over->setFillColor(Color(1, 0, 0));
    over->fillRect(Rect(0, 0, 8, 1));
    // The context goes before the memory is read, so that no drawing is still pending.
    over.reset();
    // Index 3 * 8 is the first pixel of the last row. The mask drops the top byte, which carries
    // no colour in this format.
    EXPECT_EQ(memory[3 * 8] & 0xffffffu, 0xff0000u) << "the flipped top row is the bottom one";
    EXPECT_EQ(memory[0] & 0xffffffu, 0u);

    // Sizes that cannot be drawn on give null rather than an empty context. In the second call 8
    // pixels need 32 bytes a row and the stride offers 16.
    EXPECT_FALSE(BitmapContext::create({ 0, 5 }));
    EXPECT_FALSE(BitmapContext::createOver(memory.data(), 8, 4, 16, BitmapFormat::rgbx32)) << "rows too short";
}

} // namespace
