/*
 * Does the arithmetic of rectangles and of 2D and 3D transforms, returning new values and leaving
 * the operands unchanged. Both transform types compose in the same order: `a.concat(b)` applies a
 * first and b second. Transform3D takes over 2D transforms through fromAffine and maps points to
 * homogeneous coordinates.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace gfx {

Rect Rect::intersection(const Rect& o) const
{
    float x0 = std::max(minX(), o.minX());
    float y0 = std::max(minY(), o.minY());
    float x1 = std::min(maxX(), o.maxX());
    float y1 = std::min(maxY(), o.maxY());
    // Rectangles that only touch have no area in common and give the empty result: spans 0 to 10
    // and 10 to 15 meet with x0 = x1 = 10.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

Rect Rect::unionWith(const Rect& o) const
{
    // An empty rectangle is left out, or its position would stretch the union.
    if (isEmpty())
        return o;
    if (o.isEmpty())
        return *this;
    float x0 = std::min(minX(), o.minX());
    float y0 = std::min(minY(), o.minY());
    float x1 = std::max(maxX(), o.maxX());
    float y1 = std::max(maxY(), o.maxY());
    return { x0, y0, x1 - x0, y1 - y0 };
}

Rect Rect::integral() const
{
    if (isEmpty())
        return {};
    // Rounds outwards, so the result covers the original: a span from 0.5 to 1.5 becomes 0 to 2.
    float x0 = std::floor(minX());
    float y0 = std::floor(minY());
    float x1 = std::ceil(maxX());
    float y1 = std::ceil(maxY());
    return { x0, y0, x1 - x0, y1 - y0 };
}

Rect Rect::integralInside() const
{
    // Rounds inwards: 0.5 to 3.5 becomes 1 to 3, while 0.5 to 1.5 holds no whole unit and gives
    // the empty result.
    float x0 = std::ceil(minX()), y0 = std::ceil(minY()), x1 = std::floor(maxX()), y1 = std::floor(maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

std::vector<Rect> Rect::subtracting(const Rect& hole) const
{
    // Cutting the hole down to this rectangle keeps the strips below from getting negative sizes.
    Rect h = intersection(hole);
    if (h.isEmpty())
        return isEmpty() ? std::vector<Rect> {} : std::vector<Rect> { *this };
    // Full-width strips above and below the hole, then the pieces left and right of it, so no two
    // overlap. A 10 x 10 square less { 2, 2, 4, 4 } gives areas 20, 40, 8 and 16, which is 100 -
    // 16.
    std::vector<Rect> parts {
        { minX(), minY(), width(), h.minY() - minY() },
        { minX(), h.maxY(), width(), maxY() - h.maxY() },
        { minX(), h.minY(), h.minX() - minX(), h.height() },
        { h.maxX(), h.minY(), maxX() - h.maxX(), h.height() },
    };
    // A hole that reaches an edge leaves a strip of no size there.
    std::erase_if(parts, [](const Rect& r) { return r.isEmpty(); });
    return parts;
}

AffineTransform AffineTransform::rotation(float radians)
{
    // A positive angle turns +x towards +y: (1, 0) goes to (c, s).
    float c = std::cos(radians);
    float s = std::sin(radians);
    return { c, s, -s, c, 0, 0 };
}

// The order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, the reverse to 26.
AffineTransform AffineTransform::concat(const AffineTransform& t) const
{
    return {
        a * t.a + b * t.c,
        a * t.b + b * t.d,
        c * t.a + d * t.c,
        c * t.b + d * t.d,
        tx * t.a + ty * t.c + t.tx,
        tx * t.b + ty * t.d + t.ty,
    };
}

AffineTransform AffineTransform::inverted() const
{
    float det = a * d - b * c;
    // A transform that flattens the plane has no inverse; the default transform is returned
    // instead of dividing by almost zero.
    if (std::fabs(det) < 1e-12f)
        return {};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is negated and taken through the inverted linear part, because it was added
    // after that part.
    return { ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id) };
}

Rect AffineTransform::apply(const Rect& r) const
{
    // Any corner can become the extreme one under rotation, so the result is the box around all
    // four: a 10 x 4 rectangle at the origin, turned by a quarter, spans x from -4 to 0 and y from
    // 0 to 10.
    Point p[4] = { apply(Point { r.minX(), r.minY() }), apply(Point { r.maxX(), r.minY() }),
        apply(Point { r.maxX(), r.maxY() }), apply(Point { r.minX(), r.maxY() }) };
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

Transform3D Transform3D::fromAffine(const AffineTransform& t)
{
    // The first index of m is the column, so the translation goes into m[3].
    Transform3D r;
    r.m[0][0] = t.a;
    r.m[0][1] = t.b;
    r.m[1][0] = t.c;
    r.m[1][1] = t.d;
    r.m[3][0] = t.tx;
    r.m[3][1] = t.ty;
    return r;
}

Transform3D Transform3D::translation(float x, float y, float z)
{
    Transform3D r;
    r.m[3] = { x, y, z, 1 };
    return r;
}

Transform3D Transform3D::scale(float sx, float sy, float sz)
{
    Transform3D r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

Transform3D Transform3D::rotationX(float radians)
{
    // Turns +y towards +z for a positive angle.
    float c = std::cos(radians), s = std::sin(radians);
    Transform3D r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Transform3D Transform3D::rotationY(float radians)
{
    // Turns +z towards +x for a positive angle, hence the minus sign on the other side of the
    // diagonal from rotationX.
    float c = std::cos(radians), s = std::sin(radians);
    Transform3D r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Transform3D Transform3D::rotationZ(float radians)
{
    return fromAffine(AffineTransform::rotation(radians));
}

Transform3D Transform3D::perspective(float eyeDistance)
{
    // With a distance of 500, a point at z = 250 gets w' = 0.5 and doubles in size after the
    // division. A distance of zero or less adds no perspective.
    Transform3D r;
    // w' = 1 - z / d: points nearer the viewer (z > 0) grow.
    r.m[2][3] = eyeDistance > 0 ? -1.0f / eyeDistance : 0.0f;
    return r;
}

bool Transform3D::isAffine() const
{
    // Column 2 is not tested because it only multiplies z, which is 0 for flat input. The
    // comparisons are exact, so rounding residue from a rotation counts as not affine.
    return m[0][2] == 0 && m[0][3] == 0 && m[1][2] == 0 && m[1][3] == 0 && m[3][2] == 0 && m[3][3] == 1;
}

Transform3D Transform3D::concat(const Transform3D& then) const
{
    // Column vectors: the result is then * this.
    Transform3D r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += then.m[k][row] * m[col][k];
            r.m[col][row] = s;
        }
    return r;
}

std::array<float, 4> Transform3D::applyHomogeneous(Point p) const
{
    // The point lies at z = 0 with w = 1, so column 2 drops out and column 3 is added whole. The
    // result is x, y, z, w, not yet divided by w.
    std::array<float, 4> out {};
    for (int row = 0; row < 4; ++row)
        out[row] = m[0][row] * p.x + m[1][row] * p.y + m[3][row];
    return out;
}

} // namespace gfx
