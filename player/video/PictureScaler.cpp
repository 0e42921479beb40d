#include "player/video/PictureScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <new>

PictureScaler::~PictureScaler()
{
    sws_freeContext(context_);
}

bool PictureScaler::scale(
    const uint8_t* const planes[3], const int strides[3], int width, int height, int outWidth, int outHeight)
{
    context_ = sws_getCachedContext(context_, width, height, AV_PIX_FMT_YUV420P, outWidth, outHeight, AV_PIX_FMT_BGRA,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) {
        clear();
        return false;
    }
    const int rowPixels = (outWidth + 3) & ~3;
    try {
        pixels_.resize(size_t(rowPixels) * size_t(outHeight) * 4);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    uint8_t* out[1] = { pixels_.data() };
    const int outStride[1] = { rowPixels * 4 };
    if (sws_scale(context_, planes, strides, 0, height, out, outStride) != outHeight) {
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
}
