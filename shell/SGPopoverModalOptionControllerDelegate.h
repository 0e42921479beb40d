#pragma once
// Hears which row of an option menu the user touched.

class SGPopoverModalOptionController;

class SGPopoverModalOptionControllerDelegate {
public:
    virtual ~SGPopoverModalOptionControllerDelegate() = default;
    virtual void sgPopoverModalOptionControllerOptionSelected(SGPopoverModalOptionController&, int option) = 0;
};
