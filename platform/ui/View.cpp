/*
 * Holds the view tree and turns changes to a view's geometry and look into layer updates, layout
 * passes and animation tracks. Setters for geometry, alpha and background colour store the model
 * value first and then call propertyChanged, which writes it to the layer at once or records a
 * track while the shared Animator has a group open. Additions and reorderings of subviews go
 * through attach and removals through removeFromSuperview, so that the subview list, the layer
 * order and the superview and window pointers change together. Display is deferred to one posted
 * pass shared by all views. Hit testing and coordinate conversion both build on the mapping from a
 * view's bounds to its superview's.
 */
#include "platform/ui/View.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Below this alpha a view takes no touches.
constexpr float kMinimumHitAlpha = 0.01f;
// The duration of an animation block whose duration is not set.
constexpr double kDefaultAnimationDuration = 0.2;

// True from the moment a display pass is posted until it starts. It is shared by all views, so a
// burst of changes posts a single pass.
bool displayScheduled = false;

// A transform split into parts that can be interpolated one by one. There is no field for skew, so
// a skewed transform does not survive decompose followed by compose.
struct Decomposed {
    float sx, sy, angle, tx, ty;
};

// Takes the x scale and the angle from the image of the x axis (a, b), and the y scale from the
// determinant. For a=0, b=2, c=-3, d=0 the x scale is 2, the angle is a quarter turn and the y
// scale is 6 / 2 = 3. A mirrored transform has a negative determinant and so gets a negative y
// scale.
Decomposed decompose(const AffineTransform& t)
{
    float sx = std::hypot(t.a, t.b);
    float angle = std::atan2(t.b, t.a);
    // With an x scale of zero there is nothing to divide by, so the length of (c, d) stands in and
    // the sign is lost.
    float sy = sx != 0 ? (t.a * t.d - t.b * t.c) / sx : std::hypot(t.c, t.d);
    return { sx, sy, angle, t.tx, t.ty };
}

// The order has to stay scale, rotation, translation, because decompose reads the parts on that
// assumption. Translating earlier would make the offset itself scale and turn.
AffineTransform compose(const Decomposed& d)
{
    return AffineTransform::scale(d.sx, d.sy)
        .concat(AffineTransform::rotation(d.angle))
        .concat(AffineTransform::translation(d.tx, d.ty));
}

float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

Color mix(const Color& a, const Color& b, float t)
{
    return { mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t), mix(a.alpha, b.alpha, t) };
}

// Interpolates the parts rather than the matrix entries. Between no rotation and a half turn,
// mixing the entries would shrink the view to nothing at the midpoint, whereas mixing angles keeps
// its size.
AffineTransform mix(const AffineTransform& a, const AffineTransform& b, float t)
{
    Decomposed x = decompose(a), y = decompose(b);
    // Angles from atan2 lie within half a turn of zero, so one correction is enough. From 170 to
    // -170 degrees the difference is -340, which becomes 20, and the midpoint is 180 degrees
    // instead of 0.
    float da = y.angle - x.angle;
    // The short way round.
    if (da > float(M_PI))
        da -= 2 * float(M_PI);
    else if (da < -float(M_PI))
        da += 2 * float(M_PI);
    return compose(
        { mix(x.sx, y.sx, t), mix(x.sy, y.sy, t), x.angle + da * t, mix(x.tx, y.tx, t), mix(x.ty, y.ty, t) });
}

AffineTransform affineOfLayer(const gfx::Layer& l)
{
    return l.transform().affine();
}

// The transform from a view's bounds space to its superview's bounds space.
AffineTransform toSuperview(const View& v)
{
    Rect b = v.bounds();
    // The centre of the bounds goes to the origin first, so that the transform scales and turns
    // around the centre. With bounds (0, 0, 100, 50), centre (200, 100) and no transform, the
    // point (0, 0) lands on (150, 75). A shifted bounds origin moves the subviews the opposite
    // way, which is how content scrolls.
    return AffineTransform::translation(-b.x() - b.width() / 2, -b.y() - b.height() / 2)
        .concat(v.transform())
        .concat(AffineTransform::translation(v.center().x, v.center().y));
}

