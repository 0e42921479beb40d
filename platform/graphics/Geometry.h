#pragma once
// Points, sizes, rectangles and transforms in points (floats), origin at the top left, y down.

#include <array>
#include <vector>

namespace gfx {

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0;
    float height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(float x, float y, float width, float height)
        : origin { x, y }
        , size { width, height }
    {
    }
    Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }
    bool operator==(const Rect&) const = default;

    float x() const { return origin.x; }
    float y() const { return origin.y; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    float minX() const { return origin.x; }
    float minY() const { return origin.y; }
    float maxX() const { return origin.x + size.width; }
    float maxY() const { return origin.y + size.height; }
    float midX() const { return origin.x + size.width / 2; }
    float midY() const { return origin.y + size.height / 2; }

    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool contains(const Rect& r) const
    {
        return !isEmpty() && r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }
    // Empty (all zero) when the two do not overlap.
    Rect intersection(const Rect& other) const;
    // The smallest rectangle holding both; an empty rectangle adds nothing.
    Rect unionWith(const Rect& other) const;
    Rect insetBy(float dx, float dy) const
    {
        return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy };
    }
    Rect offsetBy(float dx, float dy) const { return { origin.x + dx, origin.y + dy, size.width, size.height }; }
    // The smallest rectangle on whole numbers that holds this one.
    Rect integral() const;
    // The largest rectangle on whole numbers inside this one (empty when there is none).
    Rect integralInside() const;
    // What of this rectangle lies outside `hole`: bands above and below it, then its sides.
    std::vector<Rect> subtracting(const Rect& hole) const;
};

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(float x, float y) { return { 1, 0, 0, 1, x, y }; }
    static AffineTransform scale(float sx, float sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static AffineTransform rotation(float radians);

    bool operator==(const AffineTransform&) const = default;
    bool isIdentity() const { return *this == AffineTransform {}; }
    // This transform followed by `then`.
    AffineTransform concat(const AffineTransform& then) const;
    AffineTransform translated(float x, float y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(float sx, float sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(float radians) const { return rotation(radians).concat(*this); }
    // The identity when the transform cannot be inverted.
    AffineTransform inverted() const;
    Point apply(Point p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
};

// A 4x4 transform for column vectors (m[column][row]), enough for flips with perspective.
struct Transform3D {
    std::array<std::array<float, 4>, 4> m { { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } } };

    static Transform3D identity() { return {}; }
    static Transform3D fromAffine(const AffineTransform& t);
    static Transform3D translation(float x, float y, float z = 0);
    static Transform3D scale(float sx, float sy, float sz = 1);
    // Rotations about the axes; positive angles turn x towards y (z), as on the screen with y down.
    static Transform3D rotationX(float radians);
    static Transform3D rotationY(float radians);
    static Transform3D rotationZ(float radians);
    // A viewer at `eyeDistance` points in front of the plane z = 0.
    static Transform3D perspective(float eyeDistance);

    bool operator==(const Transform3D&) const = default;
    bool isIdentity() const { return *this == Transform3D {}; }
    // True when the transform keeps z = 0 planar and has no perspective, so it is an AffineTransform.
    bool isAffine() const;
    // True when the transform only scales and moves in the plane (no turn, no perspective).
    bool isAxisAligned() const { return isAffine() && m[0][1] == 0 && m[1][0] == 0; }
    AffineTransform affine() const { return { m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1] }; }
    // This transform followed by `then`.
    Transform3D concat(const Transform3D& then) const;
    // Applies to (x, y, 0, 1) and returns the homogeneous result.
    std::array<float, 4> applyHomogeneous(Point p) const;
};

} // namespace gfx
