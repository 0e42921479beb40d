#pragma once
// A row of segments, each with a title or an image; tapping one selects it (index -1: none)
// and sends value-changed. A momentary control does not stay selected.

#include "platform/ui/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    explicit SegmentedControl(const std::vector<std::string>& titles = {});

    int numberOfSegments() const { return static_cast<int>(segments_.size()); }
    void insertSegmentWithTitle(const std::string& title, int index, bool animated = false);
    void insertSegmentWithImage(std::shared_ptr<gfx::Image> image, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, int index);
    std::string titleForSegmentAtIndex(int index) const;
    void setImage(std::shared_ptr<gfx::Image> image, int index);
    std::shared_ptr<gfx::Image> imageForSegmentAtIndex(int index) const;
    void setEnabledForSegmentAtIndex(bool enabled, int index);
    bool isEnabledForSegmentAtIndex(int index) const;
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool m) { momentary_ = m; }
    Color tintColor() const { return tint_; }
    void setTintColor(Color c);

    // The segment at a point of the control (kNoSegment outside).
    int segmentAtPoint(Point p) const;
    Rect rectForSegment(int index) const;
    void drawRect(gfx::Context& context, Rect rect) override;
    void endTrackingWithTouch(const Touch* touch, const Event* event) override;

private:
    struct Segment {
        std::string title;
        std::shared_ptr<gfx::Image> image;
        bool enabled = true;
    };
    std::vector<Segment> segments_;
    int selected_ = kNoSegment;
    bool momentary_ = false;
    Color tint_ = Color::rgb(0x2f7fe8);
};

} // namespace ui
