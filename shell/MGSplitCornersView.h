#pragma once
// One pair of small corner pieces at an end of the divider: filled outside a quarter circle
// so that the panes beside the divider look rounded.

#include "platform/ui/View.h"

class MGSplitViewController;

enum MGCornersPosition {
    MGCornersPositionLeadingVertical = 0, // top pair
    MGCornersPositionTrailingVertical = 1, // bottom pair
    MGCornersPositionLeadingHorizontal = 2, // left pair
    MGCornersPositionTrailingHorizontal = 3, // right pair
};

class MGSplitCornersView : public ui::View {
public:
    explicit MGSplitCornersView(ui::Rect frame = {});

    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float radius);
    // Not owned.
    MGSplitViewController* splitViewController() const { return splitViewController_; }
    void setSplitViewController(MGSplitViewController* controller) { splitViewController_ = controller; }
    int cornersPosition() const { return cornersPosition_; }
    void setCornersPosition(int position);
    ui::Color cornerBackgroundColor() const { return cornerBackgroundColor_; }
    void setCornerBackgroundColor(ui::Color color);

    void setFrame(ui::Rect frame) override;
    void drawRect(gfx::Context& context, ui::Rect rect) override;

private:
    float cornerRadius_ = 0;
    MGSplitViewController* splitViewController_ = nullptr;
    int cornersPosition_ = MGCornersPositionLeadingVertical;
    ui::Color cornerBackgroundColor_ = ui::Color::black();
};
