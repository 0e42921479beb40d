/*
 * Runs a popover from presentation to dismissal: it measures the presenting view, settles the
 * content size, builds a fresh SGPopoverView and fades it in, and later fades it out and drops it.
 * `view_`, `dismissing_` and `popoverVisible_` carry the state between calls. The fade callbacks
 * compare their own view with `view_`, so one that ends late leaves a newer view's state alone.
 * The content gets its appearance calls around the fades. Presenting and dismissing use
 * shared_from_this, so the controller must be owned by a shared pointer, as `create` arranges.
 */
#include "shell/SGPopoverController.h"

#include "platform/ui/ScrollView.h"
#include "shell/SGPopoverContentViewController.h"

#include <algorithm>

namespace {
// What the platform's screens answer when they name no popover size.
constexpr ui::Size kUnsetContentSize { 320, 1100 };

bool isZero(ui::Size s)
{
    return s.width == 0 && s.height == 0;
}
} // namespace

// The content's link back is set here because no shared pointer to the controller exists yet
// inside its constructor.
std::shared_ptr<SGPopoverController> SGPopoverController::create(std::shared_ptr<ui::ViewController> content)
{
    auto controller = std::make_shared<SGPopoverController>(std::move(content));
    if (auto* linked = dynamic_cast<SGPopoverContentViewController*>(controller->content_.get()))
        linked->setSgParentPopoverController(controller);
    return controller;
}

SGPopoverController::SGPopoverController(std::shared_ptr<ui::ViewController> content)
    : content_(std::move(content))
{
    if (content_)
        popoverContentSize_ = content_->contentSizeForViewInPopover();
}

// Takes a popover still on display down at once. dismissPopoverAnimated cannot serve here, since
// shared_from_this no longer works during destruction; the content still gets both disappearance
// calls, but the delegate hears nothing.
SGPopoverController::~SGPopoverController()
{
    if (view_) {
        removeTapGesture();
        if (content_)
            content_->viewWillDisappear(false);
        view_->removeFromSuperview();
        if (content_)
            content_->viewDidDisappear(false);
    }
    if (auto* linked = dynamic_cast<SGPopoverContentViewController*>(content_.get()))
        linked->setSgParentPopoverController({});
}

// Compares identity only: a subview of a passthrough view does not count as one.
bool SGPopoverController::isPassthrough(const ui::View* view) const
{
    return std::any_of(passthroughViews_.begin(), passthroughViews_.end(), [view](auto& v) { return v.get() == view; });
}

// For a scroll view the display frame is the part now scrolled into sight and the clip frame is
// the content less its insets. With offset (0, 200), bounds 320 x 480, content 320 x 1000 and
// insets of 20 at the top and 30 at the bottom, they are {0, 200, 320, 480} and {0, 20, 320, 950}.
// The empty overlay frame makes the tap recogniser go on the presenting view.
void SGPopoverController::setDefaultFramePropertiesForView(ui::View* view)
{
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(view)) {
        ui::EdgeInsets inset = scroll->contentInset();
        ui::Size content = scroll->contentSize();
        displayFrame_ = { scroll->contentOffset(), scroll->bounds().size };
        clipFrame_ = { inset.left, inset.top, content.width - inset.left - inset.right,
            content.height - inset.top - inset.bottom };
        overlayFrame_ = {};
        return;
    }
    displayFrame_ = view->bounds();
    clipFrame_ = displayFrame_;
    overlayFrame_ = isPassthrough(view) ? ui::Rect {} : view->bounds();
}

// Takes the first usable size of three: the one the content names, its view's bounds, then a
// fallback less the side margins and insets. On the phone 320 x 1100 counts as no answer and moves
// on to the bounds; on other devices it is taken as a real size.
ui::Size SGPopoverController::contentSizeForPresentation()
{
    ui::Size size;
    if (content_) {
        size = content_->contentSizeForViewInPopover();
        if (ui::currentIdiom() == ui::UserInterfaceIdiom::Phone && size == kUnsetContentSize)
            size = {};
        if (isZero(size))
            size = content_->view()->bounds().size;
    }
    if (isZero(size)) {
        SGPopoverViewProperties defaults;
        const SGPopoverViewProperties& p = properties_ ? *properties_ : defaults;
        size = { kFallbackWidth - p.margins.left - p.margins.right - p.contentInsets.left - p.contentInsets.right,
            ui::currentIdiom() == ui::UserInterfaceIdiom::Phone ? kPhoneFallbackHeight : kTabletFallbackHeight };
    }
    return size;
}

