/*
 * Each setter stores its value and asks for a redraw; the work waits for drawRect, which picks the
 * font through drawnFont, measures the text in it, places the box and draws. sizeThatFits takes
 * its own path and measures with the full-size font, so a label that may shrink still asks for the
 * room its text needs unshrunk.
 */
#include "platform/ui/Label.h"

#include <algorithm>

namespace ui {

namespace {
// The smallest font a shrinking label goes down to when no minimum is set.
constexpr float kDefaultMinimumFontSize = 8;
// A disabled label's text is drawn at this alpha.
constexpr float kDisabledAlpha = 0.45f;
} // namespace

Label::Label(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::white());
    setNeedsDisplay();
}

void Label::setText(const std::string& text)
{
    setAttributedText(gfx::AttributedText(text));
}

void Label::setAttributedText(const gfx::AttributedText& text)
{
    // Setting equal text again costs no redraw.
    if (text == text_)
        return;
    text_ = text;
    setNeedsDisplay();
}

void Label::setFont(const gfx::Font& font)
{
    font_ = font;
    setNeedsDisplay();
}

void Label::setTextColor(Color c)
{
    textColor_ = c;
    setNeedsDisplay();
}

void Label::setHighlightedTextColor(Color c)
{
    highlightedTextColor_ = c;
    setNeedsDisplay();
}

void Label::setHighlighted(bool h)
{
    highlighted_ = h;
    setNeedsDisplay();
}

void Label::setEnabled(bool e)
{
    enabled_ = e;
    setNeedsDisplay();
}

void Label::setTextAlignment(gfx::TextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}

void Label::setLineBreakMode(gfx::LineBreakMode m)
{
    lineBreak_ = m;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int n)
{
    // A negative count becomes 0, which means no fixed limit.
    lines_ = std::max(0, n);
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool v)
{
    adjusts_ = v;
    setNeedsDisplay();
}

void Label::setMinimumFontSize(float s)
{
    minimumFontSize_ = s;
    setNeedsDisplay();
}

void Label::setShadowColor(Color c)
{
    shadowColor_ = c;
    setNeedsDisplay();
}

void Label::setShadowOffset(Size s)
{
    shadowOffset_ = s;
    setNeedsDisplay();
}

gfx::Font Label::drawnFont() const
{
    if (!adjusts_ || lines_ != 1 || text_.empty())
        return font_;
    // Capping the minimum at the font's own size keeps a small font from growing: with no minimum
    // set, a 6 point font gives min(8, 6) = 6.
    float minimum = minimumFontSize_ > 0 ? minimumFontSize_ : kDefaultMinimumFontSize;
    return gfx::fontThatFits(text_, font_, bounds().width(), std::min(minimum, font_.pointSize()));
}

Size Label::sizeThatFits(Size size) const
{
    // For one line the offered width is left out and clip replaces the break mode, so the result
    // does not depend on that width. Otherwise size.width is passed on.
    gfx::TextStyle style { font_, alignment_, lines_ == 1 ? gfx::LineBreakMode::clip : lineBreak_, lines_ };
    return gfx::measureText(text_, style, lines_ == 1 ? 0 : size.width, 0);
}

void Label::drawRect(gfx::Context& context, Rect)
{
    if (text_.empty())
        return;
    gfx::TextStyle style { drawnFont(), alignment_, lineBreak_, lines_ };
    Rect b = bounds();
    // In bounds 44 high, text 20 high starts 12 down. Text 60 high gets an offset of 0 and a box
    // of 44, so it starts at the top edge.
    Size needed = gfx::measureText(text_, style, b.width(), b.height());
    // Centred vertically, as the platform draws labels.
    Rect box(b.x(), b.y() + std::max(0.0f, (b.height() - needed.height) / 2), b.width(),
        std::min(b.height(), needed.height));
    if (!shadowColor_.isClear())
        context.setShadow(shadowOffset_, 0, shadowColor_);
    Color c = highlighted_ ? highlightedTextColor_ : textColor_;
    // Multiplying keeps the colour's own translucency: an alpha of 0.8 becomes 0.36.
    if (!enabled_)
        c = c.withAlpha(c.alpha * kDisabledAlpha);
    context.setFillColor(c);
    context.drawText(text_, box, style);
}

} // namespace ui
