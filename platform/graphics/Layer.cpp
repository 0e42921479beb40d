/*
 * Keeps the layer tree: the geometry, appearance and content state of its nodes and the order of
 * their sublayers. Plain value setters return early when nothing differs; real changes end in
 * changed(), which bumps a count shared by all layers and calls the single observer. Changes of
 * look also bump the layer's own appearance count, and needsDisplay_ marks drawn content as stale.
 * Parents own their children through shared_ptr while children point back with a raw pointer, so
 * the tree methods must keep both sides in step.
 */
#include "platform/graphics/Layer.h"

#include <algorithm>

namespace gfx {

namespace {
// A plain counter, so layers must be created on one thread.
std::uint64_t nextLayerId = 1;

// The function-local static is built on first use, so even a layer created during static
// initialisation finds a valid observer.
std::function<void()>& changeObserver()
{
    static std::function<void()> observer;
    return observer;
}
} // namespace

void Layer::changed()
{
    // Counted before the call, so an observer that reads changeCount() already sees the new value.
    ++changes_;
    if (auto& observer = changeObserver())
        observer();
}

// Replaces the previous observer, as there is only one; an empty function turns notification off.
void Layer::setChangeObserver(std::function<void()> observer)
{
    changeObserver() = std::move(observer);
}

Layer::Layer()
    : id_(nextLayerId++)
{
    // The observer runs while the layer is still under construction, before any shared_ptr owns
    // it.
    changed();
}

Layer::~Layer()
{
    // Children held elsewhere outlive their parent, and their raw back pointers would otherwise
    // dangle.
    for (auto& child : sublayers_)
        child->superlayer_ = nullptr;
}

void Layer::setBounds(const Rect& r)
{
    if (r == bounds_)
        return;
    bounds_ = r;
    changed();
}

void Layer::setPosition(Point p)
{
    if (p == position_)
        return;
    position_ = p;
    changed();
}

void Layer::setAnchorPoint(Point p)
{
    if (p == anchor_)
        return;
    anchor_ = p;
    changed();
}

// Moves the anchor point to the origin, applies the transform there, then moves it to the
// position. With bounds (0, 0, 100, 50), anchor (0.5, 0.5), position (200, 100) and no transform,
// (0, 0) goes to (-50, -25) and then (150, 75). A transform that is not affine counts as the
// identity.
AffineTransform Layer::affineTransformToSuperlayer() const
{
    AffineTransform t = transform_.isAffine() ? transform_.affine() : AffineTransform {};
    return AffineTransform::translation(
        -bounds_.x() - anchor_.x * bounds_.width(), -bounds_.y() - anchor_.y * bounds_.height())
        .concat(t)
        .concat(AffineTransform::translation(position_.x, position_.y));
}

Rect Layer::frame() const
{
    return affineTransformToSuperlayer().apply(bounds_);
}

// Keeps the bounds origin and solves for the position: frame (10, 20, 100, 50) with a centred
// anchor gives (60, 45). The observer can be called twice, once for each setter.
void Layer::setFrame(const Rect& r)
{
    setBounds(Rect(bounds_.origin, r.size));
    setPosition({ r.x() + anchor_.x * r.width(), r.y() + anchor_.y * r.height() });
}

void Layer::setTransform(const Transform3D& t)
{
    if (t == transform_)
        return;
    transform_ = t;
    changed();
}

Point Layer::convertPointToLayer(Point p, const Layer* other) const
{
    AffineTransform toRoot;
    // Stops before applying the root's own transform, so the common space is the root's bounds
    // space. Both layers must share that root for the result to mean anything.
    for (const Layer* l = this; l && l->superlayer_; l = l->superlayer_)
        toRoot = toRoot.concat(l->affineTransformToSuperlayer());
    AffineTransform otherToRoot;
    for (const Layer* l = other; l && l->superlayer_; l = l->superlayer_)
        otherToRoot = otherToRoot.concat(l->affineTransformToSuperlayer());
    // A null `other` leaves the identity here. A layer scaled to nothing cannot be inverted, and
    // the result then stays in root space.
    return otherToRoot.inverted().apply(toRoot.apply(p));
}

Rect Layer::convertRectToLayer(const Rect& r, const Layer* other) const
{
    // All four corners are needed because a turned layer can put any of them at an extreme; the
    // result is their bounding box.
    Point c[4]
        = { convertPointToLayer({ r.minX(), r.minY() }, other), convertPointToLayer({ r.maxX(), r.minY() }, other),
              convertPointToLayer({ r.maxX(), r.maxY() }, other), convertPointToLayer({ r.minX(), r.maxY() }, other) };
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& q : c) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

void Layer::setOpacity(float a)
{
    // Clamped before the comparison, so setting 1.5 on a fully opaque layer counts as no change.
    a = std::clamp(a, 0.0f, 1.0f);
    if (a == opacity_)
        return;
    opacity_ = a;
    changed();
}

void Layer::setHidden(bool h)
{
    if (h == hidden_)
        return;
    hidden_ = h;
    changed();
}

void Layer::setMasksToBounds(bool m)
{
    if (m == masksToBounds_)
        return;
    masksToBounds_ = m;
    appearanceChanged();
}

void Layer::setBackgroundColor(const Color& c)
{
    if (c == background_)
        return;
    background_ = c;
    // A rounded background lives in the backing store.
    if (cornerRadius_ > 0)
        needsDisplay_ = true;
    appearanceChanged();
}

void Layer::setCornerRadius(float r)
{
    if (r == cornerRadius_)
        return;
    cornerRadius_ = r;
    needsDisplay_ = true;
    appearanceChanged();
}

void Layer::setBorderWidth(float w)
{
    if (w == borderWidth_)
        return;
    borderWidth_ = w;
    needsDisplay_ = true;
    appearanceChanged();
}

void Layer::setBorderColor(const Color& c)
{
    if (c == borderColor_)
        return;
    borderColor_ = c;
    needsDisplay_ = true;
    appearanceChanged();
}

void Layer::setDoubleSided(bool d)
{
    if (d == doubleSided_)
        return;
    doubleSided_ = d;
    changed();
}

void Layer::setOpaque(bool o)
{
    if (o == opaque_)
        return;
    opaque_ = o;
    appearanceChanged();
}

// Only erases the list entry. superlayer_ stays set and nobody is notified; callers do both, and
// insertSublayer reads the old superlayer_ afterwards.
void Layer::detach(const Layer* child)
{
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == child; });
    if (it != sublayers_.end())
        sublayers_.erase(it);
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index)
{
    // Refuses to put a layer inside itself or one of its descendants, which would form a cycle.
    // The check for `this` is separate because isDescendantOf starts at the parent.
    if (!layer || layer.get() == this || isDescendantOf(layer.get()))
        return;
    // `layer` may refer to an element of the very vector that detach erases from, so a copy keeps
    // the layer alive and the reference usable.
    std::shared_ptr<Layer> keep = layer;
    if (keep->superlayer_)
        keep->superlayer_->detach(keep.get());
    // The index counts positions after the layer left its old place: moving A to 2 in [A, B, C]
    // first gives [B, C], then [B, C, A].
    index = std::min(index, sublayers_.size());
    // Anything but an append puts the new layer under some that were drawn over it before.
    if (index != sublayers_.size() || keep->superlayer_ == this)
        sublayersReordered_ = true;
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superlayer_ = this;
    changed();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer)
{
    if (!layer)
        return;
    std::size_t index = sublayers_.size();
    // A child that is already here leaves the list before it is inserted again, so the end moves
    // down by one.
    if (layer->superlayer_ == this)
        --index;
    insertSublayer(layer, index);
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    if (!layer)
        return;
    if (layer.get() == sibling) {
        return;
    }
    std::shared_ptr<Layer> keep = layer;
    // Detached before the sibling is looked up, so the index fits the shortened list: A above B in
    // [A, B, C] finds B at 0 and gives [B, A, C]. Clearing superlayer_ hides the move from
    // insertSublayer, so the reorder flag is set here.
    if (keep->superlayer_ == this)
        detach(keep.get()), keep->superlayer_ = nullptr, sublayersReordered_ = true;
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == sibling; });
    // A sibling that is null or not found puts the layer on top.
    insertSublayer(keep, it == sublayers_.end() ? sublayers_.size() : std::size_t(it - sublayers_.begin()) + 1);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    if (!layer)
        return;
    if (layer.get() == sibling)
        return;
    std::shared_ptr<Layer> keep = layer;
    if (keep->superlayer_ == this)
        detach(keep.get()), keep->superlayer_ = nullptr, sublayersReordered_ = true;
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == sibling; });
    // Inserting at the sibling's own index pushes it up by one; a sibling that is not found puts
    // the layer at the bottom.
    insertSublayer(keep, it == sublayers_.end() ? 0 : std::size_t(it - sublayers_.begin()));
}

