#pragma once
// Points, sizes, rectangles, transforms and colours of the screens: the drawing layer's own types,
// so views and layers share them without conversion.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace ui {

using Point = gfx::Point;
using Size = gfx::Size;
using Rect = gfx::Rect;
using Color = gfx::Color;
using AffineTransform = gfx::AffineTransform;

struct EdgeInsets {
    float top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

inline Rect insetRect(const Rect& r, const EdgeInsets& i)
{
    return { r.x() + i.left, r.y() + i.top, r.width() - i.left - i.right, r.height() - i.top - i.bottom };
}

} // namespace ui
