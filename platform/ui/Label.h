#pragma once
// Text in a font and colour, centred vertically in the label's bounds; it can shrink its font
// to fit the width and carry a shadow. Runs of the text may be bold, italic or underlined.

#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

#include <string>

namespace ui {

class Label : public View {
public:
    explicit Label(Rect frame = {});

    // The characters shown, without their traits.
    const std::string& text() const { return text_.string(); }
    // Plain text: every run in the label's font as it is.
    void setText(const std::string& text);
    const gfx::AttributedText& attributedText() const { return text_; }
    void setAttributedText(const gfx::AttributedText& text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    Color highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(Color c);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment a);
    gfx::LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(gfx::LineBreakMode m);
    // 0: as many lines as fit.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool v);
    float minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(float s);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);

    // The font the text is drawn in (smaller than `font` when it shrinks to fit).
    gfx::Font drawnFont() const;
    Size sizeThatFits(Size size) const override;
    void drawRect(gfx::Context& context, Rect rect) override;

private:
    gfx::AttributedText text_;
    gfx::Font font_ = gfx::Font::systemFont(17);
    Color textColor_ = Color::black();
    Color highlightedTextColor_ = Color::white();
    bool highlighted_ = false;
    bool enabled_ = true;
    gfx::TextAlignment alignment_ = gfx::TextAlignment::left;
    gfx::LineBreakMode lineBreak_ = gfx::LineBreakMode::truncateTail;
    int lines_ = 1;
    bool adjusts_ = false;
    float minimumFontSize_ = 0;
    Color shadowColor_ = Color::clear();
    Size shadowOffset_ { 0, -1 };
};

} // namespace ui