void Layer::removeFromSuperlayer()
{
    if (!superlayer_)
        return;
    // The caller may hold the last reference through the parent only.
    std::shared_ptr<Layer> keep = shared_from_this();
    superlayer_->detach(this);
    superlayer_ = nullptr;
    changed();
}

bool Layer::isDescendantOf(const Layer* ancestor) const
{
    for (const Layer* l = superlayer_; l; l = l->superlayer_)
        if (l == ancestor)
            return true;
    return false;
}

void Layer::setDrawer(Drawer drawer)
{
    // Functions cannot be compared, so even setting the same drawer again causes a redraw.
    drawer_ = std::move(drawer);
    setNeedsDisplay();
}

void Layer::setNeedsDisplay()
{
    needsDisplay_ = true;
    appearanceChanged();
}

void Layer::setNeedsDisplayInRect(const Rect& rect)
{
    needsDisplay_ = true;
    // Successive rectangles merge into one bounding box: (0, 0, 10, 10) and (20, 0, 10, 10) become
    // (0, 0, 30, 10).
    changedRect_ = changedRect_.isEmpty() ? rect : changedRect_.unionWith(rect);
    // Counted apart from appearance_, which stays put so that a partial change can be told from a
    // full one.
    ++partialChanges_;
    changed();
}

void Layer::setContents(std::shared_ptr<Image> image)
{
    // Compares pointers, not pixels: another Image with equal content still counts as a change.
    if (image == contents_)
        return;
    contents_ = std::move(image);
    // A layer with a backing store draws its picture there.
    needsDisplay_ = true;
    appearanceChanged();
}

void Layer::setContentsTexture(std::shared_ptr<Texture> texture)
{
    if (texture == contentsTexture_)
        return;
    contentsTexture_ = std::move(texture);
    // Unlike setContents, this leaves needsDisplay_ alone; only the appearance count moves.
    appearanceChanged();
}

void Layer::setContentsGravity(ContentsGravity g)
{
    if (g == gravity_)
        return;
    gravity_ = g;
    needsDisplay_ = true;
    appearanceChanged();
}

void Layer::setGLDrawer(GLDrawer drawer)
{
    glDrawer_ = std::move(drawer);
    setNeedsDisplay();
}

} // namespace gfx
