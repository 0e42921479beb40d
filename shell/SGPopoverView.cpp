/*
 * Turns an anchor rectangle, a content size and the permitted arrow sides into a drawn bubble.
 * Setters store a value and mark the layout as pending; layoutSubviews then runs layoutPopover,
 * which has place work out one horizontal and one vertical candidate, keeps one, paints it and
 * rebuilds the subviews. The painting reads the rects stored just before it, so that order
 * matters. Those rects are in the superview's space, and setupViews converts them to this view's
 * own. hitTest picks the receiver of a touch while an overlay frame is set.
 */
#include "shell/SGPopoverView.h"

#include "shell/SGBundle.h"

#include <algorithm>

namespace {

// The inner bubble: draws the background picture (bubble, arrow and shadow) from its origin.
class BubbleView : public ui::View {
public:
    explicit BubbleView(ui::Rect frame, std::shared_ptr<gfx::Image> image)
        : ui::View(frame)
        , image_(std::move(image))
    {
        setNeedsDisplay();
    }
    void drawRect(gfx::Context& context, ui::Rect) override
    {
        // There is no picture when the popover frame is less than 1 wide or high, or when no
        // canvas could be made.
        if (image_)
            context.drawImageAtPoint(*image_, { 0, 0 });
    }

private:
    std::shared_ptr<gfx::Image> image_;
};

// Tells whether a clip or overlay frame is in use: zero width and zero height together mean none.
bool hasSize(ui::Rect r)
{
    return r.width() != 0 || r.height() != 0;
}

ui::Size imageSize(const std::shared_ptr<gfx::Image>& image)
{
    return image ? image->size() : ui::Size {};
}

float area(ui::Rect r)
{
    return r.isEmpty() ? 0 : r.width() * r.height();
}

// This and length return references into the rect, so place can use one set of rules for both axes
// and still change its caller's rects.
float& position(ui::Rect& r, bool xAxis)
{
    return xAxis ? r.origin.x : r.origin.y;
}
float& length(ui::Rect& r, bool xAxis)
{
    return xAxis ? r.size.width : r.size.height;
}
float minOf(ui::Rect r, bool xAxis)
{
    return xAxis ? r.minX() : r.minY();
}
float maxOf(ui::Rect r, bool xAxis)
{
    return xAxis ? r.maxX() : r.maxY();
}
float midOf(ui::Rect r, bool xAxis)
{
    return xAxis ? r.midX() : r.midY();
}

} // namespace

SGPopoverView::SGPopoverView()
{
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(true);
}

void SGPopoverView::changed()
{
    // Several setters before one layout pass share a single placement, and a pass with nothing
    // changed does no work.
    layoutPending_ = true;
    setNeedsLayout();
}

void SGPopoverView::setAnchor(ui::Rect r)
{
    anchor_ = r;
    changed();
}
void SGPopoverView::setClipFrame(ui::Rect r)
{
    clipFrame_ = r;
    changed();
}
void SGPopoverView::setDisplayFrame(ui::Rect r)
{
    displayFrame_ = r;
    changed();
}
void SGPopoverView::setOverlayFrame(ui::Rect r)
{
    overlayFrame_ = r;
    changed();
}
void SGPopoverView::setContentSize(ui::Size s)
{
    contentSize_ = s;
    changed();
}
void SGPopoverView::setContentView(std::shared_ptr<ui::View> v)
{
    contentView_ = std::move(v);
    changed();
}
void SGPopoverView::setPassthroughViews(std::vector<std::shared_ptr<ui::View>> views)
{
    passthroughViews_ = std::move(views);
    changed();
}
void SGPopoverView::setPermittedArrowDirections(unsigned directions)
{
    permittedArrowDirections_ = directions;
    changed();
}
void SGPopoverView::setProperties(std::shared_ptr<SGPopoverViewProperties> properties)
{
    properties_ = std::move(properties);
    changed();
}

// layoutPopover calls this before place, which reads properties_ directly and needs it to be
// non-null.
const std::shared_ptr<SGPopoverViewProperties>& SGPopoverView::properties()
{
    if (!properties_)
        properties_ = std::make_shared<SGPopoverViewProperties>();
    return properties_;
}

