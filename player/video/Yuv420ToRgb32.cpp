/*
 * Converts a picture two rows at a time, because two luma rows share one chroma row. After
 * checking its arguments, convert() gives each row pair to the convertBlocks() chosen at compile
 * time, which does whole blocks from the left and returns how many pixels it finished;
 * convertSpan() then does the rest of the row with the reference formula. On x86 a row may pass
 * through AVX2, SSE2 and scalar code in turn, so all of them must agree to the bit. The only
 * mutable state is haveAvx2, and the streamed stores of the x86 code need the fence that ends
 * convert().
 */
#include "player/video/Yuv420ToRgb32.h"

#include <cstdint>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#define ZV_YUV_NEON 1
#elif defined(__SSE2__)
#include <immintrin.h>
// At most one of the two macros is defined. They are tested with a plain #if, where an undefined
// name counts as 0, so a target with neither gets the convertBlocks() that does nothing.
#define ZV_YUV_SSE2 1
#endif

namespace {

// Pixels [from, to) of one row with the reference formula; the fourth byte is 0.
void convertSpan(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, int from, int to)
{
    // All pointers are row starts and x is the absolute column, so the chroma index x >> 1 pairs
    // columns 0-1, 2-3 and so on wherever the span begins. An empty span (from == to) writes
    // nothing.
    for (int x = from; x < to; x++) {
        yuv_to_rgb_pixel(y[x], u[x >> 1], v[x >> 1], d + 4 * x);
        // yuv_to_rgb_pixel writes three bytes only; without this the fourth would keep the
        // buffer's old content and differ from the vector paths.
        d[4 * x + 3] = 0;
    }
}

#if ZV_YUV_SSE2

// The chroma terms of the formula with the luma offset folded in, so a pixel is
// (74 Y + term) >> 6. Every term fits in 16 bits (129 U does not, so it is taken around 128);
// the sums with 74 Y only saturate for blue, where the result is clamped to 255 anyway.
constexpr int16_t kRedOffset = -12800 - 1184;
// Green subtracts both chroma products, at most 77 * 255 = 19635, so its term runs from -10835 to
// 8800.
constexpr int16_t kGreenOffset = 6720 + 3264 - 1184;
// 129 U - 16256 equals 129 (U - 128) + 256, which is where the 256 comes from. With Y = U = 255
// the sum is 18870 + 15455 = 34325; it saturates to 32767, and 32767 >> 6 = 511 clamps to 255 just
// as 34325 >> 6 = 536 would.
constexpr int16_t kBlueOffset = 256 - 1184;

// Stores 16 bytes; `stream` writes around the cache to a 16-byte aligned destination: a whole
// picture's output does not fit in the cache, and skipping the read of each line before it is
// written is most of the gain.
template <bool stream> inline void store16(__m128i* p, __m128i v)
{
    // The streaming store faults on an address that is not 16-byte aligned, so convertBlocks()
    // picks stream = true only after testing the row starts. Blocks advance by 64 bytes, which
    // keeps that alignment along the row.
    if constexpr (stream)
        _mm_stream_si128(p, v);
    else
        _mm_storeu_si128(p, v);
}

// 16 pixels of one row, given the chroma terms already spread over pixel pairs.
template <bool stream>
inline void convertBlockSse2(
    const uint8_t* y, uint8_t* d, __m128i rLo, __m128i rHi, __m128i gLo, __m128i gHi, __m128i bLo, __m128i bHi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k74 = _mm_set1_epi16(74);
    __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    // 74 * 255 = 18870, so the low 16 bits that mullo keeps are the whole product and stay
    // positive as a signed value. For Y = 100 and V = 200, red is 7400 + (20400 - 13984) = 13816,
    // and 13816 >> 6 = 215.
    __m128i yLo = _mm_mullo_epi16(_mm_unpacklo_epi8(y8, zero), k74);
    __m128i yHi = _mm_mullo_epi16(_mm_unpackhi_epi8(y8, zero), k74);
    // Saturating sums, then a floor shift; the pack clamps to 0..255.
    __m128i r
        = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yLo, rLo), 6), _mm_srai_epi16(_mm_adds_epi16(yHi, rHi), 6));
    __m128i g
        = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yLo, gLo), 6), _mm_srai_epi16(_mm_adds_epi16(yHi, gHi), 6));
    __m128i b
        = _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(yLo, bLo), 6), _mm_srai_epi16(_mm_adds_epi16(yHi, bHi), 6));
    // Two rounds of interleaving build the pixels: bytes give R G R G and B 0 B 0, then 16-bit
    // pairs of those give R G B 0. The low and high halves must be stored in this order to keep
    // the pixels in sequence.
    __m128i rgLo = _mm_unpacklo_epi8(r, g);
    __m128i rgHi = _mm_unpackhi_epi8(r, g);
    __m128i b0Lo = _mm_unpacklo_epi8(b, zero);
    __m128i b0Hi = _mm_unpackhi_epi8(b, zero);
    auto* out = reinterpret_cast<__m128i*>(d);
    store16<stream>(out, _mm_unpacklo_epi16(rgLo, b0Lo));
    store16<stream>(out + 1, _mm_unpackhi_epi16(rgLo, b0Lo));
    store16<stream>(out + 2, _mm_unpacklo_epi16(rgHi, b0Hi));
    store16<stream>(out + 3, _mm_unpackhi_epi16(rgHi, b0Hi));
}

