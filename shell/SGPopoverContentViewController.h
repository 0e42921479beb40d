#pragma once
// What a popover's content may add to an ordinary screen: whether it is modal, and a link
// back to the popover that shows it. The content size, the view and the appearance calls are
// the screen's own.

#include <memory>

class SGPopoverController;

class SGPopoverContentViewController {
public:
    virtual ~SGPopoverContentViewController() = default;

    // A modal content gets no tap-outside dismissal.
    virtual bool modalInPopover() const { return false; }

    // Weak: the popover owns its content, not the other way round.
    std::shared_ptr<SGPopoverController> sgParentPopoverController() const { return parent_.lock(); }
    void setSgParentPopoverController(std::weak_ptr<SGPopoverController> parent) { parent_ = std::move(parent); }

private:
    std::weak_ptr<SGPopoverController> parent_;
};
