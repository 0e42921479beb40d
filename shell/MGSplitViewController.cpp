/*
 * Arranges a master pane, a detail pane, a divider and two corner pieces inside one container
 * view. Setters store a value and then run a layout, which computes the frames, attaches what is
 * not yet in the container and finally tells the delegate. Two states about the master must be
 * kept apart: the per-orientation showsMaster flags choose its coordinates, on screen or off it,
 * while isShowingMaster_ decides whether the master, divider and corners are attached and raised
 * at all. Animated variants open an animation block around the plain setter, whose own layout is
 * unanimated and so joins that block.
 */
#include "shell/MGSplitViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Application.h"
#include "shell/app.h"

#include <algorithm>

namespace {

// The container's view: lays the panes out again when the window resizes it.
class SplitView : public ui::View {
public:
    SplitView(ui::Rect frame, MGSplitViewController* owner)
        : ui::View(frame)
        , owner_(owner)
    {
    }
    void layoutSubviews() override
    {
        if (owner_)
            owner_->containerViewDidResize();
    }
    // The window may keep the view a little longer than the container lives.
    void detach() { owner_ = nullptr; }

private:
    // A plain pointer that does not keep the controller alive; the controller's destructor clears
    // it through detach().
    MGSplitViewController* owner_;
};

ui::InterfaceOrientation currentOrientation()
{
    // With no application object yet, portrait is assumed, so geometry can be computed before one
    // exists.
    if (ui::Application* application = ui::Application::sharedApplication())
        return application->statusBarOrientation();
    return ui::InterfaceOrientation::portrait;
}

// Puts `view` into `container` without animating it in from wherever it was.
void placeWithoutAnimation(ui::View& view, ui::Rect frame)
{
    // Sets only the frame; the caller still has to add the view. Inside an open animation block
    // this keeps a newly attached view from sliding in.
    ui::View::performWithoutAnimation([&] { view.setFrame(frame); });
}

} // namespace

MGSplitViewController::MGSplitViewController(ui::Rect frame)
    : splitPosition_(kPhoneSplitPosition)
{
    setup(frame);
}

MGSplitViewController::~MGSplitViewController()
{
    // The observer's callback captures this, so it must be gone before the controller is.
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    if (auto* splitView = dynamic_cast<SplitView*>(view().get()))
        splitView->detach();
    // The divider and corners are shared and may outlive the controller if someone else holds
    // them, so their back pointers are cleared.
    if (dividerView_)
        dividerView_->setSplitViewController(nullptr);
    for (auto& corner : cornerViews_)
        if (corner)
            corner->setSplitViewController(nullptr);
}

void MGSplitViewController::setup(ui::Rect frame)
{
    // Must come first: the bounds used for the divider's strip below are read from this view.
    setView(std::make_shared<SplitView>(frame, this));
    splitPosition_ = ui::currentIdiom() == ui::UserInterfaceIdiom::Pad ? kTabletSplitPosition : kPhoneSplitPosition;

    ui::Rect bounds = view()->bounds();
    ui::Rect strip = vertical_ ? ui::Rect(splitPosition_, 0, splitWidth_, bounds.height())
                               : ui::Rect(0, splitPosition_, bounds.width(), splitWidth_);
    dividerView_ = std::make_shared<MGSplitDividerView>(strip);
    dividerView_->setSplitViewController(this);
    dividerView_->setBackgroundColor(ui::Color::black());

    // The panes are written straight into the array instead of through their setters, so no layout
    // runs during construction. The detail controller also becomes the delegate if it implements
    // the protocol.
    if (app_delegate) {
        setDelegateObject(app_delegate->detailViewController());
        viewControllers_[0] = app_delegate->rootViewController();
        viewControllers_[1] = app_delegate->detailViewController();
    }

    foundation::NotificationCenter::defaultCenter().addObserver(
        this, ui::DeviceOrientationDidChangeNotification, [this](const foundation::Notification&) {
            // Only asks: the application turns the interface itself.
            shouldAutorotateToInterfaceOrientation(currentOrientation());
        });
}

bool MGSplitViewController::setDelegateObject(const std::shared_ptr<ui::ViewController>& object)
{
    // The cast also gives null for a null object, which is then refused like one of the wrong
    // type. Only a weak reference is stored, so the caller must keep the object alive.
    auto delegate = std::dynamic_pointer_cast<MGSplitViewControllerDelegate>(object);
    if (!delegate)
        return false;
    delegate_ = delegate;
    return true;
}