void SGPopoverController::presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
    ui::Rect rect, ui::View* presenting, unsigned arrowDirections, bool animated)
{
    if (!presenting)
        return;
    // Whatever happens below, this controller outlives the call.
    auto self = shared_from_this();
    // A popover on display goes without a fade, so its content has disappeared before it is asked
    // to appear again. One already fading out is left to finish.
    if (view_ && !dismissing_)
        dismissPopoverAnimated(false);
    // Cleared here because the old fade's callback resets the flag only while `view_` is still its
    // own view.
    dismissing_ = false;

    setDefaultFramePropertiesForView(presenting);
    // Measured again for each presentation, replacing the size taken in the constructor.
    popoverContentSize_ = contentSizeForPresentation();
    auto* linked = dynamic_cast<SGPopoverContentViewController*>(content_.get());
    modal_ = linked ? linked->modalInPopover() : false;

    auto popover = std::make_shared<SGPopoverView>();
    popover->setAnchor(rect);
    popover->setClipFrame(clipFrame_);
    popover->setContentSize(popoverContentSize_);
    popover->setContentView(content_ ? content_->view() : nullptr);
    popover->setDisplayFrame(displayFrame_);
    popover->setOverlayFrame(overlayFrame_);
    popover->setPassthroughViews(passthroughViews_);
    popover->setPermittedArrowDirections(arrowDirections);
    popover->setProperties(properties_);
    popover->layoutIfNeeded();

    if (!modal_) {
        // A presenting view listed as passthrough gets no recogniser, so taps on it do not dismiss
        // the popover.
        ui::View* target = overlayFrame_.isEmpty() ? presenting : popover.get();
        if (!isPassthrough(target)) {
            // The controller owns the recogniser, which owns this handler; a strong pointer in it
            // would form a cycle and keep the controller alive.
            std::weak_ptr<SGPopoverController> weak = self;
            tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
                if (auto controller = weak.lock())
                    if (controller->view_)
                        controller->dismissOnTap(tap.locationInView(controller->view_.get()));
            });
            // Lets the touch still reach the view under it when the tap is recognised.
            tapGesture_->setCancelsTouchesInView(false);
            target->addGestureRecognizer(tapGesture_);
        }
    }

    popover->setUserInteractionEnabled(false);
    presenting->addSubview(popover);
    // Set before viewWillAppear, so content that dismisses without animation from there finds a
    // view to remove; the shown callback then sees that `view_` differs and does nothing.
    view_ = popover;
    if (content_)
        content_->viewWillAppear(animated);

    popover->setAlpha(0);
    std::weak_ptr<SGPopoverController> weak = self;
    // Holds the controller weakly, unlike the fade-out: if the owner lets go during the fade-in,
    // the destructor removes the view and this callback returns early.
    auto shown = [weak, popover, animated](bool) {
        auto controller = weak.lock();
        if (!controller || controller->view_ != popover)
            return;
        controller->popoverVisible_ = true;
        if (controller->content_)
            controller->content_->viewDidAppear(animated);
        popover->setUserInteractionEnabled(true);
    };
    if (animated) {
        ui::View::animateWithDuration(
            kFadeDuration, [&] { popover->setAlpha(1); }, shown);
    } else {
        popover->setAlpha(1);
        shown(true);
    }
}

// Asks the recogniser for its holder, which may be the presenting view; that view outlives the
// popover and would otherwise keep the recogniser.
void SGPopoverController::removeTapGesture()
{
    if (!tapGesture_)
        return;
    if (ui::View* holder = tapGesture_->view())
        holder->removeGestureRecognizer(tapGesture_.get());
    tapGesture_.reset();
}

void SGPopoverController::dismissPopoverAnimated(bool animated)
{
    // A second call during the fade returns here, so the content is not told twice that it will
    // disappear.
    if (!view_ || dismissing_)
        return;
    dismissing_ = true;
    removeTapGesture();
    if (content_)
        content_->viewWillDisappear(animated);
    auto popover = view_;
    popover->setUserInteractionEnabled(false);
    // Turns false as the fade-out starts, whereas it turns true only when the fade-in has ended.
    popoverVisible_ = false;

    // The fade holds the controller, so the content outlives its own disappearance.
    auto self = shared_from_this();
    auto gone = [self, popover, animated](bool) {
        popover->removeFromSuperview();
        // A newer presentation may already have replaced this view.
        if (self->view_ == popover) {
            self->view_.reset();
            self->dismissing_ = false;
        }
        if (self->content_)
            self->content_->viewDidDisappear(animated);
    };
    if (animated) {
        ui::View::animateWithDuration(
            kFadeDuration, [&] { popover->setAlpha(0); }, gone);
    } else {
        popover->setAlpha(0);
        gone(true);
    }
}

// `location` is in the coordinates of `view_`. Taps inside the bubble are ignored; for others the
// delegate may refuse, and with no delegate the popover closes. Only this path tells the delegate
// of a dismissal: direct calls to dismissPopoverAnimated do not.
void SGPopoverController::dismissOnTap(ui::Point location)
{
    if (!view_ || dismissing_)
        return;
    if (ui::View* bubble = view_->popoverView(); bubble && bubble->frame().contains(location))
        return;
    // The delegate may drop its reference in its callback; finish with one of our own.
    auto self = shared_from_this();
    auto delegate = delegate_.lock();
    if (delegate && !delegate->popoverControllerShouldDismissPopover(*this))
        return;
    dismissPopoverAnimated(true);
    // Sent once the fade-out has been started, so the view may still be on the screen.
    if (delegate)
        delegate->popoverControllerDidDismissPopover2(*this);
}
