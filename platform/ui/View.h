#pragma once
// A rectangle of the window with a background, children and a tag.

#include "platform/ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class View {
public:
    explicit View(Rect frame = {});
    virtual ~View();

    Rect frame() const { return frame_; }
    virtual void setFrame(Rect frame);
    Rect bounds() const { return { 0, 0, frame_.width(), frame_.height() }; }
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Children are owned by their parent.
    void addSubview(std::shared_ptr<View> view);
    void removeFromSuperview();
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    View* viewWithTag(int tag);

    // The view's frame in window coordinates.
    Rect frameInWindow() const;

protected:
    // Something visible changed; the window draws again.
    void setNeedsDisplay();

private:
    Rect frame_;
    Color backgroundColor_ = Color::clear();
    bool hidden_ = false;
    int tag_ = 0;
    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
};

// Set whenever any view changed since the window last drew.
bool viewsNeedDisplay();
void clearViewsNeedDisplay();

} // namespace ui
