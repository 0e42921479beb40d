/*
 * Turns font and style descriptions into pango layouts and measures text with them, in points.
 * createTextLayout is where layouts are built: it sets up the pango context, the font, the text,
 * the run traits and the limits of the box, and lineHeight, measureText and textWidth go through
 * it. Heights come from visibleHeight, which counts whole lines only. Lengths are multiplied by
 * PANGO_SCALE on the way into pango and divided by it on the way out.
 */
#include "platform/graphics/Font.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace gfx {

namespace {

struct StyleSuffix {
    const char* suffix;
    bool bold;
    bool italic;
};

// Longest first, so "-BoldOblique" is not read as "-Oblique".
constexpr StyleSuffix styleSuffixes[] = {
    { "-BoldOblique", true, true },
    { "-BoldItalic", true, true },
    { "-Oblique", false, true },
    { "-Italic", false, true },
    { "-Bold", true, false },
};

// Families that the screens name and that only the system font stands in for here.
constexpr const char* sansFamilies[] = { "Helvetica", "Helvetica Neue", "HelveticaNeue", "Arial" };

// A cairo context used only to measure: text metrics do not depend on the output.
cairo_t* measuringContext()
{
    // Each thread builds its context on first use and frees it when the thread ends, so callers
    // borrow the pointer and must not destroy it.
    thread_local std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(
        [] {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
            cairo_t* c = cairo_create(s);
            // cairo_create holds its own reference, so dropping this one leaves the context as the
            // surface's only owner.
            cairo_surface_destroy(s);
            return c;
        }(),
        cairo_destroy);
    return cr.get();
}

// The caller owns the result and releases it with pango_font_description_free.
PangoFontDescription* describe(const Font& font)
{
    PangoFontDescription* d = pango_font_description_new();
    std::string families = font.family();
    // Pango reads the family as a comma-separated list and tries it in order: "Georgia" becomes
    // "Georgia,DejaVu Sans".
    if (families != Font::systemFamily)
        families += std::string(",") + Font::systemFamily;
    pango_font_description_set_family(d, families.c_str());
    // An absolute size ignores the font map's resolution, so a point stays one user-space unit:
    // size 12 is passed as 12 * 1024 = 12288.
    pango_font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
    pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.isItalic() ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    return d;
}

// Unhinted metrics and unrounded positions, so a text measures the same at every scale.
void configureContext(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Pango keeps a copy of the options, so they can be destroyed right after.
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

// The height of the whole lines that are shown: at most `lines` (0: all) and, past the first,
// only those that end within `maxHeight` (0: unbounded).
float visibleHeight(PangoLayout* layout, int lines, float maxHeight)
{
    // Line ranges are measured from the top of the layout, so the bottom of the last accepted line
    // is the height itself. With 14 point lines and a maxHeight of 30 the bottoms are 14, 28 and
    // 42, and the result is 28.
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    float height = 0;
    int index = 0;
    do {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        float bottom = y1 / float(PANGO_SCALE);
        // The first line counts even when it is taller than the box, so text never measures as
        // zero lines. The 0.01 lets a line that ends right at the limit pass despite float
        // rounding.
        if (index > 0 && maxHeight > 0 && bottom > maxHeight + 0.01f)
            break;
        height = bottom;
        ++index;
    } while ((lines <= 0 || index < lines) && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return height;
}

} // namespace

// A size that is zero, negative or NaN becomes 12, as the comparison fails for all three.
Font::Font(std::string family, float size, bool bold, bool italic)
    : family_(std::move(family))
    , size_(size > 0 ? size : 12)
    , bold_(bold)
    , italic_(italic)
{
}

// Strips at most one style suffix, then maps the remaining family: "Helvetica-BoldOblique" becomes
// "Helvetica" with both traits set, and then the system family.
Font Font::named(const std::string& name, float size)
{
    std::string family = name;
    bool bold = false, italic = false;
    for (const auto& s : styleSuffixes) {
        std::string suffix = s.suffix;
        // The strict comparison keeps a name that is nothing but a suffix as a family name, so
        // stripping cannot leave it empty.
        if (family.size() > suffix.size()
            && family.compare(family.size() - suffix.size(), suffix.size(), suffix) == 0) {
            family.erase(family.size() - suffix.size());
            bold = s.bold;
            italic = s.italic;
            break;
        }
    }
    // This has to follow the stripping, or "Arial-Bold" would not match "Arial". The match is
    // exact, case included.
    for (const char* sans : sansFamilies)
        if (family == sans)
            family = systemFamily;
    if (family.empty())
        family = systemFamily;
    return Font(family, size, bold, italic);
}

namespace {
// One of pango's metrics of `font`, in points.
float fontMetric(const Font& font, int (*metric)(PangoFontMetrics*))
{
    PangoContext* context = pango_cairo_create_context(measuringContext());
    configureContext(context);
    PangoFontDescription* d = describe(font);
    // A null language makes pango use the context's own.
    PangoFontMetrics* m = pango_context_get_metrics(context, d, nullptr);
    float v = metric(m) / float(PANGO_SCALE);
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    g_object_unref(context);
    return v;
}
} // namespace

float Font::ascender() const
{
    return fontMetric(*this, pango_font_metrics_get_ascent);
}

float Font::descender() const
{
    return fontMetric(*this, pango_font_metrics_get_descent);
}

float Font::lineHeight() const
{
    // Measures a sample line through the layout path instead of adding ascender and descender, so
    // the value is what pango gives a line of real text. Zero width and height leave it unbounded.
    PangoLayout* layout = createTextLayout(measuringContext(), "Ag", TextStyle { *this }, 0, 0);
    float h = visibleHeight(layout, 0, 0);
    g_object_unref(layout);
    return h;
}

namespace {
// Each run's traits as attributes over its bytes: the characters stay text, never markup.
void applyTraits(PangoLayout* layout, const AttributedText& text)
{
    if (text.isPlain())
        return;
    PangoAttrList* list = pango_attr_list_new();
    // Pango counts attribute ranges in bytes of the whole string, so the runs must follow each
    // other without gaps. Runs "Hi " and "é!" cover 0 to 3 and 3 to 6, because é takes two bytes
    // in UTF-8.
    guint start = 0;
    for (const TextRun& run : text.runs()) {
        const guint end = start + static_cast<guint>(run.text.size());
        auto add = [&](PangoAttribute* attribute) {
            attribute->start_index = start;
            attribute->end_index = end;
            // The list takes ownership of the attribute, so only the list is released below.
            pango_attr_list_insert(list, attribute);
        };
        // A trait that is off adds no attribute, so a run without bold in a bold style font stays
        // bold.
        if (run.traits.bold)
            add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        if (run.traits.italic)
            add(pango_attr_style_new(PANGO_STYLE_OBLIQUE));
        if (run.traits.underline)
            add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        start = end;
    }
    pango_layout_set_attributes(layout, list);
    pango_attr_list_unref(list);
}
} // namespace

PangoLayout* createTextLayout(
    cairo_t* cr, const AttributedText& text, const TextStyle& style, float width, float height)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    configureContext(pango_layout_get_context(layout));
    // The font options changed after the layout was created, and pango requires this call before
    // the layout will take them up.
    pango_layout_context_changed(layout);
    PangoFontDescription* d = describe(style.font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.string().c_str(), static_cast<int>(text.string().size()));
    applyTraits(layout, text);

    // Without a width there is no wrapping, ellipsis or alignment; only paragraph breaks in the
    // text start new lines.
    bool bounded = width > 0;
    switch (style.lineBreak) {
    case LineBreakMode::wordWrap:
    case LineBreakMode::characterWrap:
        // The wrapping modes leave all the lines in the layout. numberOfLines and the height take
        // effect in visibleHeight instead.
        pango_layout_set_wrap(
            layout, style.lineBreak == LineBreakMode::wordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR);
        if (bounded)
            pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        break;
    case LineBreakMode::clip:
        // No width: pango would wrap. The caller aligns the lines in the box.
        break;
    case LineBreakMode::truncateHead:
    case LineBreakMode::truncateTail:
    case LineBreakMode::truncateMiddle:
        if (bounded) {
            pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_ellipsize(layout,
                style.lineBreak == LineBreakMode::truncateHead       ? PANGO_ELLIPSIZE_START
                    : style.lineBreak == LineBreakMode::truncateTail ? PANGO_ELLIPSIZE_END
                                                                     : PANGO_ELLIPSIZE_MIDDLE);
            // Pango reads a negative height as a number of lines per paragraph and a positive one
            // as a length, so -2 shows up to two lines of each paragraph before the ellipsis. The
            // line count wins over the box height, and with neither each paragraph gets one line.
            if (style.numberOfLines > 0)
                pango_layout_set_height(layout, -style.numberOfLines);
            else if (height > 0)
                pango_layout_set_height(layout, static_cast<int>(height * PANGO_SCALE));
            else
                pango_layout_set_height(layout, -1);
        }
        break;
    }
    // Pango aligns lines within the layout's width, which the clip mode never sets.
    if (bounded && style.lineBreak != LineBreakMode::clip)
        pango_layout_set_alignment(layout,
            style.alignment == TextAlignment::center      ? PANGO_ALIGN_CENTER
                : style.alignment == TextAlignment::right ? PANGO_ALIGN_RIGHT
                                                          : PANGO_ALIGN_LEFT);
    return layout;
}

float visibleTextHeight(PangoLayout* layout, int lines, float maxHeight)
{
    return visibleHeight(layout, lines, maxHeight);
}

Size measureText(const AttributedText& text, const TextStyle& style, float maxWidth, float maxHeight)
{
    // Empty text still has one line in pango, so its height is that of a line, not zero.
    PangoLayout* layout = createTextLayout(measuringContext(), text, style, maxWidth, maxHeight);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    float w = logical.width / float(PANGO_SCALE);
    float h = visibleHeight(layout, style.numberOfLines, maxHeight);
    g_object_unref(layout);
    // In clip mode the layout has no width and a line can run past the box: 80 points of text in a
    // box of 50 report 50.
    if (maxWidth > 0)
        w = std::min(w, maxWidth);
    // Rounding up keeps the box from being a fraction smaller than the text: 41.2 by 13.9 becomes
    // 42 by 14.
    return { std::ceil(w), std::ceil(h) };
}

float textWidth(const AttributedText& text, const Font& font)
{
    // Clip mode keeps a paragraph on one line; with several paragraphs the widest one decides.
    // Unlike measureText, the result is not rounded.
    TextStyle style { font, TextAlignment::left, LineBreakMode::clip, 1 };
    PangoLayout* layout = createTextLayout(measuringContext(), text, style, 0, 0);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width / float(PANGO_SCALE);
}

Font fontThatFits(const AttributedText& text, const Font& font, float width, float minimumSize)
{
    float size = font.pointSize();
    float w = textWidth(text, font);
    // Past this test w is greater than width and width is positive, so the division below cannot
    // be by zero.
    if (w <= width || width <= 0)
        return font;
    // A minimum above the font's own size would give std::clamp reversed bounds, which is
    // undefined.
    minimumSize = std::min(minimumSize, size);
    // Width grows about linearly with size: start from the estimate and step down until it fits.
    float guess = std::floor(size * width / w * 2) / 2;
    // The estimate is rounded down to half a point: size 17 with a text 130 wide and a width of
    // 100 gives 13.08, so 13.
    guess = std::clamp(guess, minimumSize, size);
    // The minimum is accepted without being measured, which also ends the loop for text that fits
    // at no size.
    while (guess > minimumSize && textWidth(text, font.withSize(guess)) > width)
        guess = std::max(minimumSize, guess - 0.5f);
    return font.withSize(guess);
}

} // namespace gfx
