#pragma once
// Shows a screen's view in a bubble whose arrow points at a rectangle of a view, on the phone
// as well as on the tablet; fades in and out, and closes when the user taps outside the bubble
// (unless the delegate says no).

#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "shell/SGPopoverControllerDelegate.h"
#include "shell/SGPopoverView.h"
#include "shell/SGPopoverViewProperties.h"

#include <memory>
#include <vector>

class SGPopoverController : public std::enable_shared_from_this<SGPopoverController> {
public:
    static constexpr double kFadeDuration = 0.25;
    // Content sizes used when the content names none.
    static constexpr float kFallbackWidth = 320;
    static constexpr float kPhoneFallbackHeight = 400;
    static constexpr float kTabletFallbackHeight = 800;

    // initWithContentViewController:. Make it with std::make_shared: the content links back weakly.
    static std::shared_ptr<SGPopoverController> create(std::shared_ptr<ui::ViewController> content);
    explicit SGPopoverController(std::shared_ptr<ui::ViewController> content);
    ~SGPopoverController();
    SGPopoverController(const SGPopoverController&) = delete;
    SGPopoverController& operator=(const SGPopoverController&) = delete;

    const std::shared_ptr<ui::ViewController>& contentViewController() const { return content_; }
    // Held weakly.
    SGPopoverControllerDelegate* delegate() const { return delegate_.lock().get(); }
    void setDelegate(std::weak_ptr<SGPopoverControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    ui::Size popoverContentSize() const { return popoverContentSize_; }
    void setPopoverContentSize(ui::Size size) { popoverContentSize_ = size; }
    ui::Rect displayFrame() const { return displayFrame_; }
    ui::Rect clipFrame() const { return clipFrame_; }
    ui::Rect overlayFrame() const { return overlayFrame_; }
    const std::vector<std::shared_ptr<ui::View>>& passthroughViews() const { return passthroughViews_; }
    void setPassthroughViews(std::vector<std::shared_ptr<ui::View>> views) { passthroughViews_ = std::move(views); }
    const std::shared_ptr<SGPopoverViewProperties>& properties() const { return properties_; }
    void setProperties(std::shared_ptr<SGPopoverViewProperties> p) { properties_ = std::move(p); }
    SGPopoverView* view() const { return view_.get(); }
    ui::TapGestureRecognizer* tapGesture() const { return tapGesture_.get(); }
    bool isPopoverVisible() const { return popoverVisible_; }
    bool isModal() const { return modal_; }

    void presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        ui::Rect rect, ui::View* view, unsigned arrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);
    // A tap at `location` (in the popover view's space) of the tap-outside recognizer.
    void dismissOnTap(ui::Point location);

private:
    void setDefaultFramePropertiesForView(ui::View* view);
    ui::Size contentSizeForPresentation();
    bool isPassthrough(const ui::View* view) const;
    void removeTapGesture();

    std::shared_ptr<ui::ViewController> content_;
    std::weak_ptr<SGPopoverControllerDelegate> delegate_;
    ui::Size popoverContentSize_;
    ui::Rect displayFrame_, clipFrame_, overlayFrame_;
    std::vector<std::shared_ptr<ui::View>> passthroughViews_;
    std::shared_ptr<SGPopoverViewProperties> properties_;
    std::shared_ptr<SGPopoverView> view_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    bool popoverVisible_ = false;
    bool modal_ = false;
    // Between the start and the end of the fade-out.
    bool dismissing_ = false;
};
