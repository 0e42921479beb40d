#pragma once
// What a screen shows in the navigation bar while it is on top: a title (or a title view) and
// the bar items on either side.

#include "platform/ui/BarButtonItem.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(const std::string& t);
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> v);
    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // What the next screen's back button shows for this one.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) { back_ = std::move(item); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool h, bool animated = false);

    std::function<void()> changed;

private:
    void notify()
    {
        if (changed)
            changed();
    }
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<BarButtonItem> left_, right_, back_;
    bool hidesBackButton_ = false;
};

} // namespace ui