// Geometry ---------------------------------------------------------------------------------

bool MGSplitViewController::isLandscape() const
{
    return ui::isLandscape(currentOrientation());
}

bool MGSplitViewController::shouldShowMaster() const
{
    return shouldShowMasterForInterfaceOrientation(currentOrientation());
}

bool MGSplitViewController::shouldShowMasterForInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return ui::isLandscape(orientation) ? showsMasterInLandscape_ : showsMasterInPortrait_;
}

ui::Size MGSplitViewController::splitViewSizeForOrientation(ui::InterfaceOrientation orientation) const
{
    ui::Screen& screen = ui::Screen::mainScreen();
    ui::Rect bounds = screen.bounds();
    ui::Rect application = screen.applicationFrame();
    float width = bounds.width(), height = bounds.height();
    // The status bar shortens just one side of the application frame, and the larger difference
    // finds it whichever side that is. For a 768 x 1024 screen with a 768 x 1004 application frame
    // this is 20, giving 768 x 1004 in portrait and 1024 x 748 in landscape.
    float statusBar = std::max(width - application.width(), height - application.height());
    if (ui::isLandscape(orientation))
        return { height, width - statusBar };
    return { width, height - statusBar };
}

ui::Size MGSplitViewController::currentSplitViewSize() const
{
    // The window gives the container its whole area (no status bar takes a strip of it here),
    // so once the view has a size the panes share that.
    ui::Size size = const_cast<MGSplitViewController*>(this)->view()->bounds().size;
    if (size.width > 0 && size.height > 0)
        return size;
    // Reached while either side of the view is still zero; the size is then worked out from the
    // screen.
    return splitViewSizeForOrientation(currentOrientation());
}

// Layout -----------------------------------------------------------------------------------

void MGSplitViewController::layoutSubviews()
{
    layoutSubviewsWithAnimation(true);
}

void MGSplitViewController::layoutSubviewsWithAnimation(bool animate)
{
    layoutSubviewsForInterfaceOrientationWithAnimation(currentOrientation(), animate);
}

void MGSplitViewController::containerViewDidResize()
{
    // A layout pass at an unchanged size does nothing, so it cannot repeat the work of an animated
    // layout with an unanimated one. laidOutSize_ starts at -1 x -1, which no real size equals, so
    // the first pass goes through.
    if (view()->bounds().size != laidOutSize_)
        layoutSubviewsWithAnimation(false);
}

