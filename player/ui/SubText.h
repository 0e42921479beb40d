#pragma once
// One line of subtitle text over the picture. Its font size follows the height of the view it
// sits in, between the two font-size defaults. Main thread only.

#include "platform/ui/Label.h"

#include <optional>
#include <string>

// The phone's smallest subtitle font, in points.
inline constexpr float kSubTextPhoneFontSizeMin = 16.0f;
// The view height over which the font grows from the smallest to the largest size.
inline constexpr float kSubTextFontSizeSpan = 600.0f;

class SubText : public ui::Label {
public:
    explicit SubText(ui::Rect frame = {});

    // Shows `text` with the styles of its runs (nullopt keeps the current text) and sizes the
    // font for the superview's height. Empty text empties the label; it never hides itself.
    void setStringValue(const std::optional<gfx::AttributedText>& text);
    // The size last applied, in whole points.
    int fontSize0() const { return static_cast<int>(fontSize_); }
    float fontSize() const { return fontSize_; }

private:
    float fontSizeMin_;
    float fontSizeMax_;
    float fontSizeRatio_;
    float fontSizeOffset_;
    float fontSize_ = 0;
};
