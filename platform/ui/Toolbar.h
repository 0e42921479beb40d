#pragma once
// A bar of items from left to right; flexible spaces share what is left.

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

enum class BarStyle { defaultStyle, black, blackTranslucent };

// The button a bar shows for an item (or the item's custom view).
// Text that reads on a bar (or a bar button) of `tint`: white on a dark tint, near-black on a
// light one. A translucent tint counts as what shows through it, the light bar beneath.
Color barTitleColor(Color tint);
std::shared_ptr<View> makeBarButton(const std::shared_ptr<BarButtonItem>& item, Color tint);

class Toolbar : public View {
public:
    explicit Toolbar(Rect frame = {});
    ~Toolbar() override;

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    Color tintColor() const { return tint_; }
    void setTintColor(Color c);
    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle s);
    // The view shown for items()[index] (null for a space).
    View* viewForItem(std::size_t index) const;
    // The width the items take side by side, the bar's margins included (flexible spaces none).
    float widthNeeded() const;

    void layoutSubviews() override;
    void drawRect(gfx::Context& context, Rect rect) override;

    static constexpr float kHeight = 44;

private:
    void rebuild();
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<View>> views_;
    Color tint_ = Color::rgb(0x6d84a2);
    BarStyle style_ = BarStyle::defaultStyle;
};

} // namespace ui
