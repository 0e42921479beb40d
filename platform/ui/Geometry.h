#pragma once
// Points, sizes and rectangles in points, and colours, as the screens use them.

namespace ui {

struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    float width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;
    Rect() = default;
    Rect(float x, float y, float w, float h) : origin { x, y }, size { w, h } {}
    float x() const { return origin.x; }
    float y() const { return origin.y; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    bool operator==(const Rect&) const = default;
};

struct Color {
    float red = 0, green = 0, blue = 0, alpha = 0;
    static Color white() { return { 1, 1, 1, 1 }; }
    static Color clear() { return { 0, 0, 0, 0 }; }
    bool operator==(const Color&) const = default;
};

} // namespace ui