void MGSplitViewController::layoutSubviewsForInterfaceOrientationWithAnimation(
    ui::InterfaceOrientation orientation, bool animate)
{
    if (reconfigurePopup_)
        reconfigurePopup_ = false;

    ui::View& container = *view();
    // For the current orientation the container's real size counts. When laying out for another
    // one, as before a rotation, the container may not have turned yet, so the size is derived
    // from the screen.
    ui::Size size
        = orientation == currentOrientation() ? currentSplitViewSize() : splitViewSizeForOrientation(orientation);
    // Records the container's actual bounds, not the size used for the panes, because
    // containerViewDidResize compares against the bounds.
    laidOutSize_ = container.bounds().size;
    const float w = size.width, h = size.height;
    const float P = splitPosition_, D = splitWidth_;
    const bool show = shouldShowMasterForInterfaceOrientation(orientation);

    // With w = 1024, P = 332 and D = 1, a master placed first has x = 0, the divider 332, and the
    // detail keeps all 1024 underneath; hidden, they move to -333 and -1. A master placed last
    // leaves the detail 691 wide, with the divider at 691 and the master at 692; hidden, the
    // detail takes 1024 and the others start at 1024 and 1025, past the edge.
    float masterX, dividerX, detailWidth;
    if (masterBeforeDetail_) {
        masterX = show ? 0 : -(D + P);
        dividerX = P + masterX;
        detailWidth = w;
    } else {
        detailWidth = show ? w - (D + P) : w;
        dividerX = detailWidth;
        masterX = dividerX + D;
    }

    if (animate) {
        // Frame changes from here to commitAnimations are animated, apart from those made through
        // placeWithoutAnimation.
        ui::View::beginAnimations("animationID");
        ui::View::setAnimationDuration(kAnimationDuration);
        ui::View::setAnimationCurve(ui::AnimationCurve::easeInOut);
    }

    auto master = viewControllers_[0] ? viewControllers_[0]->view() : nullptr;
    if (auto& detailController = viewControllers_[1]) {
        auto detail = detailController->view();
        ui::Rect frame(0, 0, detailWidth, h);
        if (detail->superview() != &container) {
            placeWithoutAnimation(*detail, frame);
            if (master && master->superview() == &container)
                container.insertSubviewAbove(detail, master.get());
            else
                container.addSubview(detail);
        } else {
            detail->setFrame(frame);
            // This layout does not detach a master that is no longer showing, so the detail is
            // raised above it instead.
            if (!isShowingMaster_)
                container.bringSubviewToFront(detail.get());
        }
    }

    if (master) {
        ui::Rect frame(masterX, 0, P, h);
        if (master->superview() != &container)
            placeWithoutAnimation(*master, frame);
        else
            master->setFrame(frame);
        if (isShowingMaster_) {
            if (master->superview() != &container) {
                // The pane is attached by hand here, so its appearance calls are sent by hand too,
                // one on each side of addSubview. They are sent only when the view really joins
                // the container.
                viewControllers_[0]->viewWillAppear(false);
                container.addSubview(master);
                viewControllers_[0]->viewDidAppear(false);
            }
            // A detail that spans the full width would cover the master, so the master is raised
            // above it; the divider is handled afterwards and ends up above both.
            container.bringSubviewToFront(master.get());
        }
    }

    if (dividerView_) {
        ui::Rect frame(dividerX, 0, D, h);
        if (dividerView_->superview() != &container)
            placeWithoutAnimation(*dividerView_, frame);
        else
            dividerView_->setFrame(frame);
        if (isShowingMaster_) {
            if (dividerView_->superview() != &container)
                container.addSubview(dividerView_);
            else
                container.bringSubviewToFront(dividerView_.get());
        }
    }

    layoutCorners(w, h, show);

    if (animate)
        ui::View::commitAnimations();

    // With the master first and shown this is 0 + 332 + 1 = 333; slid off the edge it is -333 +
    // 333 = 0. It is set before the delegate call below, so the delegate can already read the new
    // value.
    masterCover_ = masterBeforeDetail_ && isShowingMaster_ ? std::max(0.0f, masterX + P + D) : 0;
    if (auto* d = delegate())
        d->splitViewControllerDidLayoutSubviews(*this);
}

void MGSplitViewController::layoutCorners(float w, float h, bool show)
{
    ui::View& container = *view();
    // Both pieces are made together on the first layout, so testing the first is enough. They are
    // reused from then on.
    if (!cornerViews_[0]) {
        for (int i = 0; i < 2; ++i) {
            auto corner = std::make_shared<MGSplitCornersView>(ui::Rect(0, 0, kCornerSize, kCornerSize));
            corner->setSplitViewController(this);
            corner->setCornerBackgroundColor(ui::Color::black());
            corner->setCornerRadius(dividerStyle_ == MGSplitViewDividerStylePaneSplitter ? 0 : kCornerRadius);
            cornerViews_[i] = corner;
        }
    }
    const float P = splitPosition_, D = splitWidth_;
    for (int i = 0; i < 2; ++i) {
        MGSplitCornersView& corner = *cornerViews_[i];
        const float r = corner.cornerRadius();
        ui::Rect frame;
        if (vertical_) {
            // Set on every layout, because the same two pieces serve both split directions and
            // vertical_ may have changed since the last one.
            corner.setCornersPosition(i == 0 ? MGCornersPositionLeadingVertical : MGCornersPositionTrailingVertical);
            corner.setAutoresizingMask(
                ui::ViewAutoresizingFlexibleBottomMargin | ui::ViewAutoresizingFlexibleTopMargin);
            // The near edge of the divider. The piece reaches one radius past the divider on both
            // sides: with P = 332, D = 1 and r = 5 the frame starts at 327 and is 11 wide and 5
            // high. A radius of 0, as in the pane-splitter style, leaves it no height.
            float s = show ? (masterBeforeDetail_ ? P : w - (D + P)) : -D;
            frame = ui::Rect(s - r, i == 0 ? 0 : h - r, 2 * r + D, r);
        } else {
            corner.setCornersPosition(
                i == 0 ? MGCornersPositionLeadingHorizontal : MGCornersPositionTrailingHorizontal);
            corner.setAutoresizingMask(
                ui::ViewAutoresizingFlexibleRightMargin | ui::ViewAutoresizingFlexibleLeftMargin);
            float s = show ? (masterBeforeDetail_ ? P : h - (D + P)) : -D;
            frame = ui::Rect(i == 0 ? 0 : w - r, s - r, r, 2 * r + D);
        }
        if (corner.superview() != &container)
            placeWithoutAnimation(corner, frame);
        else
            corner.setFrame(frame);
        if (isShowingMaster_) {
            if (corner.superview() != &container) {
                auto& detailController = viewControllers_[1];
                // The detail can serve as the reference for insertion only when it is itself in
                // this container; otherwise the corner is simply added on top.
                if (detailController && detailController->view()->superview() == &container)
                    container.insertSubviewAbove(cornerViews_[i], detailController->view().get());
                else
                    container.addSubview(cornerViews_[i]);
            } else {
                container.bringSubviewToFront(&corner);
            }
        }
    }
}