// Stops at the view that has no superview, whose own centre and transform are left out. The result
// is therefore in the topmost view's bounds space.
AffineTransform toRoot(const View& v)
{
    AffineTransform t;
    for (const View* p = &v; p->superview(); p = p->superview())
        t = t.concat(toSuperview(*p));
    return t;
}

} // namespace

// Sets the fields and pushes them straight to the layer without propertyChanged, so a view created
// inside an animation block does not animate from empty values. A frame of (10, 20, 100, 50) gives
// bounds (0, 0, 100, 50) and centre (60, 45).
View::View(Rect frame)
    : layer_(gfx::Layer::create())
{
    bounds_ = { 0, 0, frame.width(), frame.height() };
    center_ = { frame.midX(), frame.midY() };
    for (Property p :
        { Property::position, Property::bounds, Property::transform, Property::alpha, Property::backgroundColor })
        pushToLayer(p);
}

View::~View()
{
    if (isFirstResponder())
        resignFirstResponder();
    // A transition under way takes its old picture away with it.
    Animator::shared().cancel(this, kContentTransitionKey);
    Animator::shared().cancel(this, kLayerTransitionKey);
    // Tracks hold a plain pointer to the view and a reference to its layer, so both must be
    // dropped from the Animator before either goes away.
    Animator::shared().forget(this);
    Animator::shared().forget(layer_.get());
    // Recognizers and subviews are shared pointers and may outlive this view, so their plain
    // pointers back to it are cleared here and below.
    for (auto& r : recognizers_)
        r->setView(nullptr);
    for (auto& child : subviews_) {
        child->superview_ = nullptr;
        child->moveToWindow(nullptr);
    }
    // The layer is shared too, and its drawer captures this view. Clearing it keeps a surviving
    // layer from drawing through a destroyed view.
    layer_->setDrawer({});
    layer_->removeFromSuperlayer();
}

void View::scheduleDisplay()
{
    if (displayScheduled)
        return;
    displayScheduled = true;
    foundation::RunLoop::main().post([] {
        // Cleared before the pass runs, so a change made during the pass can post another one.
        displayScheduled = false;
        Window::displayAll();
    });
}

// Computed on each call from the centre, the bounds size and the transform; the bounds origin
// plays no part. A 100 by 50 view turned a quarter around (100, 100) reports (75, 50, 50, 100).
Rect View::frame() const
{
    Rect local(-bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height());
    return transform_.apply(local).offsetBy(center_.x, center_.y);
}

void View::setFrame(Rect frame)
{
    Size old = bounds_.size;
    if (!transform_.isIdentity()) {
        // With a transform the frame is the transformed box: keep the size, move the centre.
        setCenter({ frame.midX(), frame.midY() });
        return;
    }
    center_ = { frame.midX(), frame.midY() };
    propertyChanged(Property::position);
    // Only the size is replaced, so a scrolled bounds origin survives. The model is updated before
    // propertyChanged, which reads it as the target, and before resizeSubviews, which compares it
    // with the old size.
    if (old != frame.size) {
        bounds_.size = frame.size;
        propertyChanged(Property::bounds);
        resizeSubviews(old);
    }
}

// The centre stays put, so a new size grows or shrinks the view around it. A change of origin
// alone shifts what is shown without resizing subviews or asking for layout.
void View::setBounds(Rect bounds)
{
    Size old = bounds_.size;
    if (bounds == bounds_)
        return;
    bounds_ = bounds;
    propertyChanged(Property::bounds);
    if (old != bounds.size)
        resizeSubviews(old);
}

void View::setCenter(Point center)
{
    center_ = center;
    propertyChanged(Property::position);
}

void View::setTransform(const AffineTransform& transform)
{
    transform_ = transform;
    propertyChanged(Property::transform);
}

void View::setAlpha(float alpha)
{
    alpha_ = std::clamp(alpha, 0.0f, 1.0f);
    propertyChanged(Property::alpha);
}

