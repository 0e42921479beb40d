#pragma once
// The tablet's slideshow transition menu.

#include "library/StyleMenuController.h"
#include "library/TransitionSelectorDelegate.h"

class TransitionSelector : public StyleMenuController {
public:
    static constexpr ui::Size kSize { 160, kMenuHeight };

    // initWithStyle:
    explicit TransitionSelector(int style);

    int imageTransitionType() const { return currentStyle(); }
    // Not owned; the slideshow screen outlives its menu.
    void setSorterDelegate(TransitionSelectorDelegate* d) { sorterDelegate_ = d; }

protected:
    std::string titleForStyle(int style) const override;
    void reportStyle(int style) override;

private:
    TransitionSelectorDelegate* sorterDelegate_ = nullptr;
};
