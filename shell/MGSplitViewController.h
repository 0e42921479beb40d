#pragma once
// The split container: the detail pane across the whole width with the master pane laid
// over its leading side, then the divider and two corner pieces. Hiding the master slides it
// off the leading edge.

#include "platform/ui/ViewController.h"
#include "shell/MGSplitCornersView.h"
#include "shell/MGSplitDividerView.h"
#include "shell/MGSplitViewControllerDelegate.h"

#include <array>
#include <memory>
#include <vector>

class MGSplitViewController : public ui::ViewController {
public:
    enum DividerStyle { MGSplitViewDividerStyleThin = 0, MGSplitViewDividerStylePaneSplitter = 1 };

    static constexpr float kTabletSplitPosition = 332;
    static constexpr float kPhoneSplitPosition = 240;
    static constexpr float kThinDividerWidth = 1;
    static constexpr float kPaneSplitterWidth = 25;
    static constexpr float kCornerRadius = 5;
    static constexpr float kCornerSize = 10;
    // Neither pane may be narrower than this when the container bounds the split itself.
    static constexpr float kMinimumPaneSize = 200;
    static constexpr double kAnimationDuration = 0.3;

    // initWithSize: the container's view gets `frame`; the panes and the delegate come from
    // app_delegate when it exists (the launch makes both panes before the container).
    explicit MGSplitViewController(ui::Rect frame);
    ~MGSplitViewController() override;

    float getSplitPosition() const { return splitPosition_; }
    // How far from its leading edge the master (and the divider) lay over the detail pane at
    // the last layout: 0 while the master is hidden, behind the detail, or after it.
    float masterCoverOfDetail() const { return masterCover_; }
    bool isShowingMaster() const { return isShowingMaster_; }
    void setShowing(bool showing) { isShowingMaster_ = showing; }

    void toggleMasterView();
    void toggleSplitOrientation();
    void toggleMasterBeforeDetail();

    // Lays out for the current orientation, animated.
    void layoutSubviews();
    void layoutSubviewsWithAnimation(bool animate);
    void layoutSubviewsForInterfaceOrientationWithAnimation(ui::InterfaceOrientation orientation, bool animate);

    float splitPosition() const { return splitPosition_; }
    void setSplitPosition(float position);
    void setSplitPositionAnimated(float position, bool animate);
    float splitWidth() const { return splitWidth_; }
    void setSplitWidth(float width);
    int dividerStyle() const { return dividerStyle_; }
    void setDividerStyle(int style);
    void setDividerStyleAnimated(int style, bool animate);
    MGSplitDividerView* dividerView() const { return dividerView_.get(); }
    void setDividerView(std::shared_ptr<MGSplitDividerView> divider);
    bool allowsDraggingDivider() const;
    void setAllowsDraggingDivider(bool allows);

    std::shared_ptr<ui::ViewController> masterViewController() const { return viewControllers_[0]; }
    void setMasterViewController(std::shared_ptr<ui::ViewController> master);
    std::shared_ptr<ui::ViewController> detailViewController() const { return viewControllers_[1]; }
    void setDetailViewController(std::shared_ptr<ui::ViewController> detail);
    std::vector<std::shared_ptr<ui::ViewController>> viewControllers() const
    {
        return { viewControllers_[0], viewControllers_[1] };
    }
    void setViewControllers(const std::vector<std::shared_ptr<ui::ViewController>>& controllers);

    bool showsMasterInPortrait() const { return showsMasterInPortrait_; }
    void setShowsMasterInPortrait(bool shows);
    bool showsMasterInLandscape() const { return showsMasterInLandscape_; }
    void setShowsMasterInLandscape(bool shows);
    bool isVertical() const { return vertical_; }
    void setVertical(bool vertical);
    bool isMasterBeforeDetail() const { return masterBeforeDetail_; }
    void setMasterBeforeDetail(bool before);
    bool isLandscape() const;
    bool shouldShowMaster() const;
    bool shouldShowMasterForInterfaceOrientation(ui::InterfaceOrientation orientation) const;
    // From the main screen's bounds less the status bar, turned for the orientation.
    ui::Size splitViewSizeForOrientation(ui::InterfaceOrientation orientation) const;
    const std::array<std::shared_ptr<MGSplitCornersView>, 2>& cornerViews() const { return cornerViews_; }
    bool reconfigurePopup() const { return reconfigurePopup_; }

    // Held weakly.
    MGSplitViewControllerDelegate* delegate() const { return delegate_.lock().get(); }
    void setDelegate(std::weak_ptr<MGSplitViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    // Takes `object` as the delegate when it implements the protocol; false (old delegate kept) otherwise.
    bool setDelegateObject(const std::shared_ptr<ui::ViewController>& object);

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The container's view lays out again when its size changed since the last layout.
    void containerViewDidResize();

protected:
    bool forwardsRotationToChildren() const override { return false; }

private:
    void setup(ui::Rect frame);
    // The size the panes share: the container's own size once it has one.
    ui::Size currentSplitViewSize() const;
    void layoutCorners(float w, float h, bool show);
    void layoutIfShowing();
    void setPaneAt(std::size_t index, std::shared_ptr<ui::ViewController> controller);
    void flipAnimated(const char* name, bool& flag, bool vertical);

    std::array<std::shared_ptr<ui::ViewController>, 2> viewControllers_;
    float splitPosition_;
    float splitWidth_ = kThinDividerWidth;
    bool showsMasterInPortrait_ = true;
    bool showsMasterInLandscape_ = true;
    bool isShowingMaster_ = true;
    float masterCover_ = 0;
    bool masterBeforeDetail_ = true;
    bool vertical_ = true;
    bool reconfigurePopup_ = false;
    std::shared_ptr<MGSplitDividerView> dividerView_;
    int dividerStyle_ = MGSplitViewDividerStyleThin;
    std::array<std::shared_ptr<MGSplitCornersView>, 2> cornerViews_;
    std::weak_ptr<MGSplitViewControllerDelegate> delegate_;
    ui::Size laidOutSize_ { -1, -1 };
};
