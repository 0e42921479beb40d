/*
 * Keeps a private copy of the newest frame and finds the smallest rectangle around the changed
 * pixels. take() compares the new frame with the copy row by row, overwrites only rows that differ
 * and widens the bounds as it goes; after a change of size every row counts as changed.
 */
#include "platform/net/WebFrameBuffer.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace net {

WebFrameBuffer::~WebFrameBuffer()
{
    if (surface_)
        cairo_surface_destroy(surface_);
}

std::optional<ui::Rect> WebFrameBuffer::take(const std::uint8_t* pixels, int width, int height, int rowBytes)
{
    ++frames_;
    const bool resized = !surface_ || width != width_ || height != height_;
    if (resized) {
        if (surface_)
            cairo_surface_destroy(surface_);
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        width_ = width;
        height_ = height;
    }
    // Cairo requires a flush before its pixels are accessed directly and mark_dirty after they are
    // changed.
    cairo_surface_flush(surface_);
    std::uint8_t* own = cairo_image_surface_get_data(surface_);
    const int ownStride = cairo_image_surface_get_stride(surface_);
    const std::size_t rowLength = static_cast<std::size_t>(width) * 4;
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * rowBytes);
        auto* to = reinterpret_cast<std::uint32_t*>(own + static_cast<std::size_t>(y) * ownStride);
        // Finding a difference here also guarantees that the two scans below stop inside the row.
        if (!resized && std::memcmp(from, to, rowLength) == 0)
            continue;
        int first = 0;
        // With changes at pixels 3 and 7, `first` is 3 and `last` 7, so this row alone gives a
        // rectangle 5 wide.
        while (!resized && from[first] == to[first])
            ++first;
        int last = width - 1;
        while (!resized && from[last] == to[last])
            --last;
        std::memcpy(to, from, rowLength);
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    cairo_surface_mark_dirty(surface_);
    if (bottom < 0)
        return std::nullopt;
    return ui::Rect { static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
        static_cast<float>(bottom - top + 1) };
}

} // namespace net