void MGSplitViewController::layoutIfShowing()
{
    // While the master is not showing, a changed value is only stored and takes effect at the next
    // layout that runs.
    if (isShowingMaster_)
        layoutSubviewsWithAnimation(false);
}

// Showing, hiding, flipping ----------------------------------------------------------------

void MGSplitViewController::toggleMasterView()
{
    if (!isShowingMaster_) {
        reconfigurePopup_ = true;
        reconfigurePopup_ = false;
        layoutSubviews();
    }
    // Only the flag for the current orientation flips; the other orientation keeps its own choice.
    // The setter runs the layout that slides the master.
    if (isLandscape())
        setShowsMasterInLandscape(!showsMasterInLandscape_);
    else
        setShowsMasterInPortrait(!showsMasterInPortrait_);
}

void MGSplitViewController::setShowsMasterInPortrait(bool shows)
{
    if (shows == showsMasterInPortrait_)
        return;
    showsMasterInPortrait_ = shows;
    // The flag for the orientation not in use is just remembered; it is read when a layout for
    // that orientation runs.
    if (!isLandscape()) {
        reconfigurePopup_ = true;
        layoutSubviews();
    }
}

void MGSplitViewController::setShowsMasterInLandscape(bool shows)
{
    if (shows == showsMasterInLandscape_)
        return;
    showsMasterInLandscape_ = shows;
    if (isLandscape()) {
        reconfigurePopup_ = true;
        layoutSubviews();
    }
}

void MGSplitViewController::flipAnimated(const char* name, bool& flag, bool vertical)
{
    // The flag parameter is only read, to find the opposite value. The write goes through the
    // setter, so its delegate call, redraw and layout still happen.
    auto setFlag = [&, vertical](bool value) {
        if (vertical)
            setVertical(value);
        else
            setMasterBeforeDetail(value);
    };
    // With no master showing there is no exchange of panes to animate, so the value changes at
    // once.
    if (!isShowingMaster_) {
        setFlag(!flag);
        return;
    }
    // The corners and divider are hidden for the length of the flip and come back in the stop
    // handler.
    for (auto& corner : cornerViews_)
        if (corner)
            corner->setHidden(true);
    dividerView_->setHidden(true);
    ui::View::beginAnimations(name);
    ui::View::setAnimationDidStopHandler([this](const std::string&, bool) {
        for (auto& corner : cornerViews_)
            if (corner)
                corner->setHidden(false);
        dividerView_->setHidden(false);
    });
    // Must stay between begin and commit: the setter lays out without opening a block of its own,
    // so its frame changes are animated by this one.
    setFlag(!flag);
    ui::View::commitAnimations();
}

void MGSplitViewController::toggleSplitOrientation()
{
    flipAnimated("ChangeSplitOrientation", vertical_, true);
}

void MGSplitViewController::toggleMasterBeforeDetail()
{
    flipAnimated("ChangeSubviewsOrder", masterBeforeDetail_, false);
}

void MGSplitViewController::setVertical(bool vertical)
{
    if (vertical == vertical_)
        return;
    // Told before vertical_ changes, so isVertical() still gives the old direction during the
    // call.
    if (auto* d = delegate())
        d->splitViewControllerWillChangeSplitOrientationToVertical(*this, vertical);
    vertical_ = vertical;
    // The divider's shading, edge lines and grip depend on the direction, and a frame of unchanged
    // size would not trigger a redraw.
    if (dividerView_)
        dividerView_->setNeedsDisplay();
    layoutSubviewsWithAnimation(false);
}

void MGSplitViewController::setMasterBeforeDetail(bool before)
{
    if (before == masterBeforeDetail_)
        return;
    masterBeforeDetail_ = before;
    layoutIfShowing();
}

// The split ---------------------------------------------------------------------------------

