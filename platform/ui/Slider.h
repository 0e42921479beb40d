#pragma once
// A value between a minimum and a maximum, set by dragging the thumb along the track or tapping
// the track; the track and thumb can be images (stretchable tracks keep their caps).

#include "platform/ui/Control.h"

#include <memory>

namespace ui {

class Slider : public Control {
public:
    explicit Slider(Rect frame = {});

    float value() const { return value_; }
    void setValue(float value, bool animated = false);
    float minimumValue() const { return min_; }
    void setMinimumValue(float v);
    float maximumValue() const { return max_; }
    void setMaximumValue(float v);
    // When set (the default), value-changed goes out while the thumb moves, else on release.
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool c) { continuous_ = c; }

    void setMinimumTrackImage(std::shared_ptr<gfx::Image> image, unsigned state = ControlStateNormal);
    void setMaximumTrackImage(std::shared_ptr<gfx::Image> image, unsigned state = ControlStateNormal);
    void setThumbImage(std::shared_ptr<gfx::Image> image, unsigned state = ControlStateNormal);
    std::shared_ptr<gfx::Image> thumbImageForState(unsigned state) const;

    // Where the thumb is drawn for the current value.
    Rect thumbRect() const;
    void drawRect(gfx::Context& context, Rect rect) override;
    bool beginTrackingWithTouch(const Touch& touch, const Event* event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event* event) override;
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;

private:
    Size thumbSize() const;
    float valueAt(float x) const;
    void track(const Touch& touch, const Event* event);

    float value_ = 0, min_ = 0, max_ = 1;
    bool continuous_ = true;
    bool changedWhileTracking_ = false;
    std::shared_ptr<gfx::Image> minTrack_, maxTrack_, thumb_, thumbHighlighted_;
};

} // namespace ui
