/*
 * Builds cairo ARGB32 surfaces from files, encoded bytes or raw pixels, and reads them back as
 * colours, packed RGBA or PNG. Decoded pictures go through fromSDLSurface, which copies them with
 * fromPixels and then premultiplies the copy in place; raw pixels are converted by fromPixels
 * itself. Both paths end in adoptSurface, which checks the surface before an Image takes over its
 * reference. From then on the methods here only read the pixels, so stretchable can share one
 * surface between images.
 */
#include "platform/graphics/Image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace gfx {

namespace {

// Atomic, so images created on different threads still get different ids.
std::atomic<std::uint64_t> nextImageId { 1 };

// Scales a colour byte by alpha, rounding to nearest: c = 200 and a = 128 give (25600 + 127) / 255
// = 100. Alpha 255 returns c unchanged and alpha 0 gives 0.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a)
{
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

// Takes ownership of `loaded` and frees it on every path; a null from a failed load passes through
// as null.
std::shared_ptr<Image> fromSDLSurface(SDL_Surface* loaded, float scale)
{
    if (!loaded)
        return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb)
        return nullptr;
    std::shared_ptr<Image> image;
    // SDL requires the lock before the pixels of some surfaces are touched. If it fails, `image`
    // stays null and the converted surface is still freed below.
    if (SDL_LockSurface(argb) == 0) {
        // SDL's ARGB8888 is the same 32-bit word as cairo's, only straight instead of premultiplied.
        image = Image::fromPixels(argb->pixels, argb->w, argb->h, argb->pitch, PixelFormat::BGRA8Premultiplied, scale);
        if (image) {
            cairo_surface_t* s = image->surface();
            // Cairo wants a flush before its pixel memory is accessed directly, and a mark-dirty
            // after it was written.
            cairo_surface_flush(s);
            unsigned char* data = cairo_image_surface_get_data(s);
            int stride = cairo_image_surface_get_stride(s);
            for (int y = 0; y < argb->h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
                for (int x = 0; x < argb->w; ++x) {
                    std::uint32_t p = row[x];
                    std::uint8_t a = p >> 24;
                    // Full alpha leaves the colours as they are, so opaque pixels need no rewrite.
                    if (a == 255)
                        continue;
                    row[x] = (std::uint32_t(a) << 24) | (std::uint32_t(premultiply((p >> 16) & 0xff, a)) << 16)
                        | (std::uint32_t(premultiply((p >> 8) & 0xff, a)) << 8) | premultiply(p & 0xff, a);
                }
            }
            cairo_surface_mark_dirty(s);
        }
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return image;
}

// Cairo calls this repeatedly with successive pieces of the PNG, so each piece is added at the end
// of the vector behind `closure`.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// Takes over the caller's reference without adding one. A scale that is zero, negative or NaN
// becomes 1, which keeps the division in size() valid.
Image::Image(cairo_surface_t* surface, float scale)
    : surface_(surface)
    , scale_(scale > 0 ? scale : 1)
    , pixelWidth_(cairo_image_surface_get_width(surface))
    , pixelHeight_(cairo_image_surface_get_height(surface))
    , id_(nextImageId++)
{
}

Image::~Image()
{
    // Drops this image's reference only; the pixels live on while a stretchable copy still holds
    // one.
    cairo_surface_destroy(surface_);
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, float scale)
{
    return fromSDLSurface(IMG_Load(path.c_str()), scale);
}

std::shared_ptr<Image> Image::fromData(const std::vector<std::uint8_t>& bytes, float scale)
{
    if (bytes.empty())
        return nullptr;
    // The stream reads `bytes` in place without copying; decoding finishes before this function
    // returns, so the vector outlives it.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return nullptr;
    // The 1 makes SDL_image close the stream, also when decoding fails.
    return fromSDLSurface(IMG_Load_RW(rw, 1), scale);
}

std::shared_ptr<Image> Image::fromPixels(
    const void* pixels, int width, int height, int rowBytes, PixelFormat format, float scale)
{
    // Rows may be padded, so rowBytes can exceed width * 4, but a smaller value would make rows
    // overlap or read past the end.
    if (!pixels || width <= 0 || height <= 0 || rowBytes < width * 4)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface rather than null, hence the status check.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        // Source and destination strides are independent, so each row start is computed from its
        // own.
        const auto* src = static_cast<const std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * rowBytes;
        auto* dst = reinterpret_cast<std::uint32_t*>(data + y * stride);
        if (format == PixelFormat::BGRA8Premultiplied) {
            // Copies whole words with no clamping or conversion; fromSDLSurface relies on this to
            // bring in straight alpha that it premultiplies afterwards.
            std::memcpy(dst, src, static_cast<std::size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = src + x * 4;
            // The fourth byte of RGBX8 is ignored, and alpha 255 makes premultiply below return
            // the colours unchanged.
            std::uint8_t a = format == PixelFormat::RGBX8 ? 255 : p[3];
            if (format == PixelFormat::RGBA8Premultiplied) {
                // Clamped, so a bad source cannot make a colour brighter than its alpha allows.
                dst[x] = (std::uint32_t(a) << 24) | (std::uint32_t(std::min(p[0], a)) << 16)
                    | (std::uint32_t(std::min(p[1], a)) << 8) | std::min(p[2], a);
                continue;
            }
            dst[x] = (std::uint32_t(a) << 24) | (std::uint32_t(premultiply(p[0], a)) << 16)
                | (std::uint32_t(premultiply(p[1], a)) << 8) | premultiply(p[2], a);
        }
    }
    cairo_surface_mark_dirty(s);
    return adoptSurface(s, scale);
}

// Consumes the reference even on failure: a surface of the wrong type or format is destroyed here,
// so the caller must not release it again.
std::shared_ptr<Image> Image::adoptSurface(cairo_surface_t* surface, float scale)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(surface, scale));
}

