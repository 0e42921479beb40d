#pragma once
// The split container: the detail pane across the whole width with the master pane laid
// over its leading side, then the divider.

#include "platform/ui/ViewController.h"

class MGSplitViewController : public ui::ViewController {
public:
    // initWithSize: the container's view gets `frame`; the panes come from app_delegate,
    // which must hold both before the container is made.
    explicit MGSplitViewController(ui::Rect frame);

    float getSplitPosition() const { return splitPosition_; }
    void layoutSubviews();

protected:
    void loadView() override;

private:
    ui::Rect frame_;
    float splitPosition_;
    float splitWidth_ = 1;
    std::shared_ptr<ui::ViewController> master_;
    std::shared_ptr<ui::ViewController> detail_;
    std::shared_ptr<ui::View> divider_;
};