// Continues from column x, which is 0 or where the AVX2 loop stopped, and returns the first column
// not done. x must be even, since the chroma pointers are advanced by x / 2.
template <bool stream>
int convertBlocksSse2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
    uint8_t* d1, int width, int x)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k102 = _mm_set1_epi16(102);
    const __m128i k52 = _mm_set1_epi16(52);
    const __m128i k25 = _mm_set1_epi16(25);
    const __m128i k128 = _mm_set1_epi16(128);
    const __m128i k129 = _mm_set1_epi16(129);
    const __m128i red = _mm_set1_epi16(kRedOffset);
    const __m128i green = _mm_set1_epi16(kGreenOffset);
    const __m128i blue = _mm_set1_epi16(kBlueOffset);
    for (; x + YUV_CONVERTER_BLOCK_WIDTH <= width; x += YUV_CONVERTER_BLOCK_WIDTH) {
        // Loads just the 8 chroma samples that 16 pixels need. A full 16-byte load could run past
        // the end of the plane in the last block.
        __m128i u16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)), zero);
        __m128i v16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)), zero);
        __m128i cr = _mm_add_epi16(_mm_mullo_epi16(v16, k102), red);
        // The two products are added before the subtraction; their sum is at most 19635, so no
        // intermediate value leaves the signed 16-bit range.
        __m128i cg = _mm_sub_epi16(green, _mm_add_epi16(_mm_mullo_epi16(v16, k52), _mm_mullo_epi16(u16, k25)));
        __m128i cb = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(u16, k128), k129), blue);
        // Unpacking a register with itself doubles every term, so pixels 2n and 2n + 1 both get
        // chroma sample n, as u[x >> 1] does in the scalar code.
        __m128i rLo = _mm_unpacklo_epi16(cr, cr), rHi = _mm_unpackhi_epi16(cr, cr);
        __m128i gLo = _mm_unpacklo_epi16(cg, cg), gHi = _mm_unpackhi_epi16(cg, cg);
        __m128i bLo = _mm_unpacklo_epi16(cb, cb), bHi = _mm_unpackhi_epi16(cb, cb);
        convertBlockSse2<stream>(y0 + x, d0 + 4 * x, rLo, rHi, gLo, gHi, bLo, bHi);
        // y1 is null for the last row of a picture with an odd height. Otherwise the second row
        // reuses the chroma terms, which are computed once for both.
        if (y1)
            convertBlockSse2<stream>(y1 + x, d1 + 4 * x, rLo, rHi, gLo, gHi, bLo, bHi);
    }
    return x;
}

