/*
 * Converts the picture to RGB at its full size first and leaves the turn, the stretch and the
 * subtitle to upright_image, so a large picture briefly needs a full-size buffer.
 */
#include "player/video/PictureSnapshot.h"

#include "player/video/UprightImage.h"
#include "player/video/Yuv420ToRgb32.h"

#include <cstdint>
#include <new>

namespace {

std::shared_ptr<gfx::Image> rgb_image(const YV12Picture& picture)
{
    const int width = picture.width, height = picture.height;
    const int64_t stride = yuv420_rgb32_padded_stride(width);
    const int64_t bytes = yuv420_rgb32_buffer_bytes(width, height);
    // The image takes its row length as an int of bytes, which limits the stride to 536870911
    // pixels.
    if (bytes <= 0 || stride * 4 > INT32_MAX)
        return nullptr;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!pixels)
        return nullptr;
    const CorePicturePlanes planes = picture.planes();
    // The converter counts the stride in pixels, the image below in bytes.
    yuv420_to_rgb32_neon(planes.data, planes.stride, pixels.get(), int(stride), width, height);
    return gfx::Image::fromPixels(pixels.get(), width, height, int(stride * 4), gfx::PixelFormat::RGBX8);
}

} // namespace

std::shared_ptr<gfx::Image> picture_snapshot(
    const YV12Picture& picture, int rotation, gfx::Size size, const CoreSubtitleImage* subtitle)
{
    if (picture.empty())
        return nullptr;
    auto image = rgb_image(picture);
    return image ? upright_image(*image, rotation, size, subtitle) : nullptr;
}
