/*
 * Shows one subtitle line, on the phone in a font that grows linearly with the superview's height
 * between two user defaults, and turns visible with the first setStringValue.
 */
#include "player/ui/SubText.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "player/ui/OsdText.h"

#include <algorithm>

SubText::SubText(ui::Rect frame)
    : ui::Label(frame)
{
    OsdText::registerDefaults();
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    fontSizeMin_ = defaults.floatForKey(kOSDFontSizeMin);
    fontSizeMax_ = defaults.floatForKey(kOSDFontSizeMax);
    fontSizeRatio_ = (fontSizeMax_ - fontSizeMin_) / kSubTextFontSizeSpan;
    // With defaults of 20 and 40 the ratio is 1/30 and the offset 10, so the size reaches 20 at a
    // height of 300 and 40 at 900.
    fontSizeOffset_ = (3 * fontSizeMin_ - fontSizeMax_) / 2;
    // Over the picture: only the text is drawn.
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setAlpha(0);
}

void SubText::setStringValue(const std::optional<gfx::AttributedText>& text)
{
    float h = superview() ? superview()->bounds().height() : bounds().height();
    bool phone = ui::currentIdiom() != ui::UserInterfaceIdiom::Pad;
    // Only the lower limit changes; ratio and offset keep the constructor's values.
    if (phone)
        fontSizeMin_ = kSubTextPhoneFontSizeMin;
    fontSize_ = std::min(fontSizeMax_, std::max(fontSizeMin_, fontSizeOffset_ + h * fontSizeRatio_));
    // The tablet keeps the layout's font.
    if (phone)
        setFont(gfx::Font::systemFont(fontSize_));
    ui::View::performWithoutAnimation([&] {
        if (text)
            setAttributedText(*text);
        setAlpha(1.0f);
    });
}
