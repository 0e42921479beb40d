#pragma once
// Where the movie picture lies in the framebuffer, and what of it a redraw covers: the area the
// layer marks for redrawing when only the picture changed, whether the compositor's redrawn area
// lies inside the picture, and the part of a picture a framebuffer copy puts on screen.

#include "platform/graphics/Geometry.h"
#include "player/video/DisplayProjection.h"

#include <optional>

// The rectangle of a picture of `width` x `height` storage pixels turned `rotation` degrees, seen
// through `bounds` in a drawable of `backingWidth` x `backingHeight`, in the drawable's whole
// pixels (y down): the pixels whose centres the picture covers.
PixelRect picture_pixel_rect(
    const ProjectionBounds& bounds, int width, int height, int rotation, int backingWidth, int backingHeight);

// `picture` (drawable pixels) in the points of a layer of `bounds`, cut to them.
gfx::Rect picture_layer_rect(const PixelRect& picture, const gfx::Rect& bounds, int backingWidth, int backingHeight);

// Whether the area the compositor redraws now (the GL scissor, in the GL viewport) lies inside
// `picture`.
bool scissor_inside_picture(const PixelRect& picture);

// A copy of the rows of a picture scaled to `width` x `height` (top row first) into the
// framebuffer where `picture` lies: source and destination corners in the framebuffer's pixels
// (rows from the bottom), cut to the viewport and to what is redrawn.
struct PictureCopy {
    int srcX0, srcY0, srcX1, srcY1;
    int dstX0, dstY0, dstX1, dstY1;
    // The GL scissor was on, and goes on again after the copy.
    bool scissored;
};
// None when nothing of the picture is redrawn.
std::optional<PictureCopy> picture_copy(const PixelRect& picture, int width, int height);
