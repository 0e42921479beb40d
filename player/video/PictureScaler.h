#pragma once
// Turns a YUV 4:2:0 picture into opaque BGRA (the order of the window's pixels) at the size it is
// shown at, smoothing as it scales: the GL then copies the rows as they are, where converting and
// filtering each pixel on a software GL costs several times as much. A picture shown at another size
// (an even width) is first scaled to 4:2:2, every row with its own colour as in one step, and then
// converted without scaling, which libswscale does with vector code: a third less time in all.

#include "player/video/ScalerBuffer.h"
#include "player/video/YuvColour.h"

#include <cstddef>
#include <cstdint>

struct SwsContext;

class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // Pixels per row of a picture scaled to `width`: whole blocks of the scaler's stores.
    static int rowPixelsFor(int width);
    // Bytes a picture scaled to `width` x `height` takes, with the room the scaler writes into
    // after its last row.
    static size_t bytesFor(int width, int height);

    // Scales a `width` x `height` picture (planes Y, U, V with their strides) of `colour` to
    // `outWidth` x `outHeight`. False, and empty, when the scaler refuses the sizes or memory is
    // short.
    [[nodiscard]] bool scale(const uint8_t* const planes[3], const int strides[3], int width, int height,
        YuvColour colour, int outWidth, int outHeight);
    // The same into `pixels`, bytesFor(outWidth, outHeight) bytes aligned to SCALER_BLOCK, in rows
    // of rowPixelsFor(outWidth); this scaler's own picture stays as it was.
    [[nodiscard]] bool scaleInto(const uint8_t* const planes[3], const int strides[3], int width, int height,
        YuvColour colour, int outWidth, int outHeight, uint8_t* pixels);
    void clear();
    // Exchanges pictures and scalers with `other`.
    void swap(PictureScaler& other) noexcept;

    bool empty() const { return width_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels per row in `pixels`.
    int rowPixels() const { return rowPixelsFor(width_); }
    const uint8_t* pixels() const { return pixels_.data(); }

private:
    SwsContext* resize_ = nullptr;
    SwsContext* convert_ = nullptr;
    // What `convert_` was last set up for: a context made again for new sizes forgets its colour.
    struct ConvertSetUp {
        int width = 0, height = 0, outWidth = 0, outHeight = 0;
        bool fromResized = false;
        YuvColour colour;
        bool operator==(const ConvertSetUp&) const = default;
    };
    ConvertSetUp convertSetUp_;
    ScalerBuffer resized_; // Y, U, V planes at the size shown
    ScalerBuffer pixels_;
    int width_ = 0;
    int height_ = 0;
};
