/*
 * Flattens the bitmap rectangles of a decoded subtitle into one premultiplied RGBA image.
 * subtitle_bitmap_image first measures the box around the usable rectangles, then allocates it
 * transparent and paints them in order, later ones on top. Both passes apply the same usable()
 * test, which keeps every painted pixel inside the measured box.
 */
#include "player/engine/SubtitleBitmap.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Largest side of a subtitle image: a rectangle reaching past it comes from a broken file.
constexpr int64_t MAX_SUBTITLE_SIDE = 8192;
constexpr int PALETTE_SIZE = 256;

bool usable(const AVSubtitleRect& rect)
{
    // The sums are made in 64 bits because x + w of a broken file could overflow int; the stride
    // test also turns away negative strides.
    return rect.type == SUBTITLE_BITMAP && rect.w > 0 && rect.h > 0 && rect.x >= 0 && rect.y >= 0 && rect.data[0]
        && rect.data[1] && rect.linesize[0] >= rect.w && int64_t(rect.x) + rect.w <= MAX_SUBTITLE_SIDE
        && int64_t(rect.y) + rect.h <= MAX_SUBTITLE_SIDE;
}

// Palette entries (0xAARRGGBB) as premultiplied RGBA bytes; entries past the rectangle's colours
// are transparent.
void premultiplied_palette(const AVSubtitleRect& rect, uint8_t out[PALETTE_SIZE][4])
{
    const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    const int colours = std::clamp(rect.nb_colors, 0, PALETTE_SIZE);
    for (int i = 0; i < PALETTE_SIZE; i++) {
        const uint32_t c = i < colours ? palette[i] : 0;
        const unsigned a = c >> 24;
        // 0x80FF0000 has alpha 128, so red becomes 255 * 128 / 255 = 128 and the entry is stored
        // as 128, 0, 0, 128.
        out[i][0] = uint8_t(((c >> 16) & 0xff) * a / 255);
        out[i][1] = uint8_t(((c >> 8) & 0xff) * a / 255);
        out[i][2] = uint8_t((c & 0xff) * a / 255);
        out[i][3] = uint8_t(a);
    }
}

// Lays `rect` over what the image holds (rectangles may overlap).
void paint(const AVSubtitleRect& rect, CoreSubtitleImage* image)
{
    uint8_t colour[PALETTE_SIZE][4];
    premultiplied_palette(rect, colour);
    for (int row = 0; row < rect.h; row++) {
        const uint8_t* index = rect.data[0] + size_t(row) * size_t(rect.linesize[0]);
        uint8_t* out = image->rgba.data()
            + (size_t(rect.y - image->y + row) * size_t(image->width) + size_t(rect.x - image->x)) * 4;
        for (int col = 0; col < rect.w; col++, out += 4) {
            const uint8_t* c = colour[index[col]];
            const unsigned keep = 255 - c[3];
            // That red over opaque white, keep being 127, gives 255, 127, 127, 255; no colour
            // channel passes its alpha, so the sum stays within a byte.
            for (int k = 0; k < 4; k++)
                out[k] = uint8_t(c[k] + out[k] * keep / 255);
        }
    }
}

} // namespace

std::shared_ptr<const CoreSubtitleImage> subtitle_bitmap_image(const AVSubtitle& sub, int canvasWidth, int canvasHeight)
{
    int x0 = INT_MAX, y0 = INT_MAX, x1 = 0, y1 = 0;
    for (unsigned i = 0; i < sub.num_rects; i++) {
        const AVSubtitleRect* rect = sub.rects[i];
        if (!rect || !usable(*rect))
            continue;
        x0 = std::min(x0, rect->x);
        y0 = std::min(y0, rect->y);
        x1 = std::max(x1, rect->x + rect->w);
        y1 = std::max(y1, rect->y + rect->h);
    }
    // Without a usable rectangle x0 is still INT_MAX and x1 still 0.
    if (x0 >= x1 || y0 >= y1)
        return nullptr;
    auto image = std::make_shared<CoreSubtitleImage>();
    const bool canvas = canvasWidth > 0 && canvasHeight > 0;
    image->canvasWidth = canvas ? canvasWidth : 0;
    image->canvasHeight = canvas ? canvasHeight : 0;
    image->x = x0;
    image->y = y0;
    // Rectangles of 100 x 30 at (10, 20) and 100 x 10 at (50, 60) span x 10 to 150 and y 20 to 70:
    // 140 x 50.
    image->width = x1 - x0;
    image->height = y1 - y0;
    image->rgba.assign(size_t(image->width) * size_t(image->height) * 4, 0);
    for (unsigned i = 0; i < sub.num_rects; i++)
        if (sub.rects[i] && usable(*sub.rects[i]))
            paint(*sub.rects[i], image.get());
    return image;
}
