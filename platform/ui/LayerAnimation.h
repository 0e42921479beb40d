#pragma once
// Animations of a layer's own properties, by key path ("transform", "opacity", "position"):
// from one value to another over a duration with a curve, under a key that a newer animation
// replaces, telling a did-stop handler whether it ran to its end. When it ends the layer shows
// the value it had when the animation was added.

#include "platform/graphics/Layer.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <variant>

namespace ui {

struct BasicAnimation {
    using Value = std::variant<std::monostate, float, Point, gfx::Transform3D>;
    std::string keyPath;
    // An unset from-value starts at what the layer shows now.
    Value fromValue;
    Value toValue;
    double duration = 0.25;
    AnimationCurve curve = AnimationCurve::linear;
    // Leaves the end value on the layer instead of going back.
    bool keepsEndValue = false;
    std::function<void(bool finished)> didStop;
};

// False for a key path it does not know or values of the wrong kind.
bool addAnimation(gfx::Layer& layer, const BasicAnimation& animation, const std::string& key);
void removeAnimation(gfx::Layer& layer, const std::string& key);
void removeAllAnimations(gfx::Layer& layer);
bool hasAnimation(const gfx::Layer& layer, const std::string& key);

} // namespace ui
