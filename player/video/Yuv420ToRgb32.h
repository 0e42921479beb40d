#pragma once
// Planar YUV 4:2:0 to 32-bit RGB on the processor, for the snapshot and the external screen.
// BT.601 limited range in fixed point with 6 fractional bits; every path (NEON, AVX2, SSE2, scalar)
// gives the results of yuv_to_rgb_pixel exactly.

#include <cstdint>

// Pixels that the SSE2 and NEON paths convert per step and row (AVX2 takes two blocks at a time).
// Every path finishes a row with the scalar formula and writes nothing past the width; callers
// still pad their destinations to the block size.
constexpr int YUV_CONVERTER_BLOCK_WIDTH = 16;
constexpr int YUV_CONVERTER_BLOCK_HEIGHT = 2;

// The reference formula, shared by the vector paths' tails and the tests. Sums fit in 32 bits;
// the 16-bit saturating sums of the vector paths only saturate where the result is clamped anyway.
inline void yuv_to_rgb_pixel(int y, int u, int v, uint8_t* rgb)
{
    auto clamp = [](int x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); };
    int luma = 74 * y - 1184;
    rgb[0] = clamp((luma + 102 * v - 12800) >> 6);
    rgb[1] = clamp((luma - 52 * v + 6720 - 25 * u + 3264) >> 6);
    rgb[2] = clamp((luma + 129 * u - 16256) >> 6);
}

// Converts `width` x `height` pixels. planes: luma, U (Cb), V (Cr); the chroma planes hold
// (width + 1) / 2 samples per row and (height + 1) / 2 rows. strides: bytes per row of each plane.
// The destination gets 4 bytes per pixel (R, G, B, 0), `dstStride` pixels per row. Exactly the
// width x height pixels are written and nothing past the planes' pictures is read, for any size;
// a width or height below 1 converts nothing.
void yuv420_to_rgb32_neon(
    const uint8_t* const planes[3], const int strides[3], uint8_t* dst, int dstStride, int width, int height);

// The same with the scalar formula only (the benchmark's and the tests' reference).
void yuv420_to_rgb32_scalar(
    const uint8_t* const planes[3], const int strides[3], uint8_t* dst, int dstStride, int width, int height);

// The destination stride in pixels, padded to the block width; 0 for a bad width.
int64_t yuv420_rgb32_padded_stride(int width);
// Bytes of a destination padded to the block size (stride and rows); 0 for a bad size or one
// that 64 bits cannot hold.
int64_t yuv420_rgb32_buffer_bytes(int width, int height);

// Lets x86-64 processors with AVX2 use it (the default) or keeps them on SSE2, so that path can
// be checked and measured on them too. Main thread, before conversions start.
void yuv420_converter_allow_avx2(bool allow);

// Which vector path runs here: "neon", "avx2" (x86-64 processors that have it), "sse2" or "scalar".
const char* yuv420_converter_path();