#if defined(__GNUC__) && !defined(__AVX2__)
// Without AVX2 enabled for the whole build, the attribute enables it for single functions, which
// may then run only after the processor check. ZV_AVX2 can expand to nothing, so it is tested with
// defined() rather than by value.
#define ZV_YUV_AVX2_DISPATCH 1
#define ZV_AVX2 __attribute__((target("avx2")))
#elif defined(__AVX2__)
#define ZV_AVX2
#endif

#if defined(ZV_AVX2)

// The same arithmetic 32 pixels at a time, where the processor has AVX2.
template <bool stream>
ZV_AVX2 inline void convertBlockAvx2(
    const uint8_t* y, uint8_t* d, __m256i rA, __m256i rB, __m256i gA, __m256i gB, __m256i bA, __m256i bB)
{
    const __m256i k74 = _mm256_set1_epi16(74);
    // Pixels 0-15 and 16-31 in order.
    __m256i yA = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))), k74);
    __m256i yB
        = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16))), k74);
    // Packs interleave the 128-bit halves: each half holds pixels 0-7 | 16-23, then 8-15 | 24-31.
    __m256i r = _mm256_packus_epi16(
        _mm256_srai_epi16(_mm256_adds_epi16(yA, rA), 6), _mm256_srai_epi16(_mm256_adds_epi16(yB, rB), 6));
    __m256i g = _mm256_packus_epi16(
        _mm256_srai_epi16(_mm256_adds_epi16(yA, gA), 6), _mm256_srai_epi16(_mm256_adds_epi16(yB, gB), 6));
    __m256i b = _mm256_packus_epi16(
        _mm256_srai_epi16(_mm256_adds_epi16(yA, bA), 6), _mm256_srai_epi16(_mm256_adds_epi16(yB, bB), 6));
    const __m256i zero = _mm256_setzero_si256();
    // The unpacks also work inside each 128-bit half, and the low 8 bytes of the halves are pixels
    // 0-7 and 8-15. That brings the pixels of one 16-pixel group back together after the pack.
    __m256i rgLo = _mm256_unpacklo_epi8(r, g); // pixels 0-7 | 8-15
    __m256i rgHi = _mm256_unpackhi_epi8(r, g); // pixels 16-23 | 24-31
    __m256i b0Lo = _mm256_unpacklo_epi8(b, zero);
    __m256i b0Hi = _mm256_unpackhi_epi8(b, zero);
    __m256i p0 = _mm256_unpacklo_epi16(rgLo, b0Lo); // 0-3 | 8-11
    __m256i p1 = _mm256_unpackhi_epi16(rgLo, b0Lo); // 4-7 | 12-15
    __m256i p2 = _mm256_unpacklo_epi16(rgHi, b0Hi); // 16-19 | 24-27
    __m256i p3 = _mm256_unpackhi_epi16(rgHi, b0Hi); // 20-23 | 28-31
    if constexpr (stream) {
        // In 16-byte pieces: rows are only 16-byte aligned.
        auto* out = reinterpret_cast<__m128i*>(d);
        // The low halves of p0 and p1 come before their high halves, because p0 holds pixels 0-3
        // and 8-11 while p1 holds 4-7 and 12-15.
        _mm_stream_si128(out, _mm256_castsi256_si128(p0));
        _mm_stream_si128(out + 1, _mm256_castsi256_si128(p1));
        _mm_stream_si128(out + 2, _mm256_extracti128_si256(p0, 1));
        _mm_stream_si128(out + 3, _mm256_extracti128_si256(p1, 1));
        _mm_stream_si128(out + 4, _mm256_castsi256_si128(p2));
        _mm_stream_si128(out + 5, _mm256_castsi256_si128(p3));
        _mm_stream_si128(out + 6, _mm256_extracti128_si256(p2, 1));
        _mm_stream_si128(out + 7, _mm256_extracti128_si256(p3, 1));
    } else {
        auto* out = reinterpret_cast<__m256i*>(d);
        // Selector 0x20 joins the low halves (pixels 0-3 and 4-7) and 0x31 the high halves (8-11
        // and 12-15), the same order as the streamed branch.
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
}

