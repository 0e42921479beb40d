#pragma once
// The bar on top of a navigation controller: the top screen's title in the middle, its left
// item (or a back button titled after the screen below) and its right item.

#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"

#include <functional>
#include <memory>

namespace ui {

class NavigationBar : public View {
public:
    explicit NavigationBar(Rect frame = {});
    ~NavigationBar() override;

    // `back` is the item of the screen below (null at the root); `onBack` pops.
    void showItem(NavigationItem* top, NavigationItem* back, std::function<void()> onBack);
    NavigationItem* topItem() const { return top_; }
    Color tintColor() const { return tint_; }
    void setTintColor(Color c);
    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle s);

    Label* titleLabel() const { return title_.get(); }
    View* leftView() const { return left_.get(); }
    View* rightView() const { return right_.get(); }

    void layoutSubviews() override;
    void drawRect(gfx::Context& context, Rect rect) override;

    static constexpr float kHeight = 44;

private:
    void rebuild();
    NavigationItem* top_ = nullptr;
    NavigationItem* back_ = nullptr;
    std::function<void()> onBack_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<View> left_, right_;
    std::shared_ptr<BarButtonItem> backItem_;
    void applyTitleColor();
    Color tint_ = Color::rgb(0x6d84a2);
    BarStyle style_ = BarStyle::defaultStyle;
};

} // namespace ui
