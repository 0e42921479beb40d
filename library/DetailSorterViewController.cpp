/*
 * Answers the base menu's two hooks: titles come from grid_style_title, and a reported style goes
 * to the delegate if one is set.
 */
#include "library/DetailSorterViewController.h"

#include "shell/SGPopoverModalOptionController.h"

DetailSorterViewController::DetailSorterViewController(int style)
    : StyleMenuController(style, kSize.width)
{
}

std::string DetailSorterViewController::titleForStyle(int style) const
{
    return grid_style_title(style);
}

void DetailSorterViewController::reportStyle(int style)
{
    if (sorterDelegate_)
        sorterDelegate_->detailSorterViewControllerDidUpdateStyle(*this, style);
}