// Spreads 16 chroma terms over 32 pixels, in order.
ZV_AVX2 inline void spreadAvx2(__m256i c, __m256i* a, __m256i* b)
{
    // The numbers count chroma terms, each now present twice. Joining the low halves puts terms
    // 0-7 in *a for pixels 0-15, and the high halves put terms 8-15 in *b for pixels 16-31.
    __m256i lo = _mm256_unpacklo_epi16(c, c); // 0-3 | 8-11
    __m256i hi = _mm256_unpackhi_epi16(c, c); // 4-7 | 12-15
    *a = _mm256_permute2x128_si256(lo, hi, 0x20);
    *b = _mm256_permute2x128_si256(lo, hi, 0x31);
}

// Always starts at column 0 and leaves up to 31 pixels for the SSE2 loop and the scalar tail.
template <bool stream>
ZV_AVX2 int convertBlocksAvx2(
    const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width)
{
    const __m256i k102 = _mm256_set1_epi16(102);
    const __m256i k52 = _mm256_set1_epi16(52);
    const __m256i k25 = _mm256_set1_epi16(25);
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i k129 = _mm256_set1_epi16(129);
    const __m256i red = _mm256_set1_epi16(kRedOffset);
    const __m256i green = _mm256_set1_epi16(kGreenOffset);
    const __m256i blue = _mm256_set1_epi16(kBlueOffset);
    constexpr int step = 2 * YUV_CONVERTER_BLOCK_WIDTH;
    int x = 0;
    for (; x + step <= width; x += step) {
        __m256i u16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x / 2)));
        __m256i v16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x / 2)));
        __m256i cr = _mm256_add_epi16(_mm256_mullo_epi16(v16, k102), red);
        __m256i cg
            = _mm256_sub_epi16(green, _mm256_add_epi16(_mm256_mullo_epi16(v16, k52), _mm256_mullo_epi16(u16, k25)));
        __m256i cb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(u16, k128), k129), blue);
        __m256i rA, rB, gA, gB, bA, bB;
        spreadAvx2(cr, &rA, &rB);
        spreadAvx2(cg, &gA, &gB);
        spreadAvx2(cb, &bA, &bB);
        convertBlockAvx2<stream>(y0 + x, d0 + 4 * x, rA, rB, gA, gB, bA, bB);
        if (y1)
            convertBlockAvx2<stream>(y1 + x, d1 + 4 * x, rA, rB, gA, gB, bA, bB);
    }
    return x;
}

#endif

#if defined(ZV_YUV_AVX2_DISPATCH)
// Set during static initialisation, and haveAvx2 below copies it, so the two must stay in this
// order.
const bool avx2Present = __builtin_cpu_supports("avx2");
#elif defined(__AVX2__)
constexpr bool avx2Present = true;
#else
constexpr bool avx2Present = false;
#endif
bool haveAvx2 = avx2Present;

// For a width of 50, AVX2 does columns 0-31, SSE2 does 32-47 and the caller's scalar span does 48
// and 49. Without AVX2 the SSE2 loop starts at 0 and stops at the same column.
template <bool stream>
int convertBlocksX86(
    const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width)
{
    int x = 0;
#if defined(ZV_AVX2)
    if (haveAvx2)
        x = convertBlocksAvx2<stream>(y0, y1, u, v, d0, d1, width);
#endif
    return convertBlocksSse2<stream>(y0, y1, u, v, d0, d1, width, x);
}

// Whole blocks of one or two rows sharing a chroma row; returns the pixels done.
int convertBlocks(
    const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width)
{
    auto aligned = [](const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; };
    // Decided anew for each row pair, and both rows must qualify. A stride of 18 pixels is 72
    // bytes, so when the first row is aligned the second is 8 bytes off and the pair takes
    // ordinary stores.
    if (aligned(d0) && (!d1 || aligned(d1)))
        return convertBlocksX86<true>(y0, y1, u, v, d0, d1, width);
    return convertBlocksX86<false>(y0, y1, u, v, d0, d1, width);
}

