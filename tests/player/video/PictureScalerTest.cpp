#include "player/video/PictureScaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// A 4:2:0 picture with sharp edges in brightness and colour: the case where a scaler's shortcuts show.
struct Picture {
    int width, height;
    std::vector<uint8_t> y, u, v;
    const uint8_t* planes[3];
    int strides[3];

    Picture(int w, int h)
        : width(w)
        , height(h)
        , y(size_t(w * h))
        , u(size_t((w / 2) * (h / 2)))
        , v(u.size())
    {
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                y[size_t(r * w + c)] = ((r / 9 + c / 13) % 2) ? 210 : 40;
        for (int r = 0; r < h / 2; r++)
            for (int c = 0; c < w / 2; c++) {
                u[size_t(r * (w / 2) + c)] = (r / 7) % 2 ? 60 : 200;
                v[size_t(r * (w / 2) + c)] = (c / 5) % 3 ? 90 : 220;
            }
        planes[0] = y.data();
        planes[1] = u.data();
        planes[2] = v.data();
        strides[0] = w;
        strides[1] = strides[2] = w / 2;
    }
};

// BGRA rows of `width` pixels through libswscale in one step with the given flags.
std::vector<uint8_t> direct(const Picture& p, int width, int height, int flags)
{
    SwsContext* c = sws_getContext(
        p.width, p.height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    std::vector<uint8_t> out(size_t(width * height * 4) + 64);
    uint8_t* planes[1] = { out.data() };
    int strides[1] = { width * 4 };
    sws_scale(c, p.planes, p.strides, 0, p.height, planes, strides);
    sws_freeContext(c);
    return out;
}

double psnr(const std::vector<uint8_t>& a, int aRowPixels, const std::vector<uint8_t>& b, int width, int height)
{
    double sum = 0;
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++)
            for (int k = 0; k < 3; k++) {
                double d = double(a[size_t((r * aRowPixels + c) * 4 + k)]) - double(b[size_t((r * width + c) * 4 + k)]);
                sum += d * d;
            }
    return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * width * height)));
}

TEST(PictureScaler, ScalesAsWellAsOneBilinearStep)
{
    struct Case {
        const char* name;
        int width, height, outWidth, outHeight;
    };
    const Case cases[] = {
        { "1080p shown smaller", 1920, 1080, 1024, 576 },
        { "480p shown larger", 854, 480, 1024, 576 },
        { "odd width", 642, 362, 301, 172 },
        { "odd height", 642, 362, 302, 171 },
        { "same size", 640, 360, 640, 360 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture(c.width, c.height);
        PictureScaler scaler;
        ASSERT_TRUE(
            scaler.scale(picture.planes, picture.strides, c.width, c.height, YuvColour {}, c.outWidth, c.outHeight));
        ASSERT_EQ(scaler.width(), c.outWidth);
        ASSERT_EQ(scaler.height(), c.outHeight);
        std::vector<uint8_t> ours(scaler.pixels(), scaler.pixels() + size_t(scaler.rowPixels() * c.outHeight * 4));
        // Measured against a careful scaler (Lanczos, colour at full resolution).
        auto reference = direct(
            picture, c.outWidth, c.outHeight, SWS_LANCZOS | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND);
        auto bilinear = direct(picture, c.outWidth, c.outHeight, SWS_BILINEAR);
        double mine = psnr(ours, scaler.rowPixels(), reference, c.outWidth, c.outHeight);
        double plain = psnr(bilinear, c.outWidth, reference, c.outWidth, c.outHeight);
        EXPECT_GE(mine, plain - 0.3) << "ours " << mine << " dB, one bilinear step " << plain << " dB";
        for (int r = 0; r < c.outHeight; r++)
            for (int x = c.outWidth; x < scaler.rowPixels(); x++)
                ASSERT_EQ(ours[size_t((r * scaler.rowPixels() + x) * 4)],
                    ours[size_t((r * scaler.rowPixels() + c.outWidth - 1) * 4)])
                    << "padding repeats the last pixel of row " << r;
    }
}

// The scaler's vector code stores whole blocks past the width of a row. Bytes after what the
// scaler asks for must stay as they were: AddressSanitizer cannot tell, as libswscale is not
// instrumented and the stray stores land in its redzone.
TEST(PictureScaler, WritesNothingPastTheBytesItAsksFor)
{
    constexpr size_t GUARD = 256;
    constexpr uint8_t MARK = 0xA5;
    struct Size {
        int width, height;
    };
    // A 1000x750 window shows a 1080p picture at about 1000x562; Fill in a 1024x768 window at
    // 1366x768; and the usual smaller sizes. Odd widths take the one-step path.
    std::vector<Size> sizes = { { 1366, 768 }, { 854, 480 }, { 568, 320 }, { 1920, 1080 }, { 1, 1 }, { 3, 2 } };
    for (int width = 1000; width <= 1030; width++)
        for (int height : { 562, 575 })
            sizes.push_back({ width, height });
    Picture picture(480, 270);
    PictureScaler scaler;
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const size_t bytes = PictureScaler::bytesFor(size.width, size.height);
        ASSERT_GE(bytes, size_t(PictureScaler::rowPixelsFor(size.width)) * size_t(size.height) * 4);
        const size_t whole = (bytes + GUARD + SCALER_BLOCK - 1) / SCALER_BLOCK * SCALER_BLOCK;
        std::unique_ptr<uint8_t, decltype(&std::free)> memory(
            static_cast<uint8_t*>(std::aligned_alloc(SCALER_BLOCK, whole)), &std::free);
        ASSERT_NE(memory, nullptr);
        memset(memory.get() + bytes, MARK, whole - bytes);
        ASSERT_TRUE(scaler.scaleInto(picture.planes, picture.strides, picture.width, picture.height, YuvColour {},
            size.width, size.height, memory.get()));
        for (size_t i = bytes; i < whole; i++)
            ASSERT_EQ(memory.get()[i], MARK) << "byte " << i - bytes << " past the end written";
    }
}

} // namespace
