/*
 * Turns a rectangle of drawn pixels into ink weights from 0 to 1 and measures text by them. The
 * constructor fills the weights once and the other methods only read them, so their order is free.
 * The column ranges from splitAtWidestGap can be passed to total, slant or longestRowRun, which
 * cut a range to the map's width. The last function prints styled text for test messages.
 */
#include "tests/support/TextInk.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {
// A pixel with at least this much ink counts as inked.
constexpr float kInked = 0.5f;
// The leans tried, in shift per row, and the step between them.
constexpr double kMaxSlant = 0.5;
constexpr double kSlantStep = 0.01;

double distance(int r, int g, int b, Rgb to)
{
    return std::sqrt(double(r - to.r) * (r - to.r) + double(g - to.g) * (g - to.g) + double(b - to.b) * (b - to.b));
}
} // namespace

InkMap::InkMap(const uint8_t* pixels, int rowBytes, int x, int y, int width, int height, Rgb ink, Rgb background)
    : width_(std::max(0, width))
    , height_(std::max(0, height))
    , weight_(static_cast<size_t>(width_) * height_)
{
    // Ink falls linearly with the distance from the ink colour. Black on white spans about 441.7,
    // so grey 127 weighs about 0.502 and counts as inked, while grey 128 at about 0.498 does not.
    // The minimum of 1 prevents a division by zero when both colours are equal.
    const double span = std::max(1.0, distance(background.r, background.g, background.b, ink));
    for (int row = 0; row < height_; row++) {
        const uint8_t* p = pixels + static_cast<size_t>(y + row) * rowBytes + static_cast<size_t>(x) * 4;
        for (int column = 0; column < width_; column++, p += 4)
            weight_[static_cast<size_t>(row) * width_ + column]
                = static_cast<float>(std::clamp(1 - distance(p[0], p[1], p[2], ink) / span, 0.0, 1.0));
    }
}

double InkMap::total(int begin, int end) const
{
    double sum = 0;
    for (int row = 0; row < height_; row++)
        for (int column = std::max(0, begin); column < std::min(end, width_); column++)
            sum += at(column, row);
    return sum;
}

std::pair<std::pair<int, int>, std::pair<int, int>> InkMap::splitAtWidestGap() const
{
    // Inked columns 2, 3, 7 and 8 give begin 2, end 9 and a gap from 4 to 7, so the result is {2,
    // 4} and {7, 9}.
    std::vector<bool> inked(width_);
    for (int column = 0; column < width_; column++)
        for (int row = 0; row < height_ && !inked[column]; row++)
            inked[column] = at(column, row) >= kInked;
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), inked.rend(), true);
    if (first == inked.end())
        return {};
    const int begin = static_cast<int>(first - inked.begin());
    const int end = width_ - static_cast<int>(last - inked.rbegin());
    int gapStart = 0, gapWidth = 0;
    for (int column = begin; column < end;) {
        if (inked[column]) {
            column++;
            continue;
        }
        int run = column;
        while (run < end && !inked[run])
            run++;
        // Strictly wider, so the leftmost of equally wide gaps wins.
        if (run - column > gapWidth) {
            gapStart = column;
            gapWidth = run - column;
        }
        column = run;
    }
    if (gapWidth == 0)
        return {};
    return { { begin, gapStart }, { gapStart + gapWidth, end } };
}

double InkMap::slant(int begin, int end) const
{
    // Shearing the ink back by its lean lines its stems up in few columns: the lean that makes
    // the column histogram peak most is the strokes' lean.
    double best = 0, bestScore = -1;
    // Rows shift in opposite directions around the middle, so a positive result means the tops lie
    // further right.
    const double middle = height_ / 2.0;
    // The small margin keeps rounding in the repeated additions from dropping the last lean, 0.5.
    for (double shift = -kMaxSlant; shift <= kMaxSlant + 1e-9; shift += kSlantStep) {
        // A row moves by at most a quarter of the height, so the height_ added below keeps bins
        // from going negative.
        std::vector<double> columns(static_cast<size_t>(width_) + 2 * height_ + 2);
        for (int row = 0; row < height_; row++)
            for (int column = std::max(0, begin); column < std::min(end, width_); column++) {
                const double x = column + shift * (row - middle) + height_;
                const int bin = static_cast<int>(std::floor(x));
                if (bin >= 0 && bin < static_cast<int>(columns.size()))
                    columns[bin] += at(column, row);
            }
        // The total ink is the same at each lean, so squares reward concentration: four full
        // pixels in one column score 16, split over two columns 8.
        double score = 0;
        for (double c : columns)
            score += c * c;
        if (score > bestScore) {
            bestScore = score;
            best = shift;
        }
    }
    return best;
}

int InkMap::longestRowRun(int begin, int end) const
{
    int longest = 0;
    for (int row = 0; row < height_; row++) {
        int run = 0;
        for (int column = std::max(0, begin); column < std::min(end, width_); column++) {
            // A fainter pixel ends the run: weights 1, 0.6, 0.4, 1 give 2.
            run = at(column, row) >= kInked ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

} // namespace testsupport

namespace gfx {

// A bold italic run prints as "[bi]text[/]"; a run with default traits gets no marks.
void PrintTo(const AttributedText& text, std::ostream* out)
{
    *out << '"';
    for (const TextRun& run : text.runs()) {
        const bool styled = !(run.traits == TextTraits {});
        if (styled)
            *out << '[' << (run.traits.bold ? "b" : "") << (run.traits.italic ? "i" : "")
                 << (run.traits.underline ? "u" : "") << ']';
        *out << run.text;
        if (styled)
            *out << "[/]";
    }
    *out << '"';
}

} // namespace gfx
