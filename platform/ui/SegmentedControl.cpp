/*
 * Keeps a list of segments that share the control's width equally, draws them, and maps a released
 * touch back to a segment. Drawing and hit testing both go through rectForSegment, so what is seen
 * and what is tapped agree. The selection is an index into the list or kNoSegment, and edits to
 * the list adjust it so that it stays with the same segment. Value-changed is sent for touches,
 * not for changes made from code.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>

namespace ui {

namespace {
constexpr float kDefaultSegmentWidth = 60;
constexpr float kDefaultHeight = 30;
} // namespace

// Three titles give a control 180 points wide; an empty list still gets the width of one segment.
// Later inserts do not resize the control, they make the segments narrower.
SegmentedControl::SegmentedControl(const std::vector<std::string>& titles)
    : Control(Rect(0, 0, kDefaultSegmentWidth * std::max<std::size_t>(1, titles.size()), kDefaultHeight))
{
    for (auto& t : titles)
        segments_.push_back({ t, nullptr, true });
    setBackgroundColor(Color::clear());
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, int index, bool)
{
    // Out-of-range positions are pulled to the nearest end, so a large index appends.
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, { title, nullptr, true });
    // With segment 1 selected, an insert at 0 or 1 moves the selection to 2. Having no selection
    // is -1, below any clamped index, so it stays as it is.
    if (selected_ >= index)
        ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImage(std::shared_ptr<gfx::Image> image, int index, bool)
{
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, { {}, std::move(image), true });
    if (selected_ >= index)
        ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeSegmentAtIndex(int index, bool)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment leaves nothing selected; removing one before it shifts the
    // index down, so with 2 selected, removing 0 gives 1.
    if (selected_ == index)
        selected_ = kNoSegment;
    else if (selected_ > index)
        --selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments()
{
    segments_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(const std::string& title, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        segments_[index].title = title;
        // A segment shows a title or an image, and drawRect prefers the image, so the old image
        // has to go for the title to appear.
        segments_[index].image.reset();
        setNeedsDisplay();
    }
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? segments_[index].title : std::string();
}

// Setting an image clears the title, so passing null leaves the segment blank.
void SegmentedControl::setImage(std::shared_ptr<gfx::Image> image, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        segments_[index].image = std::move(image);
        segments_[index].title.clear();
        setNeedsDisplay();
    }
}

std::shared_ptr<gfx::Image> SegmentedControl::imageForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() ? segments_[index].image : nullptr;
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index)
{
    if (index >= 0 && index < numberOfSegments()) {
        segments_[index].enabled = enabled;
        setNeedsDisplay();
    }
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const
{
    return index >= 0 && index < numberOfSegments() && segments_[index].enabled;
}

// Sends no event; endTrackingWithTouch does that itself after calling this.
void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // Anything out of range clears the selection.
    if (index < 0 || index >= numberOfSegments())
        index = kNoSegment;
    selected_ = index;
    setNeedsDisplay();
}

void SegmentedControl::setTintColor(Color c)
{
    tint_ = c;
    setNeedsDisplay();
}

// With a width of 180 and three segments, index 2 spans x 120 to 180. The index is not
// range-checked here.
Rect SegmentedControl::rectForSegment(int index) const
{
    Rect b = bounds();
    float w = segments_.empty() ? 0 : b.width() / numberOfSegments();
    return { b.x() + w * index, b.y(), w, b.height() };
}

int SegmentedControl::segmentAtPoint(Point p) const
{
    for (int i = 0; i < numberOfSegments(); ++i)
        if (rectForSegment(i).contains(p))
            return i;
    return kNoSegment;
}

void SegmentedControl::endTrackingWithTouch(const Touch* touch, const Event* event)
{
    if (!touch)
        return;
    int index = segmentAtPoint(touch->locationInView(this));
    if (index == kNoSegment || !segments_[index].enabled)
        return;
    // A momentary control holds the index just while the action runs, so handlers can read which
    // segment was tapped, then returns to no selection. Tapping the same segment again therefore
    // sends again.
    if (momentary_) {
        selected_ = index;
        sendActionsForControlEvents(ControlEventValueChanged, event);
        selected_ = kNoSegment;
        setNeedsDisplay();
        return;
    }
    // Tapping the segment that is already selected sends nothing.
    if (index == selected_)
        return;
    setSelectedSegmentIndex(index);
    sendActionsForControlEvents(ControlEventValueChanged, event);
}

void SegmentedControl::drawRect(gfx::Context& c, Rect)
{
    Rect b = bounds().insetBy(0.5f, 0.5f);
    // The segments are filled as plain rectangles; the clip is what rounds the outer corners.
    c.saveGState();
    c.beginPath();
    c.addRoundedRect(b, 5);
    c.clip();
    gfx::TextStyle style { gfx::Font::boldSystemFont(13), gfx::TextAlignment::center, gfx::LineBreakMode::truncateTail,
        1 };
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r = rectForSegment(i);
        bool on = i == selected_;
        c.setFillColor(on ? tint_ : Color::white());
        c.fillRect(r);
        const Segment& s = segments_[i];
        if (s.image) {
            Size is = s.image->size();
            c.drawImage(*s.image, { r.midX() - is.width / 2, r.midY() - is.height / 2, is.width, is.height });
        } else {
            float lh = style.font.lineHeight();
            c.setFillColor(on ? Color::white() : (s.enabled ? Color::gray(0.3f) : Color::gray(0.7f)));
            c.drawText(s.title, { r.x() + 2, r.midY() - lh / 2, r.width() - 4, lh }, style);
        }
        // The divider is drawn at a segment's left edge, so the first segment has none.
        if (i > 0) {
            c.setFillColor(Color::gray(0.55f));
            c.fillRect({ r.x(), r.y(), 1, r.height() });
        }
    }
    // The clip is lifted before the outline is stroked, otherwise the outer half of the line would
    // be cut off. Drawing it last keeps the fills from covering it.
    c.restoreGState();
    c.setStrokeColor(Color::gray(0.55f));
    c.beginPath();
    c.addRoundedRect(b, 5);
    c.strokePath();
}

} // namespace ui