// Orders the streamed stores before whatever the caller does next with the pixels.
void finishStores()
{
    // Streamed stores are weakly ordered. Without the fence, another thread told that the picture
    // is ready could still read old bytes.
    _mm_sfence();
}

#elif ZV_YUV_NEON

// Here the luma offset is subtracted from 74 Y instead of being folded into the chroma terms. The
// sums come out the same, and again only blue can saturate.
inline void convertBlockNeon(const uint8_t* y, uint8_t* d, int16x8x2_t r, int16x8x2_t g, int16x8x2_t b)
{
    uint8x16_t y8 = vld1q_u8(y);
    int16x8_t yLo = vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(y8)));
    int16x8_t yHi = vreinterpretq_s16_u16(vmovl_u8(vget_high_u8(y8)));
    const int16x8_t k1184 = vdupq_n_s16(1184);
    yLo = vsubq_s16(vmulq_n_s16(yLo, 74), k1184);
    yHi = vsubq_s16(vmulq_n_s16(yHi, 74), k1184);
    // Saturating sums; the narrowing shift floors and clamps to 0..255.
    uint8x16x4_t px;
    px.val[0] = vcombine_u8(vqshrun_n_s16(vqaddq_s16(yLo, r.val[0]), 6), vqshrun_n_s16(vqaddq_s16(yHi, r.val[1]), 6));
    px.val[1] = vcombine_u8(vqshrun_n_s16(vqaddq_s16(yLo, g.val[0]), 6), vqshrun_n_s16(vqaddq_s16(yHi, g.val[1]), 6));
    px.val[2] = vcombine_u8(vqshrun_n_s16(vqaddq_s16(yLo, b.val[0]), 6), vqshrun_n_s16(vqaddq_s16(yHi, b.val[1]), 6));
    px.val[3] = vdupq_n_u8(0);
    // Interleaves the four registers into R G B 0 and writes exactly 64 bytes, with no alignment
    // needed.
    vst4q_u8(d, px);
}

// Takes the same arguments as the x86 version and likewise returns a multiple of 16, so convert()
// needs no knowledge of which one it calls.
int convertBlocks(
    const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width)
{
    int x = 0;
    for (; x + YUV_CONVERTER_BLOCK_WIDTH <= width; x += YUV_CONVERTER_BLOCK_WIDTH) {
        int16x8_t u16 = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(u + x / 2)));
        int16x8_t v16 = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(v + x / 2)));
        // Each chroma term fits in 16 bits; 129 * U does not, so it is taken around 128.
        int16x8_t cr = vsubq_s16(vmulq_n_s16(v16, 102), vdupq_n_s16(12800));
        int16x8_t cg = vsubq_s16(vdupq_n_s16(6720 + 3264), vaddq_s16(vmulq_n_s16(v16, 52), vmulq_n_s16(u16, 25)));
        int16x8_t cb = vaddq_s16(vmulq_n_s16(vsubq_s16(u16, vdupq_n_s16(128)), 129), vdupq_n_s16(256));
        int16x8x2_t r = vzipq_s16(cr, cr);
        int16x8x2_t g = vzipq_s16(cg, cg);
        int16x8x2_t b = vzipq_s16(cb, cb);
        convertBlockNeon(y0 + x, d0 + 4 * x, r, g, b);
        if (y1)
            convertBlockNeon(y1 + x, d1 + 4 * x, r, g, b);
    }
    return x;
}

#else

// Reports no pixels done, so convertSpan() handles the full width of each row.
int convertBlocks(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int)
{
    return 0;
}

#endif

// Plane strides are compared in bytes but dstStride in pixels. Negative strides are refused, so
// bottom-up pictures cannot be passed. Buffer lengths are not known here and remain the caller's
// duty.
bool validArguments(
    const uint8_t* const planes[3], const int strides[3], const uint8_t* dst, int dstStride, int width, int height)
{
    if (!planes || !strides || !dst || width < 1 || height < 1 || dstStride < width)
        return false;
    // Rounded up, because the last column of an odd width has a chroma sample of its own: 5 pixels
    // need 3.
    int chromaWidth = (width + 1) / 2;
    return planes[0] && planes[1] && planes[2] && strides[0] >= width && strides[1] >= chromaWidth
        && strides[2] >= chromaWidth;
}

