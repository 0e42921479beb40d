/*
 * Lays out a tree row from its height and depth and keeps its triangle in step with the open
 * state. setExpanded animates a change, while showExpanded sets the state outright; both write the
 * same flag, and layoutSubviews places the parts without touching the turn.
 */
#include "library/N4AccordionViewCell.h"

#include "platform/ui/LayerAnimation.h"

#include <numbers>

namespace {
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;
} // namespace

N4AccordionViewCell::N4AccordionViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::subtitle, reuseIdentifier)
    , triangle_(std::make_shared<ui::ImageView>())
{
    triangle_->setContentMode(ui::ContentMode::center);
    contentView()->addSubview(triangle_);
    // The platform's dark text colour.
    textLabel()->setTextColor(ui::Color::black());
}

void N4AccordionViewCell::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    gfx::Layer& layer = triangle_->layer();
    // The turn is added to the present transform, so closing undoes exactly what opening added.
    // The early return above keeps equal calls from piling up quarter turns.
    gfx::Transform3D end
        = layer.transform().concat(gfx::Transform3D::rotationZ(expanded ? kQuarterTurn : -kQuarterTurn));
    ui::BasicAnimation turn;
    turn.keyPath = "transform";
    turn.toValue = end;
    turn.duration = kTurnDuration;
    turn.curve = ui::AnimationCurve::easeOut;
    // Held weakly, because the cell may be gone when the animation stops.
    std::weak_ptr<ui::View> weak = triangle_;
    // The triangle stays turned once the animation is over.
    turn.didStop = [weak, end](bool) {
        if (auto view = weak.lock())
            view->layer().setTransform(end);
    };
    ui::addAnimation(layer, turn, expanded ? "expandingTransform" : "collapsingTransform");
}

void N4AccordionViewCell::showExpanded(bool expanded)
{
    // Running turns go before the transform is set, so the state written below is the one that
    // stays.
    ui::removeAllAnimations(triangle_->layer());
    expanded_ = expanded;
    triangle_->layer().setTransform(
        expanded ? gfx::Transform3D::rotationZ(kQuarterTurn) : gfx::Transform3D::identity());
}

void N4AccordionViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    ui::Rect b = bounds();
    float h = b.height();
    float i = indentationWidth() * static_cast<float>(indentationLevel());
    float e = isEditing() ? kEditingShift : 0;
    // The parts are placed in the cell's own space.
    contentView()->setFrame(b);
    triangle_->setFrame({ e + i, 0, h, h });
    // With a height of 44 and an indentation of 20, the triangle starts at 20, the icon at 64 and
    // the name at 113.
    imageView()->setFrame({ h + i, 0, h, h });
    // The name ends where the tick of a chosen row begins.
    float right = b.width();
    if (ui::View* tick = accessoryShown(); tick && !tick->isHidden())
        right = tick->frame().minX();
    textLabel()->setFrame({ 2 * h + i + 5, 0.3f * h, right - 2 * h - i - 5, 0.5f * h });
}