void View::setHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    hidden_ = hidden;
    // Goes directly to the layer and not through propertyChanged, so hiding is immediate even
    // inside an animation block.
    layer_->setHidden(hidden);
    if (hidden) {
        // A hidden view gives up the keyboard.
        if (auto* r = Responder::currentFirstResponder())
            if (auto* v = dynamic_cast<View*>(r); v && v->isDescendantOfView(this))
                v->resignFirstResponder();
    }
}

void View::setBackgroundColor(Color color)
{
    backgroundColor_ = color;
    propertyChanged(Property::backgroundColor);
}

// The pattern is painted by the content drawer, so setting one installs the drawer through
// setNeedsDisplay even if the view has never drawn anything.
void View::setBackgroundPattern(std::shared_ptr<gfx::Image> image)
{
    backgroundPattern_ = std::move(image);
    setNeedsDisplay();
}

void View::setClipsToBounds(bool clips)
{
    layer_->setMasksToBounds(clips);
}

void View::setContentMode(ContentMode mode)
{
    contentMode_ = mode;
    // Without this test, setNeedsDisplay would install a drawer on a view that has no drawn
    // content.
    if (drawerInstalled_)
        setNeedsDisplay();
}

// The property's enum value is the track key, so each property of a view animates and is cancelled
// independently of the others. Callers must have stored the new model value already.
void View::propertyChanged(Property property)
{
    scheduleDisplay();
    Animator& animator = Animator::shared();
    int key = static_cast<int>(property);
    if (!animator.isRecording()) {
        // A track still running for this property would otherwise keep writing its in-between
        // values over the one pushed here.
        animator.cancel(this, key);
        pushToLayer(property);
        return;
    }
    gfx::Layer& l = *layer_;
    AnimationTrack track;
    track.owner = this;
    track.key = key;
    // Pushes the model value as it stands when the track finishes, not the target captured below.
    track.finish = [this, property] { pushToLayer(property); };
    switch (property) {
    case Property::position: {
        // Each track starts from what the layer shows now rather than from the old model value. If
        // alpha is changed while a fade has reached 0.4, the new animation begins at 0.4 without a
        // jump.
        Point from = l.position(), to = center_;
        track.apply = [&l, from, to](float t) { l.setPosition({ mix(from.x, to.x, t), mix(from.y, to.y, t) }); };
        break;
    }
    case Property::bounds: {
        Rect from = l.bounds(), to = bounds_;
        track.apply = [&l, from, to](float t) {
            l.setBounds({ mix(from.x(), to.x(), t), mix(from.y(), to.y(), t), mix(from.width(), to.width(), t),
                mix(from.height(), to.height(), t) });
        };
        break;
    }
    case Property::transform: {
        AffineTransform from = affineOfLayer(l), to = transform_;
        track.apply = [&l, from, to](float t) { l.setAffineTransform(mix(from, to, t)); };
        break;
    }
    case Property::alpha: {
        float from = l.opacity(), to = alpha_;
        track.apply = [&l, from, to](float t) { l.setOpacity(mix(from, to, t)); };
        break;
    }
    case Property::backgroundColor: {
        Color from = l.backgroundColor(), to = backgroundColor_;
        track.apply = [&l, from, to](float t) { l.setBackgroundColor(mix(from, to, t)); };
        break;
    }
    }
    animator.addTrack(std::move(track));
}

void View::pushToLayer(Property property)
{
    switch (property) {
    case Property::position:
        layer_->setPosition(center_);
        break;
    case Property::bounds:
        layer_->setBounds(bounds_);
        break;
    case Property::transform:
        layer_->setAffineTransform(transform_);
        break;
    case Property::alpha:
        layer_->setOpacity(alpha_);
        break;
    case Property::backgroundColor:
        layer_->setBackgroundColor(backgroundColor_);
        break;
    }
}

// Properties with a running track are skipped, since pushing their final value would make the
// animation jump. Hidden has no track and is always written back.
void View::restoreLayer()
{
    for (Property p :
        { Property::position, Property::bounds, Property::transform, Property::alpha, Property::backgroundColor })
        if (!Animator::shared().isAnimating(this, static_cast<int>(p)))
            pushToLayer(p);
    layer_->setHidden(hidden_);
}