// A left arrow puts the bubble to the right of the anchor, a right arrow to its left, so the
// bubble goes where more room is. With the display's middle at 160 and arrows 20 wide, an anchor
// centred at 200 gives 180 > 160 and so a right arrow. One centred at 170 falls in the band
// between, where 10 < 30 also picks right; a tie there picks left.
unsigned SGPopoverView::bestHorizontalDirection(
    unsigned permitted, ui::Rect anchor, ui::Rect displayFrame, float l, float r)
{
    bool left = permitted & SGPopoverArrowDirectionLeft, right = permitted & SGPopoverArrowDirectionRight;
    if (!(left && right))
        return left ? SGPopoverArrowDirectionLeft : right ? SGPopoverArrowDirectionRight : SGPopoverArrowDirectionNone;
    float A = anchor.midX(), D = displayFrame.midX();
    if (A - l > D)
        return SGPopoverArrowDirectionRight;
    if (A + r < D)
        return SGPopoverArrowDirectionLeft;
    return D - (A - l) < (A + r) - D ? SGPopoverArrowDirectionRight : SGPopoverArrowDirectionLeft;
}

// An up arrow puts the bubble below the anchor, a down arrow above it. With the display's middle
// at 240 and arrows 20 high, an anchor centred at 400 gives 380 > 240 and a down arrow; one
// centred at 100 gives 120 < 240 and an up arrow.
unsigned SGPopoverView::bestVerticalDirection(
    unsigned permitted, ui::Rect anchor, ui::Rect displayFrame, float u, float d)
{
    bool up = permitted & SGPopoverArrowDirectionUp, down = permitted & SGPopoverArrowDirectionDown;
    if (!(up && down))
        return up ? SGPopoverArrowDirectionUp : down ? SGPopoverArrowDirectionDown : SGPopoverArrowDirectionNone;
    float A = anchor.midY(), D = displayFrame.midY();
    if (A - u > D)
        return SGPopoverArrowDirectionDown;
    if (A + d < D)
        return SGPopoverArrowDirectionUp;
    return D - (A - u) < (A + d) - D ? SGPopoverArrowDirectionUp : SGPopoverArrowDirectionDown;
}

void SGPopoverView::place(unsigned direction, ui::Rect& bubble, ui::Rect& arrow) const
{
    const ui::EdgeInsets& M = properties_->margins;
    const bool horizontal = direction == SGPopoverArrowDirectionLeft || direction == SGPopoverArrowDirectionRight;
    const bool towardsLow = direction == SGPopoverArrowDirectionLeft || direction == SGPopoverArrowDirectionUp;
    const bool clip = hasSize(clipFrame_);

    // Bounds: the display frame, narrowed edge by edge by the clip frame when there is one.
    auto boundMin = [&](bool x) {
        return clip ? std::max(minOf(displayFrame_, x), minOf(clipFrame_, x)) : minOf(displayFrame_, x);
    };
    auto boundMax = [&](bool x) {
        return clip ? std::min(maxOf(displayFrame_, x), maxOf(clipFrame_, x)) : maxOf(displayFrame_, x);
    };

    // Across: the axis the arrow points along.
    {
        const bool x = horizontal;
        float& a = position(arrow, x);
        float& al = length(arrow, x);
        float& b = position(bubble, x);
        float& bl = length(bubble, x);
        const float cMin = minOf(clipFrame_, x), cMax = maxOf(clipFrame_, x);
        const float s = direction == SGPopoverArrowDirectionLeft ? M.left
            : direction == SGPopoverArrowDirectionRight          ? M.right
            : direction == SGPopoverArrowDirectionUp             ? M.top
                                                                 : M.bottom;
        if (towardsLow) {
            // The arrow starts at the anchor's far edge and the bubble's margin slides under it:
            // an anchor ending at 100, an arrow of 20 and a margin of 10 put the arrow at 100 to
            // 120 and the bubble's start at 110. Without a clip frame neither is shortened.
            a = std::max(boundMin(x), maxOf(anchor_, x));
            if (clip && a + al > cMax)
                al = cMax - a;
            b = a + al - s;
            if (clip && b + bl > cMax)
                bl = cMax - b;
        } else {
            // The mirror case: an anchor starting at 300 puts the same arrow at 280 to 300 and a
            // bubble of 200 at 90 to 290. Whatever hangs over the clip edge comes off the length
            // as the start moves to that edge.
            a = std::min(boundMax(x), minOf(anchor_, x)) - al;
            if (clip && a < cMin) {
                al -= cMin - a;
                a = cMin;
            }
            b = a + s - bl;
            if (clip && b < cMin) {
                bl -= cMin - b;
                b = cMin;
            }
        }
        // Has to run before the clamps below, because a negative arrow length tells how far past
        // the clip edge the arrow would start. At 30 past the high edge with a margin of 10, al is
        // -30 and the bubble has been cut to 10; 10 + 30 > 10, so the bubble vanishes too.
        if (clip && al < s && s - al > bl)
            bl = 0;
        // No room at all gives nothing, never a negative length.
        al = std::max(0.0f, al);
        bl = std::max(0.0f, bl);
    }

    // Along: the other axis.
    {
        const bool x = !horizontal;
        float& a = position(arrow, x);
        float& al = length(arrow, x);
        float& b = position(bubble, x);
        float& bl = length(bubble, x);
        const float bMin = boundMin(x), bMax = boundMax(x), cMax = maxOf(clipFrame_, x);
        const float lowMargin = horizontal ? M.top : M.left;
        const float highMargin = horizontal ? M.bottom : M.right;
        const float mid = midOf(anchor_, x);

        // Centred on the anchor, then pushed back within the bounds: with bounds of 0 to 320, a
        // bubble of 200 and an anchor centred at 300, the start moves from 200 to 120. A bubble
        // longer than the bounds starts at the low one.
        b = mid - bl / 2;
        if (b < bMin)
            b = bMin;
        else if (b + bl > bMax)
            b = std::max(bMin, bMax - bl);
        if (clip && b + bl > bMax && b + bl > cMax)
            bl = std::max(0.0f, cMax - b);

        // The arrow follows the anchor but stays between the bubble's margins. In the example
        // above, an arrow of 30 with margins of 10 would start at 285 and is held at 280. When the
        // two limits cross, the low one wins.
        a = mid - al / 2;
        const float L = std::min(bMax, b + lowMargin);
        if (a < L) {
            a = L;
        } else {
            const float U = std::max(L, b + bl - highMargin - al);
            if (a > U)
                a = U;
        }
        if (clip && a + al > cMax)
            al = std::max(0.0f, cMax - a);
    }
}

