#pragma once
// A colour with straight (not premultiplied) components from 0 to 1.

#include <cstdint>

namespace gfx {

struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1)
        : red(r)
        , green(g)
        , blue(b)
        , alpha(a)
    {
    }
    static constexpr Color gray(float white, float a = 1) { return { white, white, white, a }; }
    // From bytes, as 0xRRGGBB and an alpha from 0 to 1.
    static constexpr Color rgb(std::uint32_t hex, float a = 1)
    {
        return { ((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, a };
    }
    static constexpr Color black() { return { 0, 0, 0, 1 }; }
    static constexpr Color white() { return { 1, 1, 1, 1 }; }
    static constexpr Color clear() { return { 0, 0, 0, 0 }; }

    constexpr Color withAlpha(float a) const { return { red, green, blue, a }; }
    constexpr bool isClear() const { return alpha <= 0; }
    bool operator==(const Color&) const = default;
};

} // namespace gfx
