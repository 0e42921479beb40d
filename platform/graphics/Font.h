#pragma once
// Fonts by size and name through pango and fontconfig, and text measurement.

#include "platform/graphics/AttributedText.h"
#include "platform/graphics/Geometry.h"

#include <string>

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace gfx {

enum class TextAlignment { left, center, right };

enum class LineBreakMode {
    wordWrap, // wrap at word boundaries, falling back to characters for a long word
    characterWrap,
    clip, // one line per paragraph, cut at the edge
    truncateHead, // "…end"
    truncateTail, // "start…"
    truncateMiddle, // "sta…end"
};

class Font {
public:
    // The system font is DejaVu Sans, which covers the symbols the screens use (❏ ∞ ❉ ◎).
    static Font systemFont(float size) { return Font(systemFamily, size, false, false); }
    static Font boldSystemFont(float size) { return Font(systemFamily, size, true, false); }
    static Font italicSystemFont(float size) { return Font(systemFamily, size, false, true); }
    // By name, with the style suffixes "-Bold", "-Oblique", "-Italic" and "-BoldOblique"; the
    // common sans families map to the system font and anything fontconfig lacks falls back to it.
    static Font named(const std::string& name, float size);

    static constexpr const char* systemFamily = "DejaVu Sans";

    Font() = default;
    Font(std::string family, float size, bool bold, bool italic);

    const std::string& family() const { return family_; }
    float pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    Font withSize(float size) const { return Font(family_, size, bold_, italic_); }
    bool operator==(const Font&) const = default;

    // Line metrics in points.
    float ascender() const;
    float descender() const; // positive, below the baseline
    float lineHeight() const;

private:
    std::string family_ = systemFamily;
    float size_ = 12;
    bool bold_ = false;
    bool italic_ = false;
};

// How a block of text is laid out in a box.
struct TextStyle {
    Font font;
    TextAlignment alignment = TextAlignment::left;
    LineBreakMode lineBreak = LineBreakMode::wordWrap;
    int numberOfLines = 0; // 0: as many as fit
};

// The size that `text` takes when laid out `maxWidth` wide (0 or less: unbounded) and at most
// `maxHeight` high (0 or less: unbounded).
Size measureText(const AttributedText& text, const TextStyle& style, float maxWidth = 0, float maxHeight = 0);
// The width of one unwrapped line.
float textWidth(const AttributedText& text, const Font& font);
// The largest size from the font's own down to `minimumSize` at which one line of `text` fits
// `width`; `minimumSize` when even that does not fit.
Font fontThatFits(const AttributedText& text, const Font& font, float width, float minimumSize);

// A pango layout set up for `style` in a box of `width` x `height` points (0: unbounded), with
// metrics independent of the output's scale; each run's traits apply over the style's font. For
// Context; callers release it with g_object_unref.
PangoLayout* createTextLayout(
    cairo_t* cr, const AttributedText& text, const TextStyle& style, float width, float height);

// The height of the whole lines of `layout` that are shown: at most `lines` (0: all) and, past the
// first, only those that end within `maxHeight` (0: unbounded).
float visibleTextHeight(PangoLayout* layout, int lines, float maxHeight);

} // namespace gfx