std::shared_ptr<Image> Image::stretchable(int leftCapWidth, int topCapHeight) const
{
    // Shares the pixels through an extra cairo reference, which the copy's destructor releases.
    // The copy gets its own unique id, so caches keyed by id treat it as another image.
    std::shared_ptr<Image> copy(new Image(cairo_surface_reference(surface_), scale_));
    copy->leftCap_ = leftCapWidth > 0 ? leftCapWidth : 0;
    copy->topCap_ = topCapHeight > 0 ? topCapHeight : 0;
    return copy;
}

Color Image::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_)
        return Color::clear();
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface_))[x];
    float a = (p >> 24) / 255.0f;
    // Returning early for zero alpha avoids dividing by zero below.
    if (a == 0)
        return Color::clear();
    // Divides alpha back out: a stored 100 with alpha 128 gives 100 / 128, about 0.78.
    return { ((p >> 16) & 0xff) / 255.0f / a, ((p >> 8) & 0xff) / 255.0f / a, (p & 0xff) / 255.0f / a, a };
}

std::vector<std::uint8_t> Image::rgbaPixels() const
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(pixelWidth_) * pixelHeight_ * 4);
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    std::uint8_t* o = out.data();
    for (int y = 0; y < pixelHeight_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < pixelWidth_; ++x, o += 4) {
            std::uint32_t p = row[x];
            std::uint32_t a = p >> 24;
            // Undoes premultiply with rounding, though not always exactly: 200 at alpha 128 is
            // stored as 100 and comes back as (25500 + 64) / 128 = 199. Zero alpha gives black.
            auto unpremultiply = [a](std::uint32_t c) { return std::uint8_t(a ? (c * 255 + a / 2) / a : 0); };
            o[0] = unpremultiply((p >> 16) & 0xff);
            o[1] = unpremultiply((p >> 8) & 0xff);
            o[2] = unpremultiply(p & 0xff);
            o[3] = std::uint8_t(a);
        }
    }
    return out;
}

bool Image::writePNG(const std::string& path) const
{
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<std::uint8_t> Image::pngData() const
{
    std::vector<std::uint8_t> out;
    // A failed write may leave part of a PNG in `out`; clearing it makes an empty vector mean
    // failure.
    if (cairo_surface_write_to_png_stream(surface_, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

} // namespace gfx
