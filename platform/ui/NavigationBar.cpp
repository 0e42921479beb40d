/*
 * Shows one navigation item at a time. showItem hooks the item's changed callback to rebuild,
 * which throws away the side views and makes them afresh from the item; layoutSubviews then places
 * them and gives the title what room is left. The items are bare pointers that the bar does not
 * own, so the top one must stay alive until showItem moves on or the bar is destroyed.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kSideMargin = 5;
constexpr float kTitleFontSize = 20;
constexpr const char* kDefaultBackTitle = "Back";
} // namespace

NavigationBar::NavigationBar(Rect frame)
    : View(frame)
{
    title_ = std::make_shared<Label>();
    // A label starts with a white background, which would cover the bar's gradient.
    title_->setBackgroundColor(Color::clear());
    title_->setTextColor(Color::white());
    title_->setFont(gfx::Font::boldSystemFont(kTitleFontSize));
    title_->setTextAlignment(gfx::TextAlignment::center);
    title_->setShadowColor(Color::gray(0, 0.5f));
    addSubview(title_);
    setNeedsDisplay();
}

NavigationBar::~NavigationBar()
{
    // The callback captures this bar, so it must not stay on an item that outlives it.
    if (top_)
        top_->changed = nullptr;
}

void NavigationBar::showItem(NavigationItem* top, NavigationItem* back, std::function<void()> onBack)
{
    // The old item is written to here, so it must still exist when the next one is shown.
    if (top_ && top_ != top)
        top_->changed = nullptr;
    top_ = top;
    back_ = back;
    onBack_ = std::move(onBack);
    if (top_)
        top_->changed = [this] { rebuild(); };
    rebuild();
}

void NavigationBar::setTintColor(Color c)
{
    tint_ = c;
    applyTitleColor();
    setNeedsDisplay();
    // The bar buttons take the tint when they are made, so a new tint needs new buttons.
    rebuild();
}

void NavigationBar::setBarStyle(BarStyle s)
{
    style_ = s;
    applyTitleColor();
    setNeedsDisplay();
}

void NavigationBar::applyTitleColor()
{
    Color text = style_ == BarStyle::defaultStyle ? barTitleColor(tint_) : Color::white();
    title_->setTextColor(text);
    // The shadow sets the text off from the bar: dark under light text, light under dark.
    title_->setShadowColor(text == Color::white() ? Color::gray(0, 0.5f) : Color::gray(1, 0.5f));
}

void NavigationBar::rebuild()
{
    // The old views leave the bar before their pointers are reset; otherwise they would stay on it
    // beside the new ones.
    for (auto* v : { &left_, &right_, &titleView_ })
        if (*v) {
            (*v)->removeFromSuperview();
            v->reset();
        }
    title_->setText(top_ ? top_->title() : "");
    if (!top_) {
        setNeedsLayout();
        return;
    }
    // The screen's own left item wins over a back button.
    if (top_->leftBarButtonItem()) {
        left_ = makeBarButton(top_->leftBarButtonItem(), tint_);
    } else if (back_ && !top_->hidesBackButton()) {
        // The title comes from the lower screen's back item if it has one, else from its title. If
        // the chosen one is empty, "Back" is shown.
        std::string title = back_->backBarButtonItem() ? back_->backBarButtonItem()->title() : back_->title();
        backItem_ = BarButtonItem::withTitle(
            title.empty() ? kDefaultBackTitle : title, BarButtonItemStyle::bordered, [this](BarButtonItem&) {
                if (onBack_)
                    onBack_();
            });
        left_ = makeBarButton(backItem_, tint_);
    }
    if (top_->rightBarButtonItem())
        right_ = makeBarButton(top_->rightBarButtonItem(), tint_);
    if (top_->titleView()) {
        titleView_ = top_->titleView();
        addSubview(titleView_);
    }
    for (auto* v : { &left_, &right_ })
        if (*v)
            addSubview(*v);
    title_->setHidden(titleView_ != nullptr);
    setNeedsLayout();
}

void NavigationBar::layoutSubviews()
{
    Rect b = bounds();
    float leftEdge = kSideMargin, rightEdge = b.width() - kSideMargin;
    if (left_) {
        Rect f = left_->frame();
        left_->setFrame({ kSideMargin, b.midY() - f.height() / 2, f.width(), f.height() });
        leftEdge = left_->frame().maxX() + kSideMargin;
    }
    if (right_) {
        Rect f = right_->frame();
        right_->setFrame({ b.width() - kSideMargin - f.width(), b.midY() - f.height() / 2, f.width(), f.height() });
        rightEdge = right_->frame().minX() - kSideMargin;
    }
    // The title is centred on the bar when it fits between the items.
    float room = std::max(0.0f, std::min(b.midX() - leftEdge, rightEdge - b.midX()));
    // Room is the smaller half-width, used on both sides to keep the title centred. On a bar 320
    // wide with a left button of 60 and no right one, the edges are 70 and 315, so room is min(90,
    // 155) = 90 and the title spans 70 to 250.
    title_->setFrame({ b.midX() - room, 0, 2 * room, b.height() });
    if (titleView_) {
        Rect f = titleView_->frame();
        titleView_->setFrame({ b.midX() - f.width() / 2, b.midY() - f.height() / 2, f.width(), f.height() });
    }
}

void NavigationBar::drawRect(gfx::Context& context, Rect)
{
    Rect b = bounds();
    // The top of the gradient is the tint a quarter brighter, capped at 1: 0.6 becomes 0.75, 0.9
    // becomes 1.
    Color top = style_ == BarStyle::defaultStyle ? Color(std::min(1.0f, tint_.red * 1.25f),
                    std::min(1.0f, tint_.green * 1.25f), std::min(1.0f, tint_.blue * 1.25f))
                                                 : Color::gray(0.25f);
    Color bottom = style_ == BarStyle::defaultStyle ? tint_ : Color::gray(0.05f);
    context.saveGState();
    // The alpha is set between save and restore, so it applies to the gradient alone.
    if (style_ == BarStyle::blackTranslucent)
        context.setAlpha(0.7f);
    context.drawLinearGradient({ { 0, top }, { 1, bottom } }, { 0, b.minY() }, { 0, b.maxY() });
    context.restoreGState();
}

} // namespace ui