// Expects bounds_ to hold the new size already, with the previous one passed in. Layout is
// requested even when autoresizing is switched off.
void View::resizeSubviews(Size old)
{
    setNeedsLayout();
    if (contentMode_ == ContentMode::redraw && drawerInstalled_)
        setNeedsDisplay();
    if (!autoresizesSubviews_)
        return;
    float dw = bounds_.width() - old.width, dh = bounds_.height() - old.height;
    for (auto& child : subviews_) {
        unsigned m = child->autoresizingMask_;
        if (m == ViewAutoresizingNone)
            continue;
        Rect f = child->frame();
        // Each flexible part takes a share of the change in proportion to its size.
        auto share = [](float delta, float total, bool flexA, float a, bool flexB, float b, bool flexC, float c,
                         float* outA, float* outB) {
            // Along one axis the three parts are leading margin, size and trailing margin. If the
            // parent grows from 200 to 300 and a child at x 50, width 100 has a flexible left
            // margin and width, the sum is 150: x gains 33.3, the width gains 66.7 and the right
            // margin stays 50.
            float sum = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
            int count = int(flexA) + int(flexB) + int(flexC);
            (void)total;
            // The mask may be flexible on the other axis only; this axis then keeps its position
            // and size.
            if (count == 0) {
                *outA = 0;
                *outB = 0;
                return;
            }
            auto part = [&](bool flex, float size) {
                if (!flex)
                    return 0.0f;
                // When the flexible parts add up to zero there are no proportions to follow, so
                // the change is split evenly. A child of zero width whose width alone is flexible
                // takes all of it.
                return sum > 0 ? delta * size / sum : delta / count;
            };
            *outA = part(flexA, a);
            *outB = part(flexB, b);
            (void)c;
        };
        float dx = 0, dwChild = 0, dy = 0, dhChild = 0;
        share(dw, old.width, m & ViewAutoresizingFlexibleLeftMargin, f.x(), m & ViewAutoresizingFlexibleWidth,
            f.width(), m & ViewAutoresizingFlexibleRightMargin, old.width - f.maxX(), &dx, &dwChild);
        share(dh, old.height, m & ViewAutoresizingFlexibleTopMargin, f.y(), m & ViewAutoresizingFlexibleHeight,
            f.height(), m & ViewAutoresizingFlexibleBottomMargin, old.height - f.maxY(), &dy, &dhChild);
        // Going through setFrame carries the resize down to the child's own subviews, and inside
        // an animation block it animates them along with the parent.
        child->setFrame({ f.x() + dx, f.y() + dy, f.width() + dwChild, f.height() + dhChild });
    }
}

void View::setNeedsLayout()
{
    needsLayout_ = true;
    scheduleDisplay();
}

void View::layoutIfNeeded()
{
    if (needsLayout_) {
        // Cleared before the layout runs, so a setNeedsLayout made during it is kept for a later
        // pass instead of being wiped.
        needsLayout_ = false;
        // A screen's root view lets its controller place its views around the view's own layout.
        if (controller_)
            controller_->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller_)
            controller_->viewDidLayoutSubviews();
    }
    // Copies: layout may add or remove views.
    auto children = subviews_;
    // Children are visited even if this view needed no layout, because each has its own flag.
    // Parents go first, so children resized by layoutSubviews are laid out in the same pass.
    for (auto& child : children)
        child->layoutIfNeeded();
}

void View::sizeToFit()
{
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame({ f.x(), f.y(), s.width, s.height });
}

void View::setNeedsDisplay()
{
    if (!drawerInstalled_) {
        drawerInstalled_ = true;
        // The drawer captures this view by plain pointer and reads the pattern and bounds when it
        // runs, not when it is installed. The pattern is drawn first so that drawRect paints over
        // it.
        layer_->setDrawer([this](gfx::Context& context, const gfx::Rect& rect) {
            if (backgroundPattern_)
                context.drawTiledImage(*backgroundPattern_, bounds_);
            drawRect(context, rect);
        });
    }
    layer_->setNeedsDisplay();
}

