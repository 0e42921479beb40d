#pragma once
// The tablet's popover: a screen shown in a bordered box with an arrow pointing at a rectangle
// or a bar item. A tap outside it dismisses it (if the delegate agrees) and tells the delegate;
// dismissing from code tells nobody.

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {

class PopoverController;

enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1 << 0,
    PopoverArrowDirectionDown = 1 << 1,
    PopoverArrowDirectionLeft = 1 << 2,
    PopoverArrowDirectionRight = 1 << 3,
    PopoverArrowDirectionAny = 0xF,
    PopoverArrowDirectionUnknown = 0xFFFFFFFF,
};

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    virtual void popoverControllerDidDismissPopover(PopoverController&) { }
};

class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    explicit PopoverController(std::shared_ptr<ViewController> content);
    ~PopoverController();

    ViewController* contentViewController() const { return content_.get(); }
    void setContentViewController(std::shared_ptr<ViewController> content, bool animated = false);
    // Zero: the content's own contentSizeForViewInPopover.
    Size popoverContentSize() const;
    void setPopoverContentSize(Size s, bool animated = false);
    PopoverControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(PopoverControllerDelegate* d) { delegate_ = d; }
    // Views that keep taking touches while the popover shows.
    void setPassthroughViews(std::vector<View*> views) { passthrough_ = std::move(views); }

    // `rect` is in `view`'s space. Refused (false) on the phone, which has no popovers.
    bool presentPopoverFromRect(Rect rect, View* view, unsigned arrowDirections, bool animated);
    bool presentPopoverFromBarButtonItem(BarButtonItem& item, unsigned arrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return visible_; }
    PopoverArrowDirection popoverArrowDirection() const { return arrow_; }
    // The box in window coordinates while visible.
    Rect popoverFrame() const;

    static constexpr float kArrowSize = 13;
    static constexpr float kBorder = 8;

private:
    friend class PopoverOverlay;
    void outsideTap(Point inWindow);
    void place(Rect target, unsigned arrows);

    std::shared_ptr<ViewController> content_;
    Size size_;
    PopoverControllerDelegate* delegate_ = nullptr;
    std::vector<View*> passthrough_;
    bool visible_ = false;
    PopoverArrowDirection arrow_ = PopoverArrowDirectionUnknown;
    // The overlay in the window holds the controller while it shows, as the platform keeps a
    // visible popover; a window that goes away takes it along.
    std::weak_ptr<View> overlay_;
    std::shared_ptr<View> box_;
};

} // namespace ui
