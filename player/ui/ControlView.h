#pragma once
// The track panel of the movie screen: a plain container holding the audio and subtitle
// selectors (and their captions). The movie view fills and styles it.

#include "platform/ui/SegmentedControl.h"
#include "platform/ui/View.h"

#include <memory>

class ControlView : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<ui::SegmentedControl>& SegmentedControl1() const { return segmented_[0]; }
    const std::shared_ptr<ui::SegmentedControl>& SegmentedControl2() const { return segmented_[1]; }
    void setSegmentedControl1(std::shared_ptr<ui::SegmentedControl> control) { segmented_[0] = std::move(control); }
    void setSegmentedControl2(std::shared_ptr<ui::SegmentedControl> control) { segmented_[1] = std::move(control); }

private:
    std::shared_ptr<ui::SegmentedControl> segmented_[2];
};
