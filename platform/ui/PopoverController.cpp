/*
 * Shows a view controller's view in a bordered box on an overlay that covers the window.
 * Presenting builds the overlay and box, lets place pick a side of the target, and then adds them
 * to the window; dismissing takes them away, after a fade if animated. Touches that land outside
 * the box reach outsideTap, which consults the delegate before dismissing. visible_ guards these
 * paths, and overlay_ is set only between presenting and dismissing.
 */
#include "platform/ui/PopoverController.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kFadeDuration = 0.2;
// The box keeps this far from the window's edges.
constexpr float kEdgeMargin = 10;
const Color kFrameColor = Color::rgb(0x1d2b45);
} // namespace

// Catches touches outside the popover; lets passthrough views have theirs.
class PopoverOverlay : public View {
public:
    PopoverOverlay(Rect frame, PopoverController* owner)
        : View(frame)
        , owner_(owner)
    {
    }
    View* hitTest(Point p, const Event* e) override
    {
        View* hit = View::hitTest(p, e);
        // Anything but the overlay itself is the box or something inside it, which takes the touch
        // as usual.
        if (hit != this)
            return hit;
        // The list holds plain pointers that are dereferenced here, so the views must stay alive
        // while they are listed. A match returns null, which leaves the touch to whatever lies
        // beneath the overlay.
        for (View* v : owner_->passthrough_)
            if (v && v->window() == window()) {
                // Goes from the overlay's space to the window's, then into the passthrough view's
                // own.
                Point q = v->convertPointFromView(convertPointToView(p, nullptr), nullptr);
                if (v->pointInside(q, e))
                    return nullptr;
            }
        return this;
    }
    void touchesEnded(const Touches& t, const Event&) override
    {
        owner_->outsideTap(t.front()->locationInView(nullptr));
    }
    // Empty on purpose: Responder's versions would pass these touches on to the next responder.
    void touchesBegan(const Touches&, const Event&) override { }
    void touchesMoved(const Touches&, const Event&) override { }

    // Owns the controller while the overlay lives. The controller points back only weakly, so the
    // two form no ownership cycle.
    std::shared_ptr<PopoverController> keep;

private:
    PopoverController* owner_;
};

PopoverController::PopoverController(std::shared_ptr<ViewController> content)
    : content_(std::move(content))
{
}

PopoverController::~PopoverController()
{
    // If the controller dies because the overlay is being destroyed, lock() already returns null
    // and nothing is removed.
    if (auto overlay = overlay_.lock())
        overlay->removeFromSuperview();
}

void PopoverController::setContentViewController(std::shared_ptr<ViewController> content, bool)
{
    if (visible_ && content_) {
        content_->view()->removeFromSuperview();
    }
    content_ = std::move(content);
    if (visible_ && content_ && box_) {
        box_->addSubview(content_->view());
        content_->view()->setFrame(box_->bounds().insetBy(kBorder, kBorder));
    }
}

Size PopoverController::popoverContentSize() const
{
    // Both sides must be positive; otherwise the content's own size is used, or 320x480 when there
    // is no content.
    if (size_.width > 0 && size_.height > 0)
        return size_;
    return content_ ? content_->contentSizeForViewInPopover() : Size { 320, 480 };
}

void PopoverController::setPopoverContentSize(Size s, bool)
{
    size_ = s;
    if (visible_ && box_) {
        Rect f = box_->frame();
        // Keeps the box's origin and adds the border on both sides: 300x200 content gives a
        // 316x216 box. The side is not chosen again.
        box_->setFrame({ f.x(), f.y(), s.width + 2 * kBorder, s.height + 2 * kBorder });
        content_->view()->setFrame(box_->bounds().insetBy(kBorder, kBorder));
    }
}

Rect PopoverController::popoverFrame() const
{
    return box_ && visible_ ? box_->frame() : Rect();
}

