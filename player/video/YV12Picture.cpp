/*
 * Copies a decoded picture into one packed block, so it no longer depends on the engine's buffer.
 * The two assign forms differ in where the planes come from and how many chroma rows may be read;
 * copy does the checks, the allocation and the row copies for both. A refused format or failed
 * allocation leaves the picture empty.
 */
#include "player/video/YV12Picture.h"
#include "player/video/ScalerBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

void YV12Picture::clear()
{
    width = height = 0;
    std::vector<uint8_t>().swap(bytes);
}

// The pointers lead into bytes and hold until the next assign or clear. U is listed before V
// although V is stored first.
CorePicturePlanes YV12Picture::planes() const
{
    CorePicturePlanes planes;
    planes.data[0] = luma();
    planes.data[1] = u();
    planes.data[2] = v();
    planes.stride[0] = width;
    planes.stride[1] = planes.stride[2] = chromaWidth();
    return planes;
}

CorePicturePlanes yv12_buffer_planes(const CoreDisplayFormat& format, const uint8_t* base)
{
    const int64_t h = format.height, s0 = format.stride[0], s1 = format.stride[1];
    CorePicturePlanes planes;
    planes.data[0] = base;
    // For height 480 and strides 640 and 320, V starts at 307200 and U at 307200 + 76800 = 384000.
    planes.data[1] = base + h * s0 + h * s1 / 2;
    planes.data[2] = base + h * s0;
    planes.stride[0] = int(s0);
    planes.stride[1] = int(format.stride[2]);
    planes.stride[2] = int(s1);
    return planes;
}

bool YV12Picture::assign(const CoreDisplayFormat& format, const uint8_t* base)
{
    const int64_t h = format.height, s0 = format.stride[0], s1 = format.stride[1], s2 = format.stride[2];
    // Sums the source buffer in 64 bits, so a huge claimed stride or height is refused before a
    // plane is read.
    if (!base || h * s0 + h * s1 / 2 + h * s2 / 2 > DISPLAY_MAX_PICTURE_BYTES) {
        clear();
        return false;
    }
    return copy(format, yv12_buffer_planes(format, base), h / 2);
}

bool YV12Picture::assign(const CoreDisplayFormat& format, const CorePicturePlanes& planes)
{
    return copy(format, planes, (int64_t(format.height) + 1) / 2);
}

bool YV12Picture::copy(const CoreDisplayFormat& format, const CorePicturePlanes& planes, int64_t sourceRows)
{
    const int64_t w = format.width, h = format.height;
    const int64_t cw = (w + 1) / 2;
    // A stride shorter than its row would make rows overlap in the source; this refuses negative
    // strides too.
    if (!planes.data[0] || w < 1 || h < 1 || planes.stride[0] < w || planes.stride[1] < cw || planes.stride[2] < cw) {
        clear();
        return false;
    }
    const int64_t ch = (h + 1) / 2;
    const int64_t bytesNeeded = w * h + 2 * cw * ch;
    if (bytesNeeded > DISPLAY_MAX_PICTURE_BYTES) {
        clear();
        return false;
    }
    try {
        // The scaler reads a little past the last plane.
        bytes.resize(size_t(bytesNeeded) + SCALER_BLOCK);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    width = int(w);
    height = int(h);
    uint8_t* out = bytes.data();
    for (int64_t row = 0; row < h; row++)
        std::memcpy(out + row * w, planes.data[0] + row * planes.stride[0], size_t(w));
    // No chroma row past `sourceRows` is read; a missing last row repeats the one above it.
    uint8_t* outV = out + w * h;
    uint8_t* outU = outV + cw * ch;
    // At height 5 there are 3 rows to fill; with 2 source rows, row 2 reads row 1 again.
    for (int64_t row = 0; row < ch; row++) {
        if (sourceRows == 0) {
            // Height 1 in the engine's layout gives 1 / 2 = 0 chroma rows; 128 is neutral chroma,
            // so the picture comes out grey.
            std::memset(outV + row * cw, 128, size_t(cw));
            std::memset(outU + row * cw, 128, size_t(cw));
            continue;
        }
        int64_t from = std::min(row, sourceRows - 1);
        std::memcpy(outV + row * cw, planes.data[2] + from * planes.stride[2], size_t(cw));
        std::memcpy(outU + row * cw, planes.data[1] + from * planes.stride[1], size_t(cw));
    }
    return true;
}