void MGSplitViewController::setSplitPosition(float position)
{
    ui::Size size = currentSplitViewSize();
    // The position is limited along the axis the split moves on: width for a vertical divider,
    // height for a horizontal one.
    const float extent = vertical_ ? size.width : size.height;
    if (auto* d = delegate()) {
        // An answer from the delegate replaces the minimum pane size altogether. With an extent of
        // 1024 and a width of 1 it is clamped to 0 through 1023, and it is applied even when it
        // equals the current position.
        if (auto answer = d->splitViewControllerConstrainSplitPositionSplitViewSize(*this, position, size)) {
            // Whatever the delegate answers, both panes keep a non-negative size.
            position = std::clamp(*answer, 0.0f, std::max(0.0f, extent - splitWidth_));
        } else if (position == splitPosition_ || position < kMinimumPaneSize
            || position > extent - (splitWidth_ + kMinimumPaneSize)) {
            // Without an answer the minimum applies to both panes: for extent 1024 and width 1,
            // positions 200 through 823 pass. Anything else is dropped rather than clamped, so the
            // split stays where it was.
            return;
        }
    } else if (position == splitPosition_ || position < kMinimumPaneSize
        || position > extent - (splitWidth_ + kMinimumPaneSize)) {
        return;
    }
    splitPosition_ = position;
    // Sent after the position is stored but before the layout: splitPosition() already gives the
    // new value while the views still have their old frames.
    if (auto* d = delegate())
        d->splitViewControllerWillMoveSplitToPosition(*this, position);
    layoutIfShowing();
}

void MGSplitViewController::setSplitPositionAnimated(float position, bool animate)
{
    // If the master is not showing, setSplitPosition runs no layout, so there would be nothing to
    // animate.
    bool animated = animate && isShowingMaster_;
    if (animated) {
        ui::View::beginAnimations("SplitPosition");
        ui::View::setAnimationDuration(kAnimationDuration);
        ui::View::setAnimationCurve(ui::AnimationCurve::easeInOut);
    }
    setSplitPosition(position);
    if (animated)
        ui::View::commitAnimations();
}

void MGSplitViewController::setSplitWidth(float width)
{
    // A width of 0 is accepted; negative or unchanged widths are ignored.
    if (width < 0 || width == splitWidth_)
        return;
    splitWidth_ = width;
    layoutIfShowing();
}

void MGSplitViewController::setDividerStyle(int style)
{
    if (style != MGSplitViewDividerStyleThin && style != MGSplitViewDividerStylePaneSplitter)
        return;
    dividerStyle_ = style;
    bool splitter = style == MGSplitViewDividerStylePaneSplitter;
    // Replaces any width given through setSplitWidth, even when the style itself is unchanged,
    // since there is no early return for an equal style.
    splitWidth_ = splitter ? kPaneSplitterWidth : kThinDividerWidth;
    setAllowsDraggingDivider(splitter);
    // The radius must be set before the layout below, which derives the corner frames from it.
    for (auto& corner : cornerViews_)
        if (corner)
            corner->setCornerRadius(splitter ? 0 : kCornerRadius);
    if (dividerView_)
        dividerView_->setNeedsDisplay();
    layoutSubviewsWithAnimation(false);
}

void MGSplitViewController::setDividerStyleAnimated(int style, bool animate)
{
    bool animated = animate && isShowingMaster_;
    if (animated) {
        ui::View::beginAnimations("DividerStyle");
        ui::View::setAnimationDuration(kAnimationDuration);
    }
    // The layout inside setDividerStyle is unanimated on its own and takes its timing from the
    // block opened above.
    setDividerStyle(style);
    if (animated)
        ui::View::commitAnimations();
}

void MGSplitViewController::setDividerView(std::shared_ptr<MGSplitDividerView> divider)
{
    if (divider == dividerView_)
        return;
    if (dividerView_) {
        // Cut off first, so that a divider still held elsewhere no longer draws for this
        // controller or moves its split.
        dividerView_->setSplitViewController(nullptr);
        dividerView_->removeFromSuperview();
    }
    dividerView_ = std::move(divider);
    if (dividerView_) {
        // The new divider keeps its own dragging setting; only setAllowsDraggingDivider or a style
        // change alters it.
        dividerView_->setSplitViewController(this);
        dividerView_->setBackgroundColor(ui::Color::black());
    }
    layoutIfShowing();
}

bool MGSplitViewController::allowsDraggingDivider() const
{
    // The setting lives in the divider, not here, so without a divider the answer is false.
    return dividerView_ && dividerView_->allowsDragging();
}