// Returns early when no drawer is installed, leaving the layer untouched. A later setNeedsDisplay
// installs the drawer again.
void View::removeContentDrawer()
{
    if (!drawerInstalled_)
        return;
    drawerInstalled_ = false;
    layer_->setDrawer({});
}

// The index refers to the subview list as it is before the move, and one past the end means the
// front. Views later in the list are drawn above earlier ones.
void View::attach(const std::shared_ptr<View>& viewRef, std::size_t index)
{
    // A copy: the reference may point into subviews_, which changes below.
    std::shared_ptr<View> view = viewRef;
    // Refuses null, the view itself and any of its ancestors, since adding an ancestor would close
    // the tree into a loop.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    // A reorder within the same parent skips the removal steps, so the view keeps its window and
    // its first responder, and willMoveToSuperview is not called.
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t old = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // Taking the view out moves later entries down by one. Moving A to index 3 in A, B, C
        // leaves B, C, and the index becomes 2, giving B, C, A.
        if (index > old)
            --index;
        view->layer_->removeFromSuperlayer();
    } else {
        view->willMoveToSuperview(this);
        view->removeFromSuperview();
        // Must follow removeFromSuperview, which sets the pointer to null.
        view->superview_ = this;
    }
    index = std::min(index, subviews_.size());
    // The layer is placed before the list is changed, while the entry at this index is still the
    // sibling that will sit directly above the view.
    if (index < subviews_.size())
        layer_->insertSublayerBelow(view->layer_, subviews_[index]->layer_.get());
    else
        layer_->addSublayer(view->layer_);
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    // Done once the view is in both the list and the layer tree, so didMoveToWindow overrides find
    // it in place.
    view->moveToWindow(window_);
    didAddSubview(view.get());
    view->didMoveToSuperview();
    scheduleDisplay();
}

void View::addSubview(std::shared_ptr<View> view)
{
    // A view that is already here moves to the front: the first of three is given index 4, which
    // attach lowers to 3 for the removal and then clamps to 2. The null test comes first because
    // attach only rejects null later.
    attach(view, subviews_.size() + (view && view->superview_ == this ? 1 : 0));
}

void View::insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index)
{
    attach(view, index);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    // An unknown sibling puts the view at the front; insertSubviewBelow puts it at the back
    // instead.
    attach(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    attach(view, it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin()));
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it != subviews_.end())
        attach(*it, subviews_.size());
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it != subviews_.end())
        attach(*it, 0);
}

void View::exchangeSubviewAtIndex(std::size_t a, std::size_t b)
{
    if (a >= subviews_.size() || b >= subviews_.size() || a == b)
        return;
    auto va = subviews_[a], vb = subviews_[b];
    if (a > b)
        std::swap(a, b), std::swap(va, vb);
    attach(vb, a);
    attach(va, b);
}

std::shared_ptr<View> View::sharedFromSuperview() const
{
    if (!superview_)
        return nullptr;
    for (auto& v : superview_->subviews_)
        if (v.get() == this)
            return v;
    return nullptr;
}

void View::removeFromSuperview()
{
    if (!superview_)
        return;
    // Keeps this view alive until the function returns.
    std::shared_ptr<View> self = sharedFromSuperview();
    View* parent = superview_;
    // The first responder may be this view or one deep inside it. It resigns while the tree is
    // still whole, so it can still reach its superviews.
    if (auto* r = Responder::currentFirstResponder())
        if (auto* v = dynamic_cast<View*>(r); v && v->isDescendantOfView(this))
            v->resignFirstResponder();
    // Both notices go out while superview_ and the parent's list are still unchanged;
    // didMoveToSuperview follows once everything is detached.
    willMoveToSuperview(nullptr);
    parent->willRemoveSubview(this);
    std::erase_if(parent->subviews_, [this](const std::shared_ptr<View>& v) { return v.get() == this; });
    layer_->removeFromSuperlayer();
    superview_ = nullptr;
    moveToWindow(nullptr);
    didMoveToSuperview();
    scheduleDisplay();
}

