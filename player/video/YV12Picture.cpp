#include "player/video/YV12Picture.h"

#include <algorithm>
#include <cstring>
#include <new>

void YV12Picture::clear()
{
    width = height = 0;
    std::vector<uint8_t>().swap(bytes);
}

bool YV12Picture::assign(const CoreDisplayFormat& format, const uint8_t* base)
{
    const int64_t w = format.width, h = format.height;
    const int64_t s0 = format.stride[0], s1 = format.stride[1], s2 = format.stride[2];
    const int64_t cw = (w + 1) / 2;
    if (!base || w < 1 || h < 1 || s0 < w || s1 < cw || s2 < cw) {
        clear();
        return false;
    }
    const int64_t sourceBytes = h * s0 + h * s1 / 2 + h * s2 / 2;
    const int64_t ch = (h + 1) / 2;
    const int64_t bytesNeeded = w * h + 2 * cw * ch;
    if (sourceBytes > DISPLAY_MAX_PICTURE_BYTES || bytesNeeded > DISPLAY_MAX_PICTURE_BYTES) {
        clear();
        return false;
    }
    try {
        bytes.resize(size_t(bytesNeeded));
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    width = int(w);
    height = int(h);
    uint8_t* out = bytes.data();
    for (int64_t row = 0; row < h; row++)
        std::memcpy(out + row * w, base + row * s0, size_t(w));
    // The engine's chroma planes hold height / 2 rows; none is read past them.
    const uint8_t* sourceV = base + h * s0;
    const uint8_t* sourceU = sourceV + h * s1 / 2;
    const int64_t sourceRows = h / 2;
    uint8_t* outV = out + w * h;
    uint8_t* outU = outV + cw * ch;
    for (int64_t row = 0; row < ch; row++) {
        if (sourceRows == 0) {
            std::memset(outV + row * cw, 128, size_t(cw));
            std::memset(outU + row * cw, 128, size_t(cw));
            continue;
        }
        int64_t from = std::min(row, sourceRows - 1);
        std::memcpy(outV + row * cw, sourceV + from * s1, size_t(cw));
        std::memcpy(outU + row * cw, sourceU + from * s2, size_t(cw));
    }
    return true;
}
