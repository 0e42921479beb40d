/*
 * Labels the style menu's rows 0 to 3 with the slideshow's transition names and hands the delayed
 * choice to the delegate, if one is set.
 */
#include "library/TransitionSelector.h"

#include "library/SlideshowView.h"

TransitionSelector::TransitionSelector(int style)
    : StyleMenuController(style, kSize.width)
{
}

std::string TransitionSelector::titleForStyle(int style) const
{
    return slideshow_transition_label(style);
}

void TransitionSelector::reportStyle(int style)
{
    if (sorterDelegate_)
        sorterDelegate_->slidesShowViewControllerDidUpdateStyle(*this, style);
}
