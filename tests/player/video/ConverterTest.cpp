#include "player/video/Yuv420ToRgb32.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Planes allocated one by one at their exact size, so AddressSanitizer sees any read past them.
struct Planes {
    Planes(int width, int height, int lumaStride, int chromaStride)
        : width(width)
        , height(height)
    {
        strides[0] = lumaStride;
        strides[1] = strides[2] = chromaStride;
        int rows[3] = { height, (height + 1) / 2, (height + 1) / 2 };
        for (int i = 0; i < 3; i++) {
            // The last row ends at the picture's edge: no stride padding after it.
            int used = i == 0 ? width : (width + 1) / 2;
            size_t bytes = size_t(rows[i] - 1) * size_t(strides[i]) + size_t(used);
            data[i] = std::make_unique<uint8_t[]>(bytes);
            sizes[i] = bytes;
        }
    }
    void fillRandom(std::mt19937& rng)
    {
        for (int i = 0; i < 3; i++)
            for (size_t k = 0; k < sizes[i]; k++)
                data[i][k] = uint8_t(rng());
    }
    void fill(uint8_t y, uint8_t u, uint8_t v)
    {
        memset(data[0].get(), y, sizes[0]);
        memset(data[1].get(), u, sizes[1]);
        memset(data[2].get(), v, sizes[2]);
    }
    const uint8_t* const* list()
    {
        pointers[0] = data[0].get();
        pointers[1] = data[1].get();
        pointers[2] = data[2].get();
        return pointers;
    }
    uint8_t sample(int plane, int x, int y) const { return data[plane][size_t(y) * strides[plane] + x]; }

    int width, height;
    int strides[3];
    std::unique_ptr<uint8_t[]> data[3];
    size_t sizes[3];
    const uint8_t* pointers[3];
};

// Pixel by pixel from the definition of 4:2:0: each chroma sample covers a 2 x 2 block.
std::vector<uint8_t> reference(const Planes& p)
{
    std::vector<uint8_t> out(size_t(p.width) * p.height * 3);
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            yuv_to_rgb_pixel(p.sample(0, x, y), p.sample(1, x / 2, y / 2), p.sample(2, x / 2, y / 2),
                &out[(size_t(y) * p.width + x) * 3]);
    return out;
}

// Compares RGB (the fourth byte is not defined) and reports the first difference.
void expectMatches(const std::vector<uint8_t>& want, const uint8_t* got, int width, int height, int dstStride)
{
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++) {
                int w = want[(size_t(y) * width + x) * 3 + c];
                int g = got[(size_t(y) * dstStride + x) * 4 + c];
                if (w != g) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": want " << w << " got " << g
                                  << " (" << width << "x" << height << ")";
                    return;
                }
            }
}

TEST(Converter, KnownColoursOnEveryPath)
{
    struct Colour {
        uint8_t y, u, v;
        uint8_t r, g, b;
    };
    const Colour colours[] = {
        { 16, 128, 128, 4, 2, 4 }, // black
        { 128, 128, 128, 133, 131, 133 }, { 235, 128, 128, 255, 255, 255 }, // white
        { 81, 90, 240, 255, 1, 2 }, // red: U and V swapped would give blue
        { 0, 0, 0, 0, 137, 0 }, { 255, 255, 255, 255, 125, 255 }, // sums past 16 bits saturate
        { 41, 240, 110, 4, 1, 255 }, // blue
    };
    // 2: scalar only; 16: one vector block; 18 and 37: blocks and a tail.
    const int widths[] = { 2, 16, 18, 37 };
    for (const Colour& c : colours)
        for (int width : widths) {
            Planes p(width, 2, width, (width + 1) / 2);
            p.fill(c.y, c.u, c.v);
            std::vector<uint8_t> out(size_t(width) * 2 * 4);
            yuv420_to_rgb32_neon(p.list(), p.strides, out.data(), width, width, 2);
            for (int i = 0; i < width * 2; i++) {
                SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v)
                                                << " width " << width << " pixel " << i);
                ASSERT_EQ(out[i * 4 + 0], c.r);
                ASSERT_EQ(out[i * 4 + 1], c.g);
                ASSERT_EQ(out[i * 4 + 2], c.b);
            }
        }
}