template <bool vector>
void convert(const uint8_t* const planes[3], const int strides[3], uint8_t* dst, int dstStride, int width, int height)
{
    if (!validArguments(planes, strides, dst, dstStride, width, height))
        return;
    const int64_t dstRow = int64_t(dstStride) * 4;
    // Row pairs share a chroma row; an odd last row is converted alone with the last chroma row.
    for (int row = 0; row < height; row += 2) {
        // Widened before multiplying, so that row offsets in large pictures do not overflow 32
        // bits.
        const uint8_t* y0 = planes[0] + int64_t(row) * strides[0];
        const uint8_t* y1 = row + 1 < height ? y0 + strides[0] : nullptr;
        const uint8_t* u = planes[1] + int64_t(row / 2) * strides[1];
        const uint8_t* v = planes[2] + int64_t(row / 2) * strides[2];
        uint8_t* d0 = dst + int64_t(row) * dstRow;
        uint8_t* d1 = y1 ? d0 + dstRow : nullptr;
        // `done` is even, so the scalar tail begins on a fresh chroma sample. It applies to both
        // rows of the pair.
        int done = vector ? convertBlocks(y0, y1, u, v, d0, d1, width) : 0;
        convertSpan(y0, u, v, d0, done, width);
        if (y1)
            convertSpan(y1, u, v, d1, done, width);
    }
#if ZV_YUV_SSE2
    // One fence after the last row covers all the stores of the picture; the scalar instance
    // streams nothing and skips it.
    if (vector)
        finishStores();
#endif
}

} // namespace

// Runs whichever vector path the build and the processor offer, x86 ones included, despite the
// name.
void yuv420_to_rgb32_neon(
    const uint8_t* const planes[3], const int strides[3], uint8_t* dst, int dstStride, int width, int height)
{
    convert<true>(planes, strides, dst, dstStride, width, height);
}

void yuv420_to_rgb32_scalar(
    const uint8_t* const planes[3], const int strides[3], uint8_t* dst, int dstStride, int width, int height)
{
    convert<false>(planes, strides, dst, dstStride, width, height);
}

int64_t yuv420_rgb32_padded_stride(int width)
{
    if (width < 1)
        return 0;
    // Rounds up to whole blocks: 16 stays 16 and 17 becomes 32. The 64-bit sum keeps widths near
    // the top of int from overflowing.
    return (int64_t(width) + YUV_CONVERTER_BLOCK_WIDTH - 1) / YUV_CONVERTER_BLOCK_WIDTH * YUV_CONVERTER_BLOCK_WIDTH;
}

int64_t yuv420_rgb32_buffer_bytes(int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    int64_t rows
        = (int64_t(height) + YUV_CONVERTER_BLOCK_HEIGHT - 1) / YUV_CONVERTER_BLOCK_HEIGHT * YUV_CONVERTER_BLOCK_HEIGHT;
    int64_t stride = yuv420_rgb32_padded_stride(width);
    // Divides instead of multiplying, so the test itself cannot overflow; rows is at least 2 here.
    // A 1921 x 1081 picture passes with 1936 * 1082 * 4 = 8379008 bytes.
    if (stride > INT64_MAX / 4 / rows)
        return 0;
    return stride * rows * 4;
}

void yuv420_converter_allow_avx2([[maybe_unused]] bool allow)
{
#if ZV_YUV_SSE2
    // Allowing AVX2 on a processor without it leaves it off, as running those functions there
    // would be an illegal instruction.
    haveAvx2 = allow && avx2Present;
#endif
}

const char* yuv420_converter_path()
{
#if ZV_YUV_NEON
    return "neon";
#elif ZV_YUV_SSE2
    // Follows the current switch, so the answer changes after yuv420_converter_allow_avx2().
    return haveAvx2 ? "avx2" : "sse2";
#else
    return "scalar";
#endif
}
