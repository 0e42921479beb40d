#include "player/video/PictureScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <new>

namespace {

// The scaler's vector code reads and writes whole blocks.
constexpr int STRIDE_ALIGN = 64;

int aligned(int v)
{
    return (v + STRIDE_ALIGN - 1) / STRIDE_ALIGN * STRIDE_ALIGN;
}

} // namespace

PictureScaler::~PictureScaler()
{
    sws_freeContext(resize_);
    sws_freeContext(convert_);
}

bool PictureScaler::scale(
    const uint8_t* const planes[3], const int strides[3], int width, int height, int outWidth, int outHeight)
{
    // libswscale's unscaled conversion misplaces colour in rows of odd width: those take one step.
    const bool resizing = (width != outWidth || height != outHeight) && outWidth % 2 == 0;
    const int rowPixels = (outWidth + 3) & ~3;
    const int lumaStride = aligned(outWidth);
    const int chromaStride = aligned((outWidth + 1) / 2);
    if (resizing)
        resize_ = sws_getCachedContext(resize_, width, height, AV_PIX_FMT_YUV420P, outWidth, outHeight,
            AV_PIX_FMT_YUV422P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    convert_ = sws_getCachedContext(convert_, resizing ? outWidth : width, resizing ? outHeight : height,
        resizing ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P, outWidth, outHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
        nullptr, nullptr);
    if ((resizing && !resize_) || !convert_) {
        clear();
        return false;
    }
    try {
        pixels_.resize(size_t(rowPixels) * size_t(outHeight) * 4);
        if (resizing)
            resized_.resize(size_t(lumaStride + 2 * chromaStride) * size_t(outHeight) + STRIDE_ALIGN);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    const uint8_t* const* source = planes;
    const int* sourceStrides = strides;
    int sourceHeight = height;
    const uint8_t* between[3] = {};
    const int betweenStrides[3] = { lumaStride, chromaStride, chromaStride };
    if (resizing) {
        uint8_t* y = resized_.data();
        uint8_t* into[3] = { y, y + size_t(lumaStride) * size_t(outHeight),
            y + size_t(lumaStride + chromaStride) * size_t(outHeight) };
        if (sws_scale(resize_, planes, strides, 0, height, into, betweenStrides) != outHeight) {
            clear();
            return false;
        }
        std::copy(into, into + 3, between);
        source = between;
        sourceStrides = betweenStrides;
        sourceHeight = outHeight;
    }
    uint8_t* out[1] = { pixels_.data() };
    const int outStride[1] = { rowPixels * 4 };
    if (sws_scale(convert_, source, sourceStrides, 0, sourceHeight, out, outStride) != outHeight) {
        clear();
        return false;
    }
    // The scaler writes whole blocks past the width; the columns there repeat the last pixel, so
    // a texture filtered at its edge shows no stray colour.
    for (int y = 0; y < outHeight; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels_.data()) + size_t(y) * size_t(rowPixels);
        std::fill(row + outWidth, row + rowPixels, row[outWidth - 1]);
    }
    width_ = outWidth;
    height_ = outHeight;
    rowPixels_ = rowPixels;
    return true;
}

void PictureScaler::clear()
{
    width_ = height_ = rowPixels_ = 0;
    std::vector<uint8_t>().swap(pixels_);
    std::vector<uint8_t>().swap(resized_);
}
