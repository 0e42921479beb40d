#include "player/video/DisplayProjection.h"

#include <cstring>

bool display_rotation_is_across(int rotation)
{
    return rotation == 90 || rotation == 270;
}

bool display_projection_bounds(int mode, int width, int height, int displayWidth, int rotation, int backingWidth,
    int backingHeight, ProjectionBounds* bounds)
{
    if (width < 1 || height < 1 || backingWidth < 1 || backingHeight < 1)
        return false;
    const float w = float(width);
    const float h = float(height);
    // Without a display width the storage width is the display width.
    const float dw = displayWidth > 0 ? float(displayWidth) : w;
    const float m = float(backingWidth) / float(backingHeight);
    // The quad as it lies on screen, and the aspect ratio it is seen at; compared at the display
    // aspect ratio whichever way the samples are stretched, so fit never crops a picture with
    // narrow samples.
    const QuadExtent q = display_turned_quad(width, height, rotation);
    const float aspect = display_rotation_is_across(rotation) ? h / dw : dw / h;
    // Full width, height cut to the drawable's aspect; or full height, width cut.
    const ProjectionBounds fullWidth { -q.x, q.x, -q.y * aspect / m, q.y * aspect / m };
    const ProjectionBounds fullHeight { -q.x * m / aspect, q.x * m / aspect, -q.y, q.y };
    switch (mode) {
    case DisplayScalingStretch:
        *bounds = { -q.x, q.x, -q.y, q.y };
        break;
    case DisplayScalingFill:
        *bounds = aspect >= m ? fullHeight : fullWidth;
        break;
    default:
        *bounds = aspect >= m ? fullWidth : fullHeight;
        break;
    }
    return true;
}

QuadExtent display_quad(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    // One quad for every aspect ratio, so the bounds above hold for tall pictures too.
    return { 1, float(height) / float(width) };
}

QuadExtent display_turned_quad(int width, int height, int rotation)
{
    QuadExtent q = display_quad(width, height);
    return display_rotation_is_across(rotation) ? QuadExtent { q.y, q.x } : q;
}

PixelRect display_picture_rect(const ProjectionBounds& b, const QuadExtent& q, int backingWidth, int backingHeight)
{
    auto toX = [&](float x) { return (x - b.left) / (b.right - b.left) * float(backingWidth); };
    auto toY = [&](float y) { return (b.top - y) / (b.top - b.bottom) * float(backingHeight); };
    return { toX(-q.x), toY(q.y), toX(q.x), toY(-q.y) };
}

void mat4_identity(float m[16])
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}

void mat4_ortho(float m[16], float left, float right, float bottom, float top, float nearZ, float farZ)
{
    mat4_identity(m);
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (farZ - nearZ);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farZ + nearZ) / (farZ - nearZ);
}

void mat4_rotate_z(float m[16], int degrees)
{
    mat4_identity(m);
    // Quarter turns as exact integers: no rounding tilts the picture.
    const int quarter = ((degrees / 90) % 4 + 4) % 4;
    const float cosines[4] = { 1, 0, -1, 0 };
    const float sines[4] = { 0, 1, 0, -1 };
    m[0] = cosines[quarter];
    m[1] = sines[quarter];
    m[4] = -sines[quarter];
    m[5] = cosines[quarter];
}

void mat4_multiply(float out[16], const float a[16], const float b[16])
{
    float r[16];
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float s = 0;
            for (int k = 0; k < 4; k++)
                s += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof(r));
}