TEST(Converter, MatchesTheFormulaOnRandomPlanesOfAnySize)
{
    // Both x86-64 paths where the processor has AVX2; elsewhere the second pass repeats the first.
    for (bool avx2 : { true, false }) {
        yuv420_converter_allow_avx2(avx2);
        SCOPED_TRACE(yuv420_converter_path());
        struct Case {
            int width, height;
        };
        const Case cases[] = { { 854, 480 }, { 856, 481 }, { 1, 1 }, { 3, 3 }, { 17, 9 }, { 8, 2 }, { 16, 1 },
            { 31, 2 }, { 33, 5 }, { 2, 7 } };
        std::mt19937 rng(1234);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
            // Tight planes and a tight destination: any write or read past them trips AddressSanitizer.
            Planes p(c.width, c.height, c.width, (c.width + 1) / 2);
            p.fillRandom(rng);
            auto dst = std::make_unique<uint8_t[]>(size_t(c.width) * c.height * 4);
            yuv420_to_rgb32_neon(p.list(), p.strides, dst.get(), c.width, c.width, c.height);
            expectMatches(reference(p), dst.get(), c.width, c.height, c.width);

            auto scalar = std::make_unique<uint8_t[]>(size_t(c.width) * c.height * 4);
            yuv420_to_rgb32_scalar(p.list(), p.strides, scalar.get(), c.width, c.width, c.height);
            expectMatches(reference(p), scalar.get(), c.width, c.height, c.width);
        }
    }
    yuv420_converter_allow_avx2(true);
}

TEST(Converter, LeavesStridePaddingAloneOnBothSides)
{
    struct Case {
        int width, height, lumaStride, chromaStride, dstStride;
    };
    const Case cases[] = { { 20, 6, 32, 16, 32 }, { 854, 11, 864, 448, 880 }, { 5, 3, 8, 8, 7 } };
    std::mt19937 rng(99);
    const uint8_t guard = 0xA5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Random bytes in the planes' padding must not reach the picture.
        Planes p(c.width, c.height, c.lumaStride, c.chromaStride);
        p.fillRandom(rng);
        std::vector<uint8_t> dst(size_t(c.dstStride) * c.height * 4, guard);
        yuv420_to_rgb32_neon(p.list(), p.strides, dst.data(), c.dstStride, c.width, c.height);
        expectMatches(reference(p), dst.data(), c.width, c.height, c.dstStride);
        for (int y = 0; y < c.height; y++)
            for (size_t k = size_t(c.width) * 4; k < size_t(c.dstStride) * 4; k++)
                ASSERT_EQ(dst[size_t(y) * c.dstStride * 4 + k], guard) << "row " << y << " byte " << k;
    }
}

TEST(Converter, RefusesBadArgumentsWithoutWriting)
{
    Planes p(16, 2, 16, 8);
    p.fill(128, 128, 128);
    const int goodStrides[3] = { 16, 8, 8 };
    const int shortLuma[3] = { 15, 8, 8 };
    const int shortChroma[3] = { 16, 7, 8 };
    struct Case {
        const char* name;
        const int* strides;
        int dstStride, width, height;
    };
    const Case cases[] = {
        { "zero width", goodStrides, 16, 0, 2 },
        { "negative height", goodStrides, 16, 16, -2 },
        { "destination row shorter than the width", goodStrides, 15, 16, 2 },
        { "luma stride shorter than the width", shortLuma, 16, 16, 2 },
        { "chroma stride shorter than half the width", shortChroma, 16, 16, 2 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(16 * 2 * 4, 0x5A);
        yuv420_to_rgb32_neon(p.list(), c.strides, dst.data(), c.dstStride, c.width, c.height);
        for (uint8_t b : dst)
            ASSERT_EQ(b, 0x5A) << c.name;
    }
    std::vector<uint8_t> dst(16 * 2 * 4, 0x5A);
    yuv420_to_rgb32_neon(nullptr, goodStrides, dst.data(), 16, 16, 2);
    EXPECT_EQ(dst[0], 0x5A) << "no planes";
}

TEST(Converter, PaddedDestinationSizesIn64Bits)
{
    struct Case {
        int width, height;
        int64_t stride, bytes;
    };
    const Case cases[] = {
        { 1, 1, 16, 16 * 2 * 4 },
        { 16, 2, 16, 16 * 2 * 4 },
        { 854, 480, 864, 864LL * 480 * 4 },
        { 856, 481, 864, 864LL * 482 * 4 },
        // Past 32 bits: a 32-bit product would wrap to a small buffer.
        { 65535, 65535, 65536, 65536LL * 65536 * 4 },
        // 2^64 bytes cannot be addressed: refused, never wrapped.
        { INT_MAX, INT_MAX, 2147483648LL, 0 },
        { 0, 10, 0, 0 },
        { 10, -1, 16, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(yuv420_rgb32_padded_stride(c.width), c.stride);
        EXPECT_EQ(yuv420_rgb32_buffer_bytes(c.width, c.height), c.bytes);
    }
}

} // namespace
