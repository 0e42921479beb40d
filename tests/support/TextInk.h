#pragma once
// Reads drawn text back from pixels: how much ink each pixel holds, where the words lie and how
// far their strokes lean, so a test can tell an oblique run from an upright one whatever the
// font's exact shapes.

#include "platform/graphics/AttributedText.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace testsupport {

struct Rgb {
    int r, g, b;
};

// Ink per pixel of an area, 0 (background) to 1 (the text's colour).
class InkMap {
public:
    // The area at `x`, `y` of `width` x `height` in 4-byte pixels whose first three bytes are the
    // colour channels in the order `ink` and `background` give them.
    InkMap(const uint8_t* pixels, int rowBytes, int x, int y, int width, int height, Rgb ink, Rgb background);

    int width() const { return width_; }
    int height() const { return height_; }
    float at(int x, int y) const { return weight_[static_cast<std::size_t>(y) * width_ + x]; }
    // The ink in columns [begin, end).
    double total(int begin, int end) const;
    // The columns [begin, end) on either side of the widest run of empty columns between the
    // first and the last inked one (two words: each one); {{0, 0}, {0, 0}} without such a gap.
    std::pair<std::pair<int, int>, std::pair<int, int>> splitAtWidestGap() const;
    // How far the strokes in columns [begin, end) lean: the horizontal shift per row upward that
    // stands them most upright (0 for upright text, about 0.2 for an oblique face).
    double slant(int begin, int end) const;
    // The longest run of inked pixels along one row in columns [begin, end), in pixels.
    int longestRowRun(int begin, int end) const;

private:
    int width_;
    int height_;
    std::vector<float> weight_;
};

} // namespace testsupport

namespace gfx {
// Styled text in test messages: "[i]Hello[/] world".
void PrintTo(const AttributedText& text, std::ostream* out);
} // namespace gfx
