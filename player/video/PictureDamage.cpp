/*
 * Turns the picture's place on screen into one rectangle of whole pixels, from which the other
 * functions derive a layer area, a test and a copy. That rectangle counts y downward, GL counts
 * rows upward, so the test and the copy flip it against the top of the viewport. Both read the
 * viewport and scissor from the current GL context.
 */
#include "player/video/PictureDamage.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

PixelRect picture_pixel_rect(
    const ProjectionBounds& bounds, int width, int height, int rotation, int backingWidth, int backingHeight)
{
    PixelRect r
        = display_picture_rect(bounds, display_turned_quad(width, height, rotation), backingWidth, backingHeight);
    // Pixel 10 has its centre at 10.5: an edge at 10.4 rounds to 10 and includes it, one at 10.6
    // rounds to 11 and leaves it out.
    return { std::round(r.x0), std::round(r.y0), std::round(r.x1), std::round(r.y1) };
}

gfx::Rect picture_layer_rect(const PixelRect& picture, const gfx::Rect& bounds, int backingWidth, int backingHeight)
{
    const float sx = bounds.width() / float(backingWidth), sy = bounds.height() / float(backingHeight);
    gfx::Rect shown(bounds.x() + picture.x0 * sx, bounds.y() + picture.y0 * sy, (picture.x1 - picture.x0) * sx,
        (picture.y1 - picture.y0) * sy);
    return shown.intersection(bounds);
}

bool scissor_inside_picture(const PixelRect& picture)
{
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // The picture in framebuffer pixels, rows counted from the bottom.
    const float x0 = float(viewport[0]) + picture.x0, x1 = float(viewport[0]) + picture.x1;
    // In a viewport of 1080 rows from 0, a picture from y 0 to 900 spans rows 180 to 1080.
    const float y0 = float(viewport[1] + viewport[3]) - picture.y1, y1 = float(viewport[1] + viewport[3]) - picture.y0;
    return float(scissor[0]) >= x0 && float(scissor[0] + scissor[2]) <= x1 && float(scissor[1]) >= y0
        && float(scissor[1] + scissor[3]) <= y1;
}

std::optional<PictureCopy> picture_copy(const PixelRect& picture, int width, int height)
{
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
    const int left = viewport[0] + int(picture.x0), top = viewport[1] + viewport[3] - int(picture.y0);
    // Without a scissor the viewport alone bounds the copy.
    int x0 = std::max(left, viewport[0]), x1 = std::min(left + width, viewport[0] + viewport[2]);
    int y0 = std::max(top - height, viewport[1]), y1 = std::min(top, viewport[1] + viewport[3]);
    if (scissored) {
        x0 = std::max(x0, scissor[0]);
        x1 = std::min(x1, scissor[0] + scissor[2]);
        y0 = std::max(y0, scissor[1]);
        y1 = std::min(y1, scissor[1] + scissor[3]);
    }
    if (x0 >= x1 || y0 >= y1)
        return std::nullopt;
    // The texture holds the top row first: its rows are turned over.
    return PictureCopy { x0 - left, top - y0, x1 - left, top - y1, x0, y0, x1, y1, scissored };
}
