#pragma once
// An on/off switch: a tap flips it and sends value-changed.

#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
public:
    // The switch has its own size; only the origin of `frame` counts.
    explicit Switch(Rect frame = {});

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    Color onTintColor() const { return onTint_; }
    void setOnTintColor(Color c);

    void drawRect(gfx::Context& context, Rect rect) override;
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;

    static constexpr Size kSize { 94, 27 };

private:
    bool on_ = false;
    Color onTint_ = Color::rgb(0x2f7fe8);
};

} // namespace ui
