#pragma once
// An immutable picture: premultiplied ARGB32 pixels in a cairo image surface, with a scale
// (pixels per point) and optional stretch caps.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

// Byte layouts that `Image::fromPixels` accepts.
enum class PixelFormat {
    RGBA8, // bytes R, G, B, A; straight alpha
    RGBX8, // bytes R, G, B, unused; opaque
    RGBA8Premultiplied, // bytes R, G, B, A; premultiplied (what GL reads back)
    BGRA8Premultiplied, // the native layout on little-endian machines
};

class Image {
public:
    // Loads png, jpg, tiff, bmp or gif. Null when the file is missing or cannot be decoded.
    static std::shared_ptr<Image> fromFile(const std::string& path, float scale = 1);
    static std::shared_ptr<Image> fromData(const std::vector<std::uint8_t>& bytes, float scale = 1);
    // Copies `width` x `height` pixels with `rowBytes` bytes per row. Null for a bad size.
    static std::shared_ptr<Image> fromPixels(
        const void* pixels, int width, int height, int rowBytes, PixelFormat format, float scale = 1);
    // Takes ownership of a reference to an ARGB32 cairo surface.
    static std::shared_ptr<Image> adoptSurface(cairo_surface_t* surface, float scale = 1);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // In points.
    Size size() const { return { pixelWidth_ / scale_, pixelHeight_ / scale_ }; }
    float scale() const { return scale_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    // The same pixels, stretched by their middle when drawn: a left cap of `leftCapWidth` points and a
    // right cap of the rest less one point; likewise top and bottom. Zero leaves that direction scaled.
    std::shared_ptr<Image> stretchable(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }
    bool isStretchable() const { return leftCap_ > 0 || topCap_ > 0; }

    // Straight RGBA of one pixel (for tests and hit checks); transparent outside.
    Color pixelAt(int x, int y) const;
    // Tightly packed straight RGBA rows, top row first.
    std::vector<std::uint8_t> rgbaPixels() const;

    [[nodiscard]] bool writePNG(const std::string& path) const;
    std::vector<std::uint8_t> pngData() const;

    cairo_surface_t* surface() const { return surface_; }
    // A number that differs between images, so a texture cache knows what it holds.
    std::uint64_t uniqueId() const { return id_; }

private:
    Image(cairo_surface_t* surface, float scale);

    cairo_surface_t* surface_;
    float scale_;
    int pixelWidth_;
    int pixelHeight_;
    int leftCap_ = 0;
    int topCap_ = 0;
    std::uint64_t id_;
};

} // namespace gfx