// Needs box_ and overlay_ to be set already. An upward arrow means the box lies below its target,
// and so on for the other sides.
void PopoverController::place(Rect target, unsigned arrows)
{
    auto overlay = overlay_.lock();
    if (!overlay)
        return;
    Rect w = overlay->bounds();
    Size s = popoverContentSize();
    float bw = s.width + 2 * kBorder, bh = s.height + 2 * kBorder;
    struct Option {
        PopoverArrowDirection arrow;
        Rect frame;
        float room;
    };
    // Order is priority: the first allowed side with enough room wins. In a 1024x768 window with
    // 320x480 content (box 336x496) and a 40x30 target at (100, 700), below has room 25, above has
    // 687. The box goes above at (-48, 191), then slides to x = 10.
    std::vector<Option> options = {
        { PopoverArrowDirectionUp, { target.midX() - bw / 2, target.maxY() + kArrowSize, bw, bh },
            w.maxY() - target.maxY() - kArrowSize },
        { PopoverArrowDirectionDown, { target.midX() - bw / 2, target.minY() - kArrowSize - bh, bw, bh },
            target.minY() - kArrowSize },
        { PopoverArrowDirectionLeft, { target.maxX() + kArrowSize, target.midY() - bh / 2, bw, bh },
            w.maxX() - target.maxX() - kArrowSize },
        { PopoverArrowDirectionRight, { target.minX() - kArrowSize - bw, target.midY() - bh / 2, bw, bh },
            target.minX() - kArrowSize },
    };
    const Option* chosen = nullptr;
    for (auto& o : options) {
        if (!(arrows & o.arrow))
            continue;
        bool vertical = o.arrow == PopoverArrowDirectionUp || o.arrow == PopoverArrowDirectionDown;
        if (o.room >= (vertical ? bh : bw)) {
            chosen = &o;
            break;
        }
        // Remembers the roomiest allowed side in case none fits; on a tie the earlier one stays.
        if (!chosen || o.room > chosen->room)
            chosen = &o;
    }
    // Reached when `arrows` contains none of the four direction bits.
    if (!chosen)
        chosen = &options[0];
    Rect f = chosen->frame;
    // Slid along the edge to stay inside the window.
    f.origin.x = std::clamp(f.x(), kEdgeMargin, std::max(kEdgeMargin, w.width() - kEdgeMargin - bw));
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // forbids. A box too big for the window starts at the margin and overruns the far edge.
    f.origin.y = std::clamp(f.y(), kEdgeMargin, std::max(kEdgeMargin, w.height() - kEdgeMargin - bh));
    arrow_ = chosen->arrow;
    box_->setFrame(f);
}

bool PopoverController::presentPopoverFromRect(Rect rect, View* view, unsigned arrowDirections, bool animated)
{
    if (currentIdiom() != UserInterfaceIdiom::Pad) {
        foundation::NSLog("PopoverController: popovers are only shown on the tablet");
        return false;
    }
    Window* window = view && view->window() ? view->window() : Window::keyWindow();
    if (!window || !content_)
        return false;
    // Converted before any earlier presentation is dismissed, since `view` may sit inside that
    // popover and lose its window with it.
    Rect target = view ? view->convertRectToView(rect, nullptr) : rect;
    // Must not be animated: a delayed finish would pull the content's view out of the new box.
    if (visible_)
        dismissPopoverAnimated(false);
    auto overlay = std::make_shared<PopoverOverlay>(window->bounds(), this);
    // shared_from_this requires the controller to be owned by a shared_ptr already.
    overlay->keep = shared_from_this();
    overlay->setBackgroundColor(Color::clear());
    overlay_ = overlay;
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(kFrameColor);
    box_->layer().setCornerRadius(kBorder);
    box_->layer().setBorderWidth(1);
    box_->layer().setBorderColor(Color::gray(0, 0.6f));
    overlay->addSubview(box_);
    place(target, arrowDirections == 0 ? PopoverArrowDirectionAny : arrowDirections);
    auto v = content_->view();
    v->setFrame(box_->bounds().insetBy(kBorder, kBorder));
    v->setClipsToBounds(true);
    content_->viewWillAppear(animated);
    box_->addSubview(v);
    window->addSubview(overlay);
    visible_ = true;
    // The fade's completion uses this copy, so replacing content_ meanwhile does not change who
    // gets viewDidAppear.
    auto content = content_;
    if (animated) {
        box_->setAlpha(0);
        View::animateWithDuration(
            kFadeDuration, [b = box_] { b->setAlpha(1); },
            [content, animated](bool) { content->viewDidAppear(animated); });
    } else {
        content->viewDidAppear(animated);
    }
    return true;
}

bool PopoverController::presentPopoverFromBarButtonItem(BarButtonItem& item, unsigned arrowDirections, bool animated)
{
    View* v = item.view();
    if (!v) {
        foundation::NSLog("PopoverController: the bar item is not on screen");
        return false;
    }
    return presentPopoverFromRect(v->bounds(), v, arrowDirections, animated);
}

void PopoverController::dismissPopoverAnimated(bool animated)
{
    if (!visible_)
        return;
    // Cleared before any callback, so a nested dismiss returns at once.
    visible_ = false;
    // Removing the overlay may drop the last other reference to the controller; this copy, also
    // captured by finish, keeps it alive until the end.
    auto keep = shared_from_this();
    auto overlay = overlay_.lock();
    auto content = content_;
    overlay_.reset();
    if (content)
        content->viewWillDisappear(animated);
    auto finish = [overlay, content, animated, keep] {
        if (content)
            content->view()->removeFromSuperview();
        if (overlay)
            overlay->removeFromSuperview();
        if (content)
            content->viewDidDisappear(animated);
    };
    if (animated)
        View::animateWithDuration(
            kFadeDuration, [b = box_] { b->setAlpha(0); }, [finish](bool) { finish(); });
    else
        finish();
}

void PopoverController::outsideTap(Point)
{
    if (!visible_)
        return;
    // The delegate may let go of the controller during these calls, so it is held until they
    // return.
    auto keep = shared_from_this();
    if (delegate_ && !delegate_->popoverControllerShouldDismissPopover(*this))
        return;
    dismissPopoverAnimated(true);
    // Sent as soon as the dismissal starts: visible_ is already false, but the box may still be
    // fading.
    if (delegate_)
        delegate_->popoverControllerDidDismissPopover(*this);
}

} // namespace ui
