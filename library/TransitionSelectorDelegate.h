#pragma once
// Hears the transition chosen in the tablet's transition menu.

class TransitionSelector;

class TransitionSelectorDelegate {
public:
    virtual ~TransitionSelectorDelegate() = default;
    virtual void slidesShowViewControllerDidUpdateStyle(TransitionSelector&, int style) = 0;
};
