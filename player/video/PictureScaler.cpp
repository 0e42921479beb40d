/*
 * Scales in one or two libswscale steps: a resize to planar 4:2:2 in resized_ where the size
 * changes and the width is even, then a conversion to BGRA. Both contexts are kept between
 * pictures and remade by libswscale when their sizes or formats change, and convertSetUp_ tells
 * when the colour has to be applied again. scale() writes to the scaler's own buffer and records
 * the size only on success, so a failure leaves it empty; scaleInto() writes to the caller's.
 */
#include "player/video/PictureScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <utility>

namespace {

constexpr int BGRA_BYTES = 4;

} // namespace

PictureScaler::~PictureScaler()
{
    sws_freeContext(resize_);
    sws_freeContext(convert_);
}

int PictureScaler::rowPixelsFor(int width)
{
    // The stride is worked out in bytes and divided back, so callers can count whole pixels.
    return scaler_stride(width * BGRA_BYTES) / BGRA_BYTES;
}

size_t PictureScaler::bytesFor(int width, int height)
{
    return ScalerBuffer::bytesFor(rowPixelsFor(width) * BGRA_BYTES, height);
}

bool PictureScaler::scale(const uint8_t* const planes[3], const int strides[3], int width, int height, YuvColour colour,
    int outWidth, int outHeight)
{
    if (!pixels_.reserve(bytesFor(outWidth, outHeight))
        || !scaleInto(planes, strides, width, height, colour, outWidth, outHeight, pixels_.data())) {
        clear();
        return false;
    }
    width_ = outWidth;
    height_ = outHeight;
    return true;
}

bool PictureScaler::scaleInto(const uint8_t* const planes[3], const int strides[3], int width, int height,
    YuvColour colour, int outWidth, int outHeight, uint8_t* pixels)
{
    // libswscale's unscaled conversion misplaces colour in rows of odd width: those take one step.
    const bool resizing = (width != outWidth || height != outHeight) && outWidth % 2 == 0;
    const int rowPixels = rowPixelsFor(outWidth);
    if (resizing)
        resize_ = sws_getCachedContext(resize_, width, height, AV_PIX_FMT_YUV420P, outWidth, outHeight,
            AV_PIX_FMT_YUV422P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // After a resize, source and output sizes are equal here and only the format changes;
    // otherwise this context scales as well.
    convert_ = sws_getCachedContext(convert_, resizing ? outWidth : width, resizing ? outHeight : height,
        resizing ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P, outWidth, outHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
        nullptr, nullptr);
    if ((resizing && !resize_) || !convert_)
        return false;
    // Resizing keeps the levels as they are; the conversion to RGB applies the matrix and range.
    const ConvertSetUp setUp { width, height, outWidth, outHeight, resizing, colour };
    // Setting the colour is skipped while sizes, path and colour all stay the same.
    if (!(convertSetUp_ == setUp)) {
        const int* coefficients = sws_getCoefficients(yuv_sws_colorspace(colour.matrix));
        if (sws_setColorspaceDetails(
                convert_, coefficients, colour.fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16)
            < 0)
            return false;
        convertSetUp_ = setUp;
    }
    const uint8_t* const* source = planes;
    const int* sourceStrides = strides;
    int sourceHeight = height;
    const int lumaStride = scaler_stride(outWidth);
    const int chromaStride = scaler_stride((outWidth + 1) / 2);
    const int betweenStrides[3] = { lumaStride, chromaStride, chromaStride };
    const uint8_t* between[3] = {};
    if (resizing) {
        // One buffer for the three planes: the room after the last serves all of them.
        if (!resized_.reserve(ScalerBuffer::bytesFor(lumaStride + 2 * chromaStride, outHeight)))
            return false;
        uint8_t* y = resized_.data();
        // 4:2:2 chroma has half the width but all the rows. With strides of 1280 and 640 and 720
        // rows, U starts at byte 921600 and V at 1382400.
        uint8_t* into[3] = { y, y + size_t(lumaStride) * size_t(outHeight),
            y + size_t(lumaStride + chromaStride) * size_t(outHeight) };
        // sws_scale returns the number of rows it wrote, so a smaller count or a negative error
        // both fail here.
        if (sws_scale(resize_, planes, strides, 0, height, into, betweenStrides) != outHeight)
            return false;
        std::copy(into, into + 3, between);
        source = between;
        sourceStrides = betweenStrides;
        sourceHeight = outHeight;
    }
    uint8_t* out[1] = { pixels };
    const int outStride[1] = { rowPixels * BGRA_BYTES };
    if (sws_scale(convert_, source, sourceStrides, 0, sourceHeight, out, outStride) != outHeight)
        return false;
    // The scaler writes whole blocks past the width; the columns there repeat the last pixel, so
    // a texture filtered at its edge shows no stray colour.
    for (int y = 0; y < outHeight; y++) {
        // One uint32_t holds a whole BGRA pixel, so the fill repeats all four channels at once.
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels) + size_t(y) * size_t(rowPixels);
        std::fill(row + outWidth, row + rowPixels, row[outWidth - 1]);
    }
    return true;
}

void PictureScaler::swap(PictureScaler& other) noexcept
{
    // The contexts and convertSetUp_ must move together: the record describes that very context,
    // and a mismatch would skip setting the colour.
    std::swap(resize_, other.resize_);
    std::swap(convert_, other.convert_);
    std::swap(convertSetUp_, other.convertSetUp_);
    std::swap(resized_, other.resized_);
    std::swap(pixels_, other.pixels_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
}

void PictureScaler::clear()
{
    width_ = height_ = 0;
    // The contexts stay for reuse; an empty record matches no real picture, so the next one sets
    // its colour again.
    convertSetUp_ = {};
    pixels_.clear();
    resized_.clear();
}
