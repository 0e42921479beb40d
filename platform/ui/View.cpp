#include "platform/ui/View.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {
bool needsDisplay = false;
}

bool viewsNeedDisplay() { return needsDisplay; }
void clearViewsNeedDisplay() { needsDisplay = false; }

View::View(Rect frame)
    : frame_(frame)
{
}

View::~View()
{
    for (auto& child : subviews_)
        child->superview_ = nullptr;
}

// Changes made during one turn of the loop are drawn together once the turn's work is done.
void View::setNeedsDisplay()
{
    if (needsDisplay)
        return;
    needsDisplay = true;
    foundation::RunLoop::main().post([] { Window::displayAll(); });
}

void View::setFrame(Rect frame)
{
    frame_ = frame;
    setNeedsDisplay();
}

void View::setBackgroundColor(Color color)
{
    backgroundColor_ = color;
    setNeedsDisplay();
}

void View::setHidden(bool hidden)
{
    hidden_ = hidden;
    setNeedsDisplay();
}

void View::addSubview(std::shared_ptr<View> view)
{
    if (!view || view.get() == this)
        return;
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(std::move(view));
    setNeedsDisplay();
}

void View::removeFromSuperview()
{
    if (!superview_)
        return;
    auto& siblings = superview_->subviews_;
    View* parent = superview_;
    superview_ = nullptr;
    // Erasing may destroy this view: nothing touches it afterwards.
    std::erase_if(siblings, [this](const std::shared_ptr<View>& v) { return v.get() == this; });
    parent->setNeedsDisplay();
}

View* View::viewWithTag(int tag)
{
    if (tag_ == tag)
        return this;
    for (auto& child : subviews_)
        if (View* found = child->viewWithTag(tag))
            return found;
    return nullptr;
}

Rect View::frameInWindow() const
{
    Rect r = frame_;
    for (View* p = superview_; p; p = p->superview_) {
        r.origin.x += p->frame_.x();
        r.origin.y += p->frame_.y();
    }
    return r;
}

} // namespace ui
