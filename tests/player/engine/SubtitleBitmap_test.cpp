#include "player/engine/SubtitleBitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// A bitmap rectangle of one palette index, with its own palette (0xAARRGGBB entries).
struct Rect {
    int x, y, w, h;
    uint8_t index;
    std::vector<uint32_t> palette;
    int type = SUBTITLE_BITMAP;
};

using RGBA = std::array<int, 4>;

// The conversion of `rects` on a 100 x 50 canvas, or null.
std::shared_ptr<const CoreSubtitleImage> convert(const std::vector<Rect>& rects)
{
    std::vector<std::vector<uint8_t>> indices;
    std::vector<std::vector<uint32_t>> palettes;
    std::vector<AVSubtitleRect> storage(rects.size());
    std::vector<AVSubtitleRect*> pointers;
    for (size_t i = 0; i < rects.size(); i++) {
        const Rect& r = rects[i];
        indices.emplace_back(size_t(std::max(r.w, 1) * std::max(r.h, 1)), r.index);
        palettes.push_back(r.palette);
        palettes.back().resize(256, 0xdeadbeef); // past nb_colors: never read as a colour
        AVSubtitleRect& a = storage[i];
        a.type = AVSubtitleType(r.type);
        a.x = r.x;
        a.y = r.y;
        a.w = r.w;
        a.h = r.h;
        a.nb_colors = int(r.palette.size());
        a.data[0] = indices.back().data();
        a.linesize[0] = r.w;
        a.data[1] = reinterpret_cast<uint8_t*>(palettes.back().data());
        pointers.push_back(&a);
    }
    AVSubtitle sub {};
    sub.num_rects = unsigned(pointers.size());
    sub.rects = pointers.data();
    return subtitle_bitmap_image(sub, 100, 50);
}

RGBA at(const CoreSubtitleImage& image, int x, int y)
{
    const uint8_t* p = &image.rgba[(size_t(y - image.y) * size_t(image.width) + size_t(x - image.x)) * 4];
    return { p[0], p[1], p[2], p[3] };
}

TEST(SubtitleBitmap, PaletteRectanglesBecomeOnePremultipliedImage)
{
    struct Probe {
        int x, y;
        RGBA want;
    };
    struct Case {
        const char* what;
        std::vector<Rect> rects;
        int x, y, width, height; // the image's place on the canvas
        std::vector<Probe> probes;
    };
    const RGBA clear { 0, 0, 0, 0 };
    const Case cases[] = {
        { "an opaque colour as it is", { { 10, 20, 4, 2, 1, { 0, 0xffff8000 } } }, 10, 20, 4, 2,
            { { 10, 20, { 255, 128, 0, 255 } }, { 13, 21, { 255, 128, 0, 255 } } } },
        { "a half transparent colour premultiplied", { { 0, 0, 2, 2, 0, { 0x80ffffff } } }, 0, 0, 2, 2,
            { { 1, 1, { 128, 128, 128, 128 } } } },
        { "an index past the palette is transparent", { { 0, 0, 2, 2, 5, { 0, 0xffffffff } } }, 0, 0, 2, 2,
            { { 0, 0, clear } } },
        { "two rectangles apart: one image over both, clear between",
            { { 10, 5, 2, 2, 0, { 0xffff0000 } }, { 30, 40, 2, 2, 0, { 0xff0000ff } } }, 10, 5, 22, 37,
            { { 11, 6, { 255, 0, 0, 255 } }, { 31, 41, { 0, 0, 255, 255 } }, { 20, 20, clear } } },
        { "an overlapping rectangle lies over the one before",
            { { 0, 0, 4, 4, 0, { 0xffff0000 } }, { 2, 2, 4, 4, 0, { 0x800000ff } } }, 0, 0, 6, 6,
            { { 1, 1, { 255, 0, 0, 255 } }, { 3, 3, { 127, 0, 128, 255 } }, { 5, 5, { 0, 0, 128, 128 } } } },
        { "rectangles of text, off the canvas or too large are left out",
            { { 5, 5, 2, 2, 0, { 0xffffffff } }, { 40, 40, 2, 2, 0, { 0xffffffff }, SUBTITLE_TEXT },
                { -3, 0, 2, 2, 0, { 0xffffffff } }, { 0, 0, 9000, 1, 0, { 0xffffffff } } },
            5, 5, 2, 2, { { 6, 6, { 255, 255, 255, 255 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = convert(c.rects);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->canvasWidth, 100);
        EXPECT_EQ(image->canvasHeight, 50);
        EXPECT_EQ((std::array<int, 4> { image->x, image->y, image->width, image->height }),
            (std::array<int, 4> { c.x, c.y, c.width, c.height }));
        ASSERT_EQ(image->rgba.size(), size_t(c.width) * size_t(c.height) * 4);
        for (const Probe& p : c.probes)
            EXPECT_EQ(at(*image, p.x, p.y), p.want) << p.x << "," << p.y;
    }
}

TEST(SubtitleBitmap, NothingToShowGivesNoImage)
{
    EXPECT_EQ(convert({}), nullptr) << "a subtitle that clears the screen";
    EXPECT_EQ(convert({ { 0, 0, 0, 4, 0, { 0xffffffff } } }), nullptr) << "an empty rectangle";
    EXPECT_EQ(convert({ { 0, 0, 4, 4, 0, { 0xffffffff }, SUBTITLE_ASS } }), nullptr) << "text only";
}

} // namespace
