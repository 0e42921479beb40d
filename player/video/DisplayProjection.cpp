#include "player/video/DisplayProjection.h"

#include <cstring>

bool display_projection_bounds(
    int mode, int width, int height, int displayWidth, int backingWidth, int backingHeight, ProjectionBounds* bounds)
{
    if (width < 1 || height < 1 || backingWidth < 1 || backingHeight < 1)
        return false;
    const float w = float(width);
    const float h = float(height);
    // Without a display width the storage width is the display width.
    const float dw = displayWidth > 0 ? float(displayWidth) : w;
    const float a = w / h;
    const float m = float(backingWidth) / float(backingHeight);
    // Compared at the display aspect ratio whichever way the samples are stretched, so fit never
    // crops a picture with narrow samples.
    const float displayAspect = dw / h;
    // Full width, height cut to the drawable's aspect; or full height, width cut.
    const ProjectionBounds fullWidth { -1, 1, -dw / (m * w), dw / (m * w) };
    const ProjectionBounds fullHeight { -(m * h / dw), m * h / dw, -h / w, h / w };
    switch (mode) {
    case DisplayScalingStretch:
        *bounds = { -1, 1, -1 / a, 1 / a };
        break;
    case DisplayScalingFill:
        *bounds = displayAspect >= m ? fullHeight : fullWidth;
        break;
    default:
        *bounds = displayAspect >= m ? fullWidth : fullHeight;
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
