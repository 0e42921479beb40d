/*
 * Checks how font names become families and styles, and how text is measured, wrapped, truncated
 * and shrunk to a width. Exact glyph sizes depend on the installed fonts, so most expectations are
 * relative: one width against another, or a height against the font's own line height. Measuring
 * needs no canvas; the truncation test draws and adds up ink, and the symbol test asks Pango
 * directly about missing glyphs.
 */
#include "platform/graphics/Font.h"
#include "platform/graphics/Context.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cmath>

using namespace gfx;

namespace {

// The part after the hyphen selects bold and italic and is taken off the family. Helvetica, Arial
// and the empty name lead to the system family, while other families keep their names, spaces
// included.
TEST(Font, MapsNamesToFamiliesAndStyles)
{
    struct Case {
        const char* name;
        std::string family;
        bool bold, italic;
    };
    const Case cases[] = {
        { "Helvetica", Font::systemFamily, false, false },
        { "Helvetica-Bold", Font::systemFamily, true, false },
        { "Helvetica-BoldOblique", Font::systemFamily, true, true },
        { "Helvetica-Oblique", Font::systemFamily, false, true },
        { "Arial", Font::systemFamily, false, false },
        { "DejaVu Serif-Italic", "DejaVu Serif", false, true },
        { "Bitstream Vera Sans Mono", "Bitstream Vera Sans Mono", false, false },
        { "", Font::systemFamily, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font f = Font::named(c.name, 13);
        EXPECT_EQ(f.family(), c.family);
        EXPECT_EQ(f.isBold(), c.bold);
        EXPECT_EQ(f.isItalic(), c.italic);
        EXPECT_EQ(f.pointSize(), 13);
    }
}

TEST(Font, SizesAndMetricsScaleWithThePointSize)
{
    float small = textWidth("Media", Font::systemFont(10));
    float large = textWidth("Media", Font::systemFont(20));
    // Rules out a width of zero, or close to it, which would make the ratio below meaningless.
    EXPECT_GT(small, 10);
    EXPECT_NEAR(large / small, 2, 0.1);
    EXPECT_GT(textWidth("Media", Font::boldSystemFont(10)), small) << "bold is wider";
    Font f = Font::systemFont(20);
    // The descender counts as a positive distance below the baseline, so it is added. The slack of
    // 2 leaves room for rounding of the metrics.
    EXPECT_NEAR(f.ascender() + f.descender(), f.lineHeight(), 2);
    EXPECT_GT(f.lineHeight(), 20);
    EXPECT_LT(f.lineHeight(), 30);
    // An unknown family falls back to the system font rather than to nothing.
    EXPECT_NEAR(textWidth("Media", Font::named("No Such Family", 10)), small, 0.5);
}

TEST(Font, SystemFontCoversTheSymbolsTheScreensUse)
{
    // Pango's cairo layouts need a context to be made from, though nothing is drawn here, so a
    // single pixel is enough.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    for (const char* symbol : { "❏", "∞", "❉", "◎" }) {
        for (Font font : { Font::systemFont(15), Font::named("Helvetica", 13), Font::boldSystemFont(18) }) {
            // The zeros set no limit on width or height. The layout belongs to the caller, which
            // releases it with g_object_unref below.
            PangoLayout* layout = createTextLayout(cr, symbol, TextStyle { font }, 0, 0);
            // Pango counts the characters for which it found no glyph, even in fallback fonts;
            // these would show up as boxes.
            EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << symbol << " in " << font.family();
            g_object_unref(layout);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

TEST(Font, WrapsTruncatesAndLimitsLines)
{
    const std::string text = "one two three four five six seven eight nine ten";
    Font font = Font::systemFont(14);
    // Heights below are compared as multiples of this, which keeps the cases independent of the
    // font's real metrics.
    float line = font.lineHeight();
    struct Case {
        const char* name;
        TextStyle style;
        float maxWidth, maxHeight;
        int lines; // expected height in lines; 0: several
        bool bounded; // width within maxWidth
    };
    // A limit of 0, for width, height or line count, means none. A height of 3.5 lines gives 3,
    // because a line that would not fit whole is left out.
    const Case cases[] = {
        { "one unbounded line", { font }, 0, 0, 1, false },
        { "word wrap", { font, TextAlignment::left, LineBreakMode::wordWrap }, 80, 0, 0, true },
        { "two lines at most", { font, TextAlignment::left, LineBreakMode::wordWrap, 2 }, 80, 0, 2, true },
        { "whole lines of a height", { font }, 80, line * 3.5f, 3, true },
        { "tail truncation", { font, TextAlignment::left, LineBreakMode::truncateTail, 1 }, 80, 0, 1, true },
        { "middle truncation", { font, TextAlignment::left, LineBreakMode::truncateMiddle, 1 }, 80, 0, 1, true },
        { "truncation over two lines", { font, TextAlignment::left, LineBreakMode::truncateTail, 2 }, 80, 0, 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Size s = measureText(text, c.style, c.maxWidth, c.maxHeight);
        if (c.lines > 0)
            EXPECT_NEAR(s.height, c.lines * line, 1);
        else {
            // How many lines the text wraps to depends on the font, so this asks for more than
            // three and then for a whole number of them.
            EXPECT_GT(s.height, 3 * line);
            float lines = s.height / line;
            EXPECT_NEAR(lines, std::round(lines), 0.1) << "whole lines";
        }
        if (c.bounded)
            EXPECT_LE(s.width, c.maxWidth);
        else
            EXPECT_GT(s.width, 200);
    }
    EXPECT_NEAR(measureText("a\nb\nc", TextStyle { font }).height, 3 * line, 1) << "new lines break";
}

TEST(Font, TruncationKeepsTheRightEnd)
{
    // Drawn truncated at the head, the text's last word is visible and its first is not.
    auto draw = [](LineBreakMode mode) {
        auto ctx = BitmapContext::create({ 100, 20 });
        ctx->drawText("WWWWWWWWWW iiiiiiiiiiiiii", Rect(0, 0, 100, 20),
            TextStyle { Font::systemFont(14), TextAlignment::left, mode, 1 });
        auto image = ctx->image();
        // Ink in the left quarter: wide W glyphs are dark, thin i glyphs are light.
        float ink = 0;
        // Leaves out the first 12 columns, where truncation at the head puts its ellipsis, and
        // sums alpha over the next 18.
        for (int y = 0; y < 20; ++y)
            for (int x = 12; x < 30; ++x)
                ink += image->pixelAt(x, y).alpha;
        return ink;
    };
    // Cutting the tail keeps the heavy W glyphs at the left, while cutting the head brings the
    // thin i glyphs there. The factor of 1.5 asks for a clear difference and not just a pixel or
    // two.
    EXPECT_GT(draw(LineBreakMode::truncateTail), draw(LineBreakMode::truncateHead) * 1.5f);
}

TEST(Font, ShrinksToFitDownToTheMinimum)
{
    Font font = Font::systemFont(24);
    const std::string title = "A rather long title for a small label";
    // The cases are fractions of this width, so they hold for any font that is installed.
    float full = textWidth(title, font);
    struct Case {
        float width, minimum;
        bool fitsAtReturnedSize;
        float expectedSize; // 0: anything below 24 that fits
    };
    // Half the width needs about half of 24 points, so the result should lie near 12 and above 11.
    // A tenth would need about 2.4 points, below the minimum of 14, so 14 comes back and the text
    // still does not fit.
    const Case cases[] = {
        { full + 1, 10, true, 24 }, // already fits
        { full / 2, 8, true, 0 }, { full / 10, 14, false, 14 }, // even the minimum is too wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Font f = fontThatFits(title, font, c.width, c.minimum);
        if (c.expectedSize > 0)
            EXPECT_EQ(f.pointSize(), c.expectedSize);
        else {
            EXPECT_LT(f.pointSize(), 24);
            EXPECT_GT(f.pointSize(), 11) << "shrinks only as far as needed";
        }
        // Measures again at the returned size. A caller cannot take for granted that the text
        // fits: the minimum wins over the width.
        EXPECT_EQ(textWidth(title, f) <= c.width, c.fitsAtReturnedSize);
        EXPECT_EQ(f.family(), font.family());
    }
}

} // namespace
