#pragma once
// The popover's view: chooses the arrow's side, places the bubble and the arrow beside the
// anchor within the display and clip frames, draws them with a shadow and holds the content.
// Without an overlay it is just the bubble; with one it also covers the overlay frame and takes
// every touch there, so taps outside reach the popover's recognizer and not the views beneath.

#include "platform/ui/View.h"
#include "shell/SGPopoverViewProperties.h"

#include <memory>
#include <vector>

enum SGPopoverArrowDirection : unsigned {
    SGPopoverArrowDirectionNone = 0,
    SGPopoverArrowDirectionUp = 1,
    SGPopoverArrowDirectionDown = 2,
    SGPopoverArrowDirectionLeft = 4,
    SGPopoverArrowDirectionRight = 8,
    SGPopoverArrowDirectionAny = 15,
};

class SGPopoverView : public ui::View {
public:
    // The popover frame starts this far right of the bubble and arrow, and is this much narrower.
    static constexpr float kFrameShiftX = 10;
    static constexpr float kFrameNarrowing = 5;
    static constexpr float kShadowBlur = 6;

    SGPopoverView();

    ui::Rect anchor() const { return anchor_; }
    void setAnchor(ui::Rect r);
    ui::Rect clipFrame() const { return clipFrame_; }
    void setClipFrame(ui::Rect r);
    ui::Rect displayFrame() const { return displayFrame_; }
    void setDisplayFrame(ui::Rect r);
    ui::Rect overlayFrame() const { return overlayFrame_; }
    void setOverlayFrame(ui::Rect r);
    ui::Size contentSize() const { return contentSize_; }
    void setContentSize(ui::Size s);
    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<ui::View> v);
    const std::vector<std::shared_ptr<ui::View>>& passthroughViews() const { return passthroughViews_; }
    void setPassthroughViews(std::vector<std::shared_ptr<ui::View>> views);
    unsigned permittedArrowDirections() const { return permittedArrowDirections_; }
    void setPermittedArrowDirections(unsigned directions);
    // A default appearance is made on first read when none was set.
    const std::shared_ptr<SGPopoverViewProperties>& properties();
    void setProperties(std::shared_ptr<SGPopoverViewProperties> properties);
    // The inner bubble view holding the content.
    ui::View* popoverView() const { return popoverView_.get(); }

    // The result of the last layout, in the superview's space: the side the arrow points to
    // (none when no direction was permitted), the bubble, the arrow and the popover frame.
    unsigned arrowDirection() const { return arrowDirection_; }
    ui::Rect bubbleRect() const { return bubbleRect_; }
    ui::Rect arrowRect() const { return arrowRect_; }
    ui::Rect popoverFrame() const { return popoverFrame_; }
    const std::shared_ptr<gfx::Image>& backgroundImage() const { return backgroundImage_; }

    // Lays out now when a layout field changed since the last layout.
    void layoutSubviews() override;
    ui::View* hitTest(ui::Point point, const ui::Event* event) override;

    // The arrow's side on each axis (exposed for the placement rules' own tests).
    static unsigned bestHorizontalDirection(
        unsigned permitted, ui::Rect anchor, ui::Rect displayFrame, float leftArrowWidth, float rightArrowWidth);
    static unsigned bestVerticalDirection(
        unsigned permitted, ui::Rect anchor, ui::Rect displayFrame, float upArrowHeight, float downArrowHeight);

private:
    void changed();
    void layoutPopover();
    // Places `bubble` and `arrow` (sizes given, positions computed) for `direction`.
    void place(unsigned direction, ui::Rect& bubble, ui::Rect& arrow) const;
    std::shared_ptr<gfx::Image> backgroundImageFor(ui::Rect popoverFrame, const gfx::Image* arrowImage);
    void setupViews(ui::Rect popoverFrame);

    ui::Rect anchor_, clipFrame_, displayFrame_, overlayFrame_;
    ui::Size contentSize_;
    std::shared_ptr<ui::View> contentView_;
    std::vector<std::shared_ptr<ui::View>> passthroughViews_;
    unsigned permittedArrowDirections_ = SGPopoverArrowDirectionAny;
    std::shared_ptr<SGPopoverViewProperties> properties_;
    std::shared_ptr<ui::View> popoverView_;
    bool layoutPending_ = true;

    unsigned arrowDirection_ = SGPopoverArrowDirectionNone;
    ui::Rect bubbleRect_, arrowRect_, popoverFrame_;
    std::shared_ptr<gfx::Image> backgroundImage_;
};
