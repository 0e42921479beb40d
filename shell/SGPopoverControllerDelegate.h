#pragma once
// Told about tap-outside dismissals of a popover; both methods are optional.

class SGPopoverController;

class SGPopoverControllerDelegate {
public:
    virtual ~SGPopoverControllerDelegate() = default;
    // Asked before a tap outside closes the popover; false keeps it open.
    virtual bool popoverControllerShouldDismissPopover(SGPopoverController&) { return true; }
    // After a tap outside started the dismissal. The controller stays alive until this returns.
    virtual void popoverControllerDidDismissPopover2(SGPopoverController&) { }
};
