/*
 * Scrolls by moving the origin of the view's bounds. Drags, wheel steps, animations and changes of
 * content size or inset all end in moveTo, which informs the subclass, then the subviews that
 * follow scrolling, then the delegate. clamped defines the range in which content may rest; a
 * bouncing drag may leave that range, and its end animates back into it.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/Animator.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// How far past its end content follows the finger, as a share of the distance dragged.
constexpr float kRubberBand = 0.5f;
constexpr double kScrollAnimationDuration = 0.3;
} // namespace

ScrollView::ScrollView(Rect frame)
    : View(frame)
{
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer&) { handlePan(); });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView()
{
    // The recognizer is shared and may outlive this view, while its target captures `this`.
    pan_->removeAllTargets();
}

void ScrollView::setContentSize(Size s)
{
    contentSize_ = s;
    // Content that shrank may leave the offset past its end.
    if (!dragging_)
        moveTo(clamped(contentOffset()));
}

void ScrollView::setContentInset(EdgeInsets i)
{
    // During a drag the offset may lie past the end on purpose, so clamping waits until the drag
    // ends.
    inset_ = i;
    if (!dragging_)
        moveTo(clamped(contentOffset()));
}

void ScrollView::setScrollEnabled(bool e)
{
    scrollEnabled_ = e;
    pan_->setEnabled(e);
}

Point ScrollView::minimumOffset() const
{
    return { -inset_.left, -inset_.top };
}

Point ScrollView::maximumOffset() const
{
    Point min = minimumOffset();
    // Content 1000 high with a bottom inset of 20 in a 480-high view can scroll to 540. Content
    // that fits would give a value below the minimum, so the minimum is used, which also keeps
    // std::clamp's limits in order.
    return { std::max(min.x, contentSize_.width + inset_.right - bounds().width()),
        std::max(min.y, contentSize_.height + inset_.bottom - bounds().height()) };
}

Point ScrollView::clamped(Point p) const
{
    Point min = minimumOffset(), max = maximumOffset();
    return { std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y) };
}

void ScrollView::moveTo(Point p)
{
    // An unchanged offset notifies nobody, so a callback that sets the same offset again does not
    // recurse.
    if (p == contentOffset())
        return;
    Rect b = bounds();
    setBounds({ p.x, p.y, b.width(), b.height() });
    didScroll();
    // Copies: content may add or drop views while it follows.
    auto children = subviews();
    for (const auto& child : children)
        if (auto* content = dynamic_cast<ScrollingContent*>(child.get()))
            content->scrollerDidScroll(*this);
    if (delegate_)
        delegate_->scrollViewDidScroll(*this);
}

// The offset is taken as given, not clamped; callers that need it in range clamp it first.
void ScrollView::setContentOffset(Point p, bool animated)
{
    if (!animated) {
        moveTo(p);
        return;
    }
    Point from = contentOffset();
    if (from == p)
        return;
    // Moves through the offsets in between so that subclasses lay out what comes into view.
    AnimationGroup group;
    group.duration = kScrollAnimationDuration;
    group.completion = [this](bool) {
        if (delegate_)
            delegate_->scrollViewDidEndScrollingAnimation(*this);
    };
    AnimationTrack track;
    track.owner = this;
    track.key = -1;
    track.apply = [this, from, p](float t) { moveTo({ from.x + (p.x - from.x) * t, from.y + (p.y - from.y) * t }); };
    // Lands on the exact target, whatever rounding the interpolation left.
    track.finish = [this, p] { moveTo(p); };
    std::vector<AnimationTrack> tracks;
    tracks.push_back(std::move(track));
    Animator::shared().run(std::move(group), std::move(tracks));
}

void ScrollView::scrollRectToVisible(Rect rect, bool animated)
{
    // Moves each axis only as far as needed. With 0 to 480 showing, a rect from 500 to 540 gives
    // an offset of 60. If a rect overhangs both edges, its left or top edge wins.
    Rect b = bounds();
    Point p = b.origin;
    if (rect.minX() < b.minX())
        p.x = rect.minX();
    else if (rect.maxX() > b.maxX())
        p.x = rect.maxX() - b.width();
    if (rect.minY() < b.minY())
        p.y = rect.minY();
    else if (rect.maxY() > b.maxY())
        p.y = rect.maxY() - b.height();
    setContentOffset(clamped(p), animated);
}

bool ScrollView::scrollWheel(float dx, float dy)
{
    if (!scrollEnabled_)
        return false;
    Point p = clamped({ contentOffset().x - dx * kWheelStep, contentOffset().y - dy * kWheelStep });
    // At the end of the range nothing moves, and the result says so.
    if (p == contentOffset())
        return false;
    moveTo(p);
    return true;
}

void ScrollView::handlePan()
{
    Point t = pan_->translationInView(nullptr);
    switch (pan_->state()) {
    case GestureRecognizerState::began:
        dragging_ = true;
        // Each move is worked out from this fixed start and the whole translation, so the rubber
        // band's slowdown does not build up from one event to the next.
        dragStart_ = contentOffset();
        if (delegate_)
            delegate_->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    case GestureRecognizerState::changed: {
        Point want { dragStart_.x - t.x, dragStart_.y - t.y };
        Point c = clamped(want);
        bool canScrollX = maximumOffset().x > minimumOffset().x;
        bool canScrollY = maximumOffset().y > minimumOffset().y || alwaysBounceVertical_;
        // An axis with nothing to scroll is pinned and does not stretch, unless
        // alwaysBounceVertical_ allows it vertically.
        if (!canScrollX)
            want.x = c.x;
        if (!canScrollY)
            want.y = c.y;
        // With a maximum of 540, dragging to 600 shows 570; inside the range both formulas give
        // the same offset.
        if (bounces_)
            // Past the ends the content follows the finger at half the pace.
            want = { c.x + (want.x - c.x) * kRubberBand, c.y + (want.y - c.y) * kRubberBand };
        else
            want = c;
        moveTo(want);
        break;
    }
    case GestureRecognizerState::ended:
    case GestureRecognizerState::cancelled: {
        // Cleared before the delegate is called, so a content size it sets there is clamped at
        // once.
        dragging_ = false;
        if (delegate_)
            delegate_->scrollViewDidEndDragging(*this, false);
        Point rest = clamped(contentOffset());
        if (paging_ && bounds().width() > 0) {
            // Snaps to the nearest page: at width 320, an offset of 500 is 1.56 pages, rounds to 2
            // and rests at 640, or at the maximum if that is smaller.
            float page = std::round(rest.x / bounds().width());
            rest.x = std::clamp(page * bounds().width(), minimumOffset().x, maximumOffset().x);
        }
        if (rest != contentOffset())
            setContentOffset(rest, true);
        break;
    }
    default:
        break;
    }
}

} // namespace ui