void MGSplitViewController::setAllowsDraggingDivider(bool allows)
{
    if (dividerView_)
        dividerView_->setAllowsDragging(allows);
}

// Panes -------------------------------------------------------------------------------------

void MGSplitViewController::setPaneAt(std::size_t index, std::shared_ptr<ui::ViewController> controller)
{
    if (controller == viewControllers_[index])
        return;
    // isViewLoaded is tested first so that asking for the view does not create one just to remove
    // it. A view that has since moved to another parent is left there.
    if (auto& old = viewControllers_[index]; old && old->isViewLoaded() && old->view()->superview() == view().get())
        old->view()->removeFromSuperview();
    viewControllers_[index] = std::move(controller);
    // Attaches the new pane's view, since the layout adds whichever pane is not yet in the
    // container.
    layoutSubviewsWithAnimation(false);
}

void MGSplitViewController::setMasterViewController(std::shared_ptr<ui::ViewController> master)
{
    setPaneAt(0, std::move(master));
}

void MGSplitViewController::setDetailViewController(std::shared_ptr<ui::ViewController> detail)
{
    setPaneAt(1, std::move(detail));
}

void MGSplitViewController::setViewControllers(const std::vector<std::shared_ptr<ui::ViewController>>& controllers)
{
    if (controllers.size() < 2) {
        foundation::NSLog(
            "Error: %s requires 2 view-controllers. (%s)", "MGSplitViewController", "setViewControllers:");
        return;
    }
    // Each setter that changes a pane lays out by itself, so for a moment the new master stands
    // beside the old detail. Entries after the second are ignored.
    setMasterViewController(controllers[0]);
    setDetailViewController(controllers[1]);
}

// Rotation and appearance -------------------------------------------------------------------

bool MGSplitViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation)
{
    // The master is asked, but its answer is not used: the detail decides, and without a detail
    // every orientation is accepted.
    if (viewControllers_[0])
        viewControllers_[0]->shouldAutorotateToInterfaceOrientation(orientation);
    if (viewControllers_[1])
        return viewControllers_[1]->shouldAutorotateToInterfaceOrientation(orientation);
    return true;
}

void MGSplitViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration)
{
    // Passed on by hand, as forwardsRotationToChildren() returns false for this container.
    for (auto& pane : viewControllers_)
        if (pane)
            pane->willRotateToInterfaceOrientation(orientation, duration);
}

void MGSplitViewController::willAnimateRotationToInterfaceOrientation(
    ui::InterfaceOrientation orientation, double duration)
{
    for (auto& pane : viewControllers_)
        if (pane)
            pane->willAnimateRotationToInterfaceOrientation(orientation, duration);
    reconfigurePopup_ = true;
    // Runs after the panes have been told, and for the target orientation, which may not be the
    // current one yet.
    layoutSubviewsForInterfaceOrientationWithAnimation(orientation, true);
}

void MGSplitViewController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from)
{
    for (auto& pane : viewControllers_)
        if (pane)
            pane->didRotateFromInterfaceOrientation(from);
}

void MGSplitViewController::viewWillAppear(bool animated)
{
    // The master takes part in appearance calls only while it is showing; the detail gets them
    // whenever it exists. The three methods that follow keep the same rule, so the calls pair up
    // as long as the showing state does not change in between.
    if (isShowingMaster_ && viewControllers_[0])
        viewControllers_[0]->viewWillAppear(animated);
    if (viewControllers_[1])
        viewControllers_[1]->viewWillAppear(animated);
    reconfigurePopup_ = true;
}

void MGSplitViewController::viewDidAppear(bool animated)
{
    if (isShowingMaster_ && viewControllers_[0])
        viewControllers_[0]->viewDidAppear(animated);
    if (viewControllers_[1])
        viewControllers_[1]->viewDidAppear(animated);
}

void MGSplitViewController::viewWillDisappear(bool animated)
{
    if (isShowingMaster_ && viewControllers_[0])
        viewControllers_[0]->viewWillDisappear(animated);
    if (viewControllers_[1])
        viewControllers_[1]->viewWillDisappear(animated);
}

void MGSplitViewController::viewDidDisappear(bool animated)
{
    if (isShowingMaster_ && viewControllers_[0])
        viewControllers_[0]->viewDidDisappear(animated);
    if (viewControllers_[1])
        viewControllers_[1]->viewDidDisappear(animated);
}
