/*
 * Checks that a frame buffer compares a frame it takes with the one it kept and reports the
 * rectangle that differs. Frames are built in memory with padded rows and handed to take(), and
 * the answer is compared with the box that was painted. The kept pixels are read back through the
 * cairo surface.
 */
#include "platform/net/WebFrameBuffer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using net::WebFrameBuffer;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Rows of the engine's frames are padded past the picture's width.
constexpr int kRowBytes = kWidth * 4 + 32;

struct Frame {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(static_cast<std::size_t>(kRowBytes) * kHeight, 0xff);
    // There is no bounds check: the box must lie inside 64 by 48. Rows are 288 bytes apart, so
    // pixel (20, 10) starts at byte 10 * 288 + 20 * 4 = 2960.
    void paint(int x, int y, int w, int h, std::uint32_t argb)
    {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col)
                *reinterpret_cast<std::uint32_t*>(&bytes[static_cast<std::size_t>(row) * kRowBytes + col * 4]) = argb;
    }
};

TEST(WebFrameBuffer, ANewFrameDamagesOnlyWhereItsPixelsChanged)
{
    struct Case {
        const char* name;
        int x, y, w, h;
    } cases[] = {
        { "one pixel in the middle", 20, 10, 1, 1 },
        { "a box at the top left corner", 0, 0, 8, 5 },
        { "a strip along the bottom right", 40, 40, 24, 8 },
        { "the whole frame", 0, 0, kWidth, kHeight },
    };
    for (const Case& c : cases) {
        WebFrameBuffer buffer;
        Frame frame;
        ASSERT_EQ(buffer.take(frame.bytes.data(), kWidth, kHeight, kRowBytes),
            (ui::Rect { 0, 0, float(kWidth), float(kHeight) }))
            << "the first frame is new everywhere";
        // The same bytes again give no damage, which is an empty optional and not an empty
        // rectangle.
        EXPECT_EQ(buffer.take(frame.bytes.data(), kWidth, kHeight, kRowBytes), std::nullopt) << c.name;
        frame.paint(c.x, c.y, c.w, c.h, 0xff00ff00);
        EXPECT_EQ(buffer.take(frame.bytes.data(), kWidth, kHeight, kRowBytes),
            (ui::Rect { float(c.x), float(c.y), float(c.w), float(c.h) }))
            << c.name;
        // What the view paints from is the new frame, without the rows' padding.
        const auto* kept = cairo_image_surface_get_data(buffer.surface());
        // Cairo is asked for its stride, since the kept rows need not be as far apart as the
        // frame's 288 bytes.
        const int stride = cairo_image_surface_get_stride(buffer.surface());
        EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(kept + c.y * stride + c.x * 4), 0xff00ff00u) << c.name;
    }
}

TEST(WebFrameBuffer, ANewSizeDamagesEverything)
{
    WebFrameBuffer buffer;
    Frame frame;
    buffer.take(frame.bytes.data(), kWidth, kHeight, kRowBytes);
    // The bytes are unchanged, so the damage comes from the width going from 64 to 32 alone.
    EXPECT_EQ(buffer.take(frame.bytes.data(), kWidth / 2, kHeight, kRowBytes),
        (ui::Rect { 0, 0, float(kWidth / 2), float(kHeight) }));
    EXPECT_EQ(buffer.width(), kWidth / 2);
    EXPECT_EQ(buffer.frames(), 2u);
}

} // namespace
