/*
 * Each setter here stores its value before it calls notify, because the bar's rebuild, reached
 * through changed, reads the item again at once. The unnamed bool parameters have no effect.
 */
#include "platform/ui/NavigationItem.h"

namespace ui {

void NavigationItem::setTitle(const std::string& t)
{
    title_ = t;
    notify();
}

void NavigationItem::setTitleView(std::shared_ptr<View> v)
{
    titleView_ = std::move(v);
    notify();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool)
{
    left_ = std::move(item);
    notify();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool)
{
    right_ = std::move(item);
    notify();
}

void NavigationItem::setHidesBackButton(bool h, bool)
{
    hidesBackButton_ = h;
    notify();
}

} // namespace ui
