#pragma once
// The bar between the two panes of the split container; in the pane-splitter style it carries
// a grip and can be dragged.

#include "platform/ui/View.h"

class MGSplitViewController;

class MGSplitDividerView : public ui::View {
public:
    explicit MGSplitDividerView(ui::Rect frame = {});

    // Not owned: the container owns the divider.
    MGSplitViewController* splitViewController() const { return splitViewController_; }
    void setSplitViewController(MGSplitViewController* controller) { splitViewController_ = controller; }
    bool allowsDragging() const { return allowsDragging_; }
    void setAllowsDragging(bool allows);

    void setFrame(ui::Rect frame) override;
    void drawRect(gfx::Context& context, ui::Rect rect) override;
    void touchesBegan(const ui::Touches&, const ui::Event&) override { }
    void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
    void touchesEnded(const ui::Touches&, const ui::Event&) override { }

private:
    void drawGrip(gfx::Context& context, ui::Rect bounds, bool vertical);

    MGSplitViewController* splitViewController_ = nullptr;
    bool allowsDragging_ = false;
};