// The early return relies on a subtree sharing one window, which attach and removeFromSuperview
// maintain. Subviews are updated before the view's own didMoveToWindow, so the notices run from
// the deepest views upwards.
void View::moveToWindow(Window* window)
{
    if (window_ == window)
        return;
    window_ = window;
    for (auto& child : subviews_)
        child->moveToWindow(window);
    didMoveToWindow();
}

Window* View::window() const
{
    return window_;
}

// Checks the view itself, then searches depth first in subview order. Tags start at 0, so looking
// for 0 finds the first view whose tag was never set.
View* View::viewWithTag(int tag)
{
    if (tag_ == tag)
        return this;
    for (auto& child : subviews_)
        if (View* found = child->viewWithTag(tag))
            return found;
    return nullptr;
}

// A view counts as its own descendant, which the first responder checks rely on. A null argument
// gives false.
bool View::isDescendantOfView(const View* view) const
{
    for (const View* v = this; v; v = v->superview_)
        if (v == view)
            return true;
    return false;
}

Responder* View::nextResponder() const
{
    if (controller_)
        return controller_;
    return superview_;
}

// Goes through the space of the topmost view, so both views must belong to the same tree for the
// result to mean anything.
Point View::convertPointToView(Point p, const View* view) const
{
    Point root = toRoot(*this).apply(p);
    return view ? toRoot(*view).inverted().apply(root) : root;
}

Point View::convertPointFromView(Point p, const View* view) const
{
    Point root = view ? toRoot(*view).apply(p) : p;
    return toRoot(*this).inverted().apply(root);
}

Rect View::convertRectToView(const Rect& r, const View* view) const
{
    AffineTransform t = toRoot(*this);
    // The two mappings are joined before the rectangle is touched. Converting it to root space
    // first would box it there and box it again on the way down, which enlarges it between rotated
    // views.
    if (view)
        t = t.concat(toRoot(*view).inverted());
    return t.apply(r);
}

Rect View::convertRectFromView(const Rect& r, const View* view) const
{
    AffineTransform t = view ? toRoot(*view) : AffineTransform {};
    return t.concat(toRoot(*this).inverted()).apply(r);
}

bool View::pointInside(Point point, const Event*) const
{
    return bounds_.contains(point);
}

View* View::hitTest(Point point, const Event* event)
{
    // Tests the model alpha, not the layer's, so a view fading out to 0 stops taking touches as
    // soon as the animation is set up.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < kMinimumHitAlpha)
        return nullptr;
    // Subviews are not asked about a point outside this view, even where they stick out of its
    // bounds. Overriding pointInside widens or narrows that area.
    if (!pointInside(point, event))
        return nullptr;
    // Runs backwards because the last subview is drawn on top and should get the touch first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& child = **it;
        // For a child with bounds (0, 0, 100, 50) centred on (200, 100), the point (160, 80)
        // becomes (10, 5).
        Point q = toSuperview(child).inverted().apply(point);
        if (View* hit = child.hitTest(q, event))
            return hit;
    }
    return this;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recognizer belongs to one view at a time. The old view lets go first, because its removal
    // sets the recognizer's view to null; adding it to the same view again just moves it to the
    // end.
    if (View* old = recognizer->view())
        old->removeGestureRecognizer(recognizer.get());
    recognizer->setView(this);
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer)
{
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end())
        return;
    // The list may hold the last reference, so this copy keeps the recognizer alive for the
    // setView call after the erase.
    auto keep = *it;
    recognizers_.erase(it);
    keep->setView(nullptr);
}

// Animation blocks.