void SGPopoverView::layoutSubviews()
{
    if (layoutPending_)
        layoutPopover();
}

void SGPopoverView::layoutPopover()
{
    // Cleared first, so that a layout pass set off by the view changes in setupViews finds nothing
    // pending.
    layoutPending_ = false;
    const SGPopoverViewProperties& props = *properties();
    const ui::EdgeInsets& M = props.margins;
    const ui::EdgeInsets& I = props.contentInsets;
    auto upImage = SGBundle::imageAtPath(props.upArrowImageName);
    auto downImage = SGBundle::imageAtPath(props.downArrowImageName);
    auto leftImage = SGBundle::imageAtPath(props.leftArrowImageName);
    auto rightImage = SGBundle::imageAtPath(props.rightArrowImageName);

    const float W = contentSize_.width + M.left + M.right + I.left + I.right;
    const float H = contentSize_.height + M.top + M.bottom + I.top + I.bottom;

    ui::Rect hBubble, hArrow, vBubble, vArrow;
    unsigned h = bestHorizontalDirection(
        permittedArrowDirections_, anchor_, displayFrame_, imageSize(leftImage).width, imageSize(rightImage).width);
    // An axis with no permitted side keeps its empty rects and counts as showing an area of 0.
    if (h != SGPopoverArrowDirectionNone) {
        hBubble = { 0, 0, W, H };
        hArrow = { { 0, 0 }, imageSize(h == SGPopoverArrowDirectionLeft ? leftImage : rightImage) };
        place(h, hBubble, hArrow);
    }
    unsigned v = bestVerticalDirection(
        permittedArrowDirections_, anchor_, displayFrame_, imageSize(upImage).height, imageSize(downImage).height);
    if (v != SGPopoverArrowDirectionNone) {
        vBubble = { 0, 0, W, H };
        vArrow = { { 0, 0 }, imageSize(v == SGPopoverArrowDirectionUp ? upImage : downImage) };
        place(v, vBubble, vArrow);
    }

    // The candidate that shows more of its bubble wins; a tie goes to the vertical one.
    bool vertical = area(vBubble.intersection(displayFrame_)) >= area(hBubble.intersection(displayFrame_));
    arrowDirection_ = vertical ? v : h;
    bubbleRect_ = vertical ? vBubble : hBubble;
    arrowRect_ = vertical ? vArrow : hArrow;

    ui::Rect P = bubbleRect_.unionWith(arrowRect_);
    // A union reaching from 100 to 300 becomes a frame from 110 to 305.
    P.origin.x += kFrameShiftX;
    P.size.width -= kFrameNarrowing;
    popoverFrame_ = P;

    // Borrowed from the image pointers above, which live until this method ends.
    const gfx::Image* arrowImage = nullptr;
    switch (arrowDirection_) {
    case SGPopoverArrowDirectionUp:
        arrowImage = upImage.get();
        break;
    case SGPopoverArrowDirectionDown:
        arrowImage = downImage.get();
        break;
    case SGPopoverArrowDirectionLeft:
        arrowImage = leftImage.get();
        break;
    case SGPopoverArrowDirectionRight:
        arrowImage = rightImage.get();
        break;
    default:
        break;
    }
    backgroundImage_ = backgroundImageFor(P, arrowImage);
    setupViews(P);
}

