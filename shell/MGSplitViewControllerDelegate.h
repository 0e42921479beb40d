#pragma once
// What the split container tells the screen that watches it. Every method is optional.

#include "platform/ui/Geometry.h"

#include <optional>

namespace ui {
class BarButtonItem;
class PopoverController;
class ViewController;
} // namespace ui

class MGSplitViewController;

class MGSplitViewControllerDelegate {
public:
    virtual ~MGSplitViewControllerDelegate() = default;

    // Declared for other containers; this one never sends these three.
    virtual void splitViewControllerWillHideViewControllerWithBarButtonItemForPopoverController(
        MGSplitViewController&, ui::ViewController*, ui::BarButtonItem*, ui::PopoverController*)
    {
    }
    virtual void splitViewControllerWillShowViewControllerInvalidatingBarButtonItem(
        MGSplitViewController&, ui::ViewController*, ui::BarButtonItem*)
    {
    }
    virtual void splitViewControllerPopoverControllerWillPresentViewController(
        MGSplitViewController&, ui::PopoverController*, ui::ViewController*)
    {
    }

    virtual void splitViewControllerWillChangeSplitOrientationToVertical(MGSplitViewController&, bool) { }
    virtual void splitViewControllerWillMoveSplitToPosition(MGSplitViewController&, float) { }
    // After every layout: the panes' places (and masterCoverOfDetail) are what they will be.
    virtual void splitViewControllerDidLayoutSubviews(MGSplitViewController&) { }
    // The position to use instead of `proposed`; no answer leaves the container's own bounds.
    virtual std::optional<float> splitViewControllerConstrainSplitPositionSplitViewSize(
        MGSplitViewController&, float /*proposed*/, ui::Size)
    {
        return std::nullopt;
    }
};
