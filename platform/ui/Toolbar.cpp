/*
 * Shows a row of bar items, building buttons or taking custom views for them, and paints the
 * gradient behind. The views sit in a list parallel to the items, with null for a space, so one
 * index serves both. New items, a changed item or a new tint rebuild that list, and a layout pass
 * then places the views, since fresh buttons start at the origin.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kItemHeight = 30;
constexpr float kItemPadding = 10;
constexpr float kEdgeMargin = 6;
constexpr float kMinimumItemWidth = 30;
constexpr float kBarTitleFontSize = 12;
} // namespace

Color barTitleColor(Color tint)
{
    // Blends the tint over white: black at alpha 0.3 shows as 0.7, which passes 0.6 and gets
    // near-black text, while opaque black gets white.
    auto shown = [a = tint.alpha](float c) { return c * a + (1 - a); };
    float luminance = 0.299f * shown(tint.red) + 0.587f * shown(tint.green) + 0.114f * shown(tint.blue);
    return luminance > 0.6f ? Color::gray(0.1f) : Color::white();
}

std::shared_ptr<View> makeBarButton(const std::shared_ptr<BarButtonItem>& item, Color tint)
{
    // A custom view wins over everything else and goes in as it is: the item's tag, enabled state
    // and action are not applied to it here.
    if (item->customView()) {
        item->setView(item->customView());
        return item->customView();
    }
    if (item->isSpace())
        return nullptr;
    auto button = std::make_shared<Button>();
    std::string title = item->displayTitle();
    if (item->image())
        button->setImage(item->image());
    else
        button->setTitle(title);
    // The done style has a fixed blue fill, so its title colour does not follow the tint.
    if (item->style() != BarButtonItemStyle::done)
        button->setTitleColor(barTitleColor(tint));
    button->titleLabel()->setFont(item->titleFont().value_or(gfx::Font::boldSystemFont(kBarTitleFontSize)));
    button->setShowsTouchWhenHighlighted(item->style() == BarButtonItemStyle::plain);
    if (item->style() != BarButtonItemStyle::plain) {
        button->layer().setCornerRadius(5);
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(Color::gray(0.2f, 0.6f));
        Color fill = item->style() == BarButtonItemStyle::done ? Color::rgb(0x2f6ae0) : tint;
        button->setBackgroundColor(fill);
    }
    button->setEnabled(item->isEnabled());
    button->setTag(item->tag());
    std::weak_ptr<BarButtonItem> weak = item;
    button->addTarget(
        [weak](Control&, const Event*) {
            if (auto i = weak.lock())
                i->performAction();
        },
        ControlEventTouchUpInside);
    Size s = button->sizeThatFits({});
    // A set width is taken as it is, even below the minimum; otherwise a fitted width of 40 gives
    // 60, and one of 5 is raised to 30.
    float w = item->width() > 0 ? item->width() : std::max(kMinimumItemWidth, s.width + 2 * kItemPadding);
    button->setFrame({ 0, 0, w, item->image() ? std::max(s.height, kItemHeight) : kItemHeight });
    item->setView(button);
    return button;
}

Toolbar::Toolbar(Rect frame)
    : View(frame)
{
    setNeedsDisplay();
}

Toolbar::~Toolbar()
{
    // Items are shared and may outlive the bar, while their callbacks hold a bare pointer to it.
    for (auto& i : items_)
        i->changed = nullptr;
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    // Unhook the old items before hooking the new: the other order would leave an item present in
    // both lists without its callback.
    for (auto& i : items_)
        i->changed = nullptr;
    items_ = std::move(items);
    for (auto& i : items_)
        i->changed = [this] { rebuild(); };
    rebuild();
}

void Toolbar::setTintColor(Color c)
{
    tint_ = c;
    setNeedsDisplay();
    rebuild();
}

void Toolbar::setBarStyle(BarStyle s)
{
    // Button colours depend on the tint, not the style, so a redraw is enough.
    style_ = s;
    setNeedsDisplay();
}

View* Toolbar::viewForItem(std::size_t index) const
{
    return index < views_.size() ? views_[index].get() : nullptr;
}

void Toolbar::rebuild()
{
    for (auto& v : views_)
        if (v)
            v->removeFromSuperview();
    views_.clear();
    for (auto& item : items_) {
        auto v = makeBarButton(item, tint_);
        if (v)
            addSubview(v);
        views_.push_back(v);
    }
    setNeedsLayout();
}

float Toolbar::widthNeeded() const
{
    float fixed = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->systemItem() == BarButtonSystemItem::fixedSpace)
            fixed += items_[i]->width();
        else if (views_[i])
            fixed += views_[i]->frame().width();
    }
    return items_.empty() ? 0 : fixed + kEdgeMargin * 2;
}

void Toolbar::layoutSubviews()
{
    Rect b = bounds();
    int flexible = 0;
    for (const auto& item : items_)
        if (item->systemItem() == BarButtonSystemItem::flexibleSpace)
            ++flexible;
    // In a 320-point bar, two 60-point buttons and a 20-point fixed space need 152 with margins,
    // leaving 168, so two flexible spaces get 84 each. When the items do not fit, the spare width
    // is 0 and they run on past the right edge.
    float spare = std::max(0.0f, b.width() - widthNeeded());
    float x = kEdgeMargin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->systemItem() == BarButtonSystemItem::flexibleSpace) {
            x += flexible ? spare / flexible : 0;
            continue;
        }
        if (items_[i]->systemItem() == BarButtonSystemItem::fixedSpace) {
            x += items_[i]->width();
            continue;
        }
        if (!views_[i])
            continue;
        Rect f = views_[i]->frame();
        views_[i]->setFrame({ x, b.midY() - f.height() / 2, f.width(), f.height() });
        x += f.width();
    }
}

void Toolbar::drawRect(gfx::Context& context, Rect)
{
    Rect b = bounds();
    Color top = style_ == BarStyle::defaultStyle ? Color(tint_.red * 1.2f, tint_.green * 1.2f, tint_.blue * 1.2f)
                                                 : Color::gray(0.25f);
    Color bottom = style_ == BarStyle::defaultStyle ? tint_ : Color::gray(0.05f);
    float alpha = style_ == BarStyle::blackTranslucent ? 0.7f : 1;
    // Saving the state keeps the alpha from leaking into later drawing.
    context.saveGState();
    context.setAlpha(alpha);
    context.drawLinearGradient({ { 0, top }, { 1, bottom } }, { 0, b.minY() }, { 0, b.maxY() });
    context.restoreGState();
}

} // namespace ui
