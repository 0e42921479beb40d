/*
 * A view that holds a progress value and a style and paints itself from both in drawRect, with the
 * style choosing the colours.
 */
#pragma once
// A bar filled to its progress, from 0 to 1.

#include "platform/ui/View.h"

namespace ui {

enum class ProgressViewStyle { defaultStyle, bar };

class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::defaultStyle);

    float progress() const { return progress_; }
    // Out-of-range values are clamped and not-a-number becomes 0.
    void setProgress(float p, bool animated = false);
    ProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressViewStyle(ProgressViewStyle s);

    void drawRect(gfx::Context& context, Rect rect) override;

    static constexpr float kHeight = 9;

private:
    float progress_ = 0;
    ProgressViewStyle style_;
};

} // namespace ui