void View::animateWithDuration(
    double duration, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

namespace {
// The curve is a number in bits 16 to 19, not a set of flags: 2 << 16 yields 2, ease out. Zero and
// unknown values fall back to ease in and out.
AnimationCurve curveOf(unsigned options)
{
    switch ((options >> 16) & 0xF) {
    case 1:
        return AnimationCurve::easeIn;
    case 2:
        return AnimationCurve::easeOut;
    case 3:
        return AnimationCurve::linear;
    default:
        return AnimationCurve::easeInOut;
    }
}
} // namespace

void View::animateWithDuration(double duration, double delay, unsigned options, const std::function<void()>& animations,
    std::function<void(bool)> completion)
{
    AnimationGroup group;
    group.duration = duration;
    group.delay = delay;
    group.curve = curveOf(options);
    group.completion = std::move(completion);
    Animator& animator = Animator::shared();
    if (!animator.enabled() || duration <= 0) {
        if (animations)
            animations();
        // Posted rather than called, so the completion runs after this function has returned to
        // its caller. The delay is not applied on this path.
        if (group.completion)
            foundation::RunLoop::main().post([c = group.completion] { c(true); });
        return;
    }
    // While the group is open, the setters called by the animations record tracks into it through
    // propertyChanged. Each open must be matched by the commit below.
    animator.open(std::move(group));
    if (animations)
        animations();
    animator.commit();
}

void View::transitionWithView(View* view, double duration, unsigned options, const std::function<void()>& animations,
    std::function<void(bool)> completion)
{
    ContentTransitionKind kind = ContentTransitionKind::crossDissolve;
    switch ((options >> 20) & 0xF) {
    case 1:
        kind = ContentTransitionKind::flipFromLeft;
        break;
    case 2:
        kind = ContentTransitionKind::flipFromRight;
        break;
    // Covers the cross-dissolve option as well as no transition option at all.
    default:
        break;
    }
    std::vector<AnimationTrack> tracks;
    // The tracks are made while the view still has its old content, so this has to come before the
    // animations run.
    if (view && duration > 0 && Animator::shared().enabled())
        tracks = contentTransitionTracks(*view, kind);
    // Property changes made here reach the layer at once, leaving the transition's tracks as the
    // only movement.
    performWithoutAnimation(animations);
    AnimationGroup group;
    group.duration = duration;
    group.curve = curveOf(options);
    group.completion = std::move(completion);
    // The group is run even with no tracks, which still hands the completion to the Animator.
    Animator::shared().run(std::move(group), std::move(tracks));
}

// Leaves the group open in the shared Animator after returning. The setAnimation calls below edit
// that open group and do nothing when there is none, so they belong between this call and
// commitAnimations.
void View::beginAnimations(const std::string& animationID)
{
    AnimationGroup group;
    group.name = animationID;
    group.duration = kDefaultAnimationDuration;
    Animator::shared().open(std::move(group));
}

void View::setAnimationDuration(double seconds)
{
    if (auto* g = Animator::shared().openGroup())
        g->duration = seconds;
}

void View::setAnimationDelay(double seconds)
{
    if (auto* g = Animator::shared().openGroup())
        g->delay = seconds;
}

void View::setAnimationCurve(AnimationCurve curve)
{
    if (auto* g = Animator::shared().openGroup())
        g->curve = curve;
}

void View::setAnimationDidStopHandler(std::function<void(const std::string&, bool)> handler)
{
    if (auto* g = Animator::shared().openGroup())
        g->didStop = std::move(handler);
}

void View::setAnimationTransition(ViewAnimationTransition transition, View* forView, bool)
{
    if (!forView || transition == ViewAnimationTransition::none || !Animator::shared().isRecording())
        return;
    auto kind = transition == ViewAnimationTransition::flipFromLeft ? ContentTransitionKind::flipFromLeft
                                                                    : ContentTransitionKind::flipFromRight;
    // The tracks join the open group and so share its timing with the other changes in the block.
    for (auto& track : contentTransitionTracks(*forView, kind))
        Animator::shared().addTrack(std::move(track));
}

void View::commitAnimations()
{
    Animator::shared().commit();
}

void View::performWithoutAnimation(const std::function<void()>& changes)
{
    Animator& animator = Animator::shared();
    bool was = animator.enabled();
    animator.setEnabled(false);
    if (changes)
        changes();
    // Restores the earlier state rather than switching animations on, so nested calls and a
    // setAnimationsEnabled(false) made beforehand stay in force.
    animator.setEnabled(was);
}

bool View::areAnimationsEnabled()
{
    return Animator::shared().enabled();
}
void View::setAnimationsEnabled(bool enabled)
{
    Animator::shared().setEnabled(enabled);
}

} // namespace ui
