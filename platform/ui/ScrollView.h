#pragma once
// A view onto content larger than itself: dragging (or the mouse wheel) moves the content
// offset, which is the origin of the view's bounds.

#include "platform/ui/View.h"

#include <memory>

namespace ui {

class PanGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*decelerate*/) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
};

// Content that builds only what shows (a grid of cells) hears when its scroller moves.
class ScrollingContent {
public:
    virtual ~ScrollingContent() = default;
    virtual void scrollerDidScroll(ScrollView&) = 0;
};

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point p, bool animated = false);
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(EdgeInsets i);
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e);
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool p) { paging_ = p; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool s) { scrollsToTop_ = s; }
    bool isDragging() const { return dragging_; }
    ScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }
    PanGestureRecognizer* panGestureRecognizer() const { return pan_.get(); }

    // Scrolls the least needed to show `rect` (content coordinates).
    void scrollRectToVisible(Rect rect, bool animated);
    // The offsets the content may rest at.
    Point minimumOffset() const;
    Point maximumOffset() const;

    bool scrollWheel(float dx, float dy) override;

    // Points per notch of the mouse wheel.
    static constexpr float kWheelStep = 40;

protected:
    // Subclasses (tables) lay out what came into view.
    virtual void didScroll() { }

private:
    void handlePan();
    Point clamped(Point p) const;
    void moveTo(Point p);

    Size contentSize_;
    EdgeInsets inset_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool paging_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    bool dragging_ = false;
    Point dragStart_;
    ScrollViewDelegate* delegate_ = nullptr;
    std::shared_ptr<PanGestureRecognizer> pan_;
};

} // namespace ui