std::shared_ptr<gfx::Image> SGPopoverView::backgroundImageFor(ui::Rect P, const gfx::Image* arrowImage)
{
    if (P.width() < 1 || P.height() < 1)
        return nullptr;
    const SGPopoverViewProperties& props = *properties();
    auto canvas = gfx::BitmapContext::create(P.size);
    if (!canvas)
        return nullptr;
    if (auto bubble = SGBundle::imageAtPath(props.bgImageName))
        canvas->drawImage(
            *bubble->stretchable(props.leftBgCapWidth, props.topBgCapHeight), bubbleRect_.offsetBy(-P.x(), -P.y()));
    // Drawn after the bubble, so the arrow covers the margin it overlaps. Subtracting the origin
    // of P turns superview coordinates into canvas ones.
    if (arrowImage)
        canvas->drawImageAtPoint(*arrowImage, { arrowRect_.x() - P.x(), arrowRect_.y() - P.y() });
    auto picture = canvas->image();

    // The same picture with a soft shadow all round: twice the blur wider and higher.
    auto shadowed = gfx::BitmapContext::create({ P.width() + 2 * kShadowBlur, P.height() + 2 * kShadowBlur });
    if (!shadowed || !picture)
        return picture;
    // The shadow comes in a second pass over the finished picture, so bubble and arrow cast one
    // outline and the arrow throws no shadow onto the bubble.
    shadowed->setShadow({ 0, 0 }, kShadowBlur, ui::Color::black());
    shadowed->drawImageAtPoint(*picture, { kShadowBlur, kShadowBlur });
    return shadowed->image();
}

void SGPopoverView::setupViews(ui::Rect P)
{
    const SGPopoverViewProperties& props = *properties();
    const ui::EdgeInsets& M = props.margins;
    const ui::EdgeInsets& I = props.contentInsets;
    ui::Rect frame = hasSize(overlayFrame_) ? overlayFrame_.unionWith(P) : P;
    setFrame(frame);
    layoutPending_ = false;

    // The picture is fixed when a BubbleView is made, so each layout replaces the bubble and moves
    // the content view into the new one.
    if (popoverView_)
        popoverView_->removeFromSuperview();
    if (contentView_)
        contentView_->removeFromSuperview();

    auto inner = std::make_shared<BubbleView>(P.offsetBy(-frame.x(), -frame.y()), backgroundImage_);
    inner->setClipsToBounds(true);
    inner->setUserInteractionEnabled(true);
    inner->setOpaque(false);
    popoverView_ = inner;
    addSubview(inner);

    if (contentView_) {
        // Takes off the same margins and insets that layoutPopover added to the content size, in
        // the bubble's own coordinates.
        contentView_->setFrame({ M.left + I.left, M.top + I.top, P.width() - M.left - I.left - I.right - M.right,
            P.height() - M.top - I.top - I.bottom - M.bottom });
        contentView_->setBackgroundColor(ui::Color::clear());
        contentView_->setClipsToBounds(true);
        inner->addSubview(contentView_);
    }
}

ui::View* SGPopoverView::hitTest(ui::Point point, const ui::Event* event)
{
    if (!hasSize(overlayFrame_))
        return ui::View::hitTest(point, event);
    // Needed because the last line returns this view itself, which would otherwise catch touches
    // even while hidden, disabled or faded out.
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01f || !pointInside(point, event))
        return nullptr;
    ui::View* target = ui::View::hitTest(point, event);
    if (target && contentView_ && (target == contentView_.get() || target->isDescendantOfView(contentView_.get())))
        return target;
    // Content has been asked first, so it wins where a passthrough view lies under it. A view in
    // no window is skipped, as it is not on screen.
    for (auto& passthrough : passthroughViews_) {
        if (!passthrough || !passthrough->window())
            continue;
        ui::Point p = convertPointToView(point, passthrough.get());
        if (ui::View* hit = passthrough->hitTest(p, event))
            return hit;
    }
    return this;
}
