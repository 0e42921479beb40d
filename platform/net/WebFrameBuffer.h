#pragma once
// The last frame the engine drew for one web view, kept as a cairo surface the view paints
// from. Taking a new frame tells what changed, so the window redraws only there.

#include "platform/ui/Geometry.h"

#include <cstdint>
#include <optional>

typedef struct _cairo_surface cairo_surface_t;

namespace net {

class WebFrameBuffer {
public:
    WebFrameBuffer() = default;
    ~WebFrameBuffer();
    WebFrameBuffer(const WebFrameBuffer&) = delete;
    WebFrameBuffer& operator=(const WebFrameBuffer&) = delete;

    // Copies a frame of premultiplied ARGB32 pixels (the engine's shared-memory format) and
    // returns the rectangle whose pixels differ from the frame before (all of it after a change
    // of size), or nothing when the frame is the same.
    std::optional<ui::Rect> take(const std::uint8_t* pixels, int width, int height, int rowBytes);

    // Null before the first frame.
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::uint64_t frames() const { return frames_; }

private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t frames_ = 0;
};

} // namespace net
