/*
 * Converts a touch's stored window position into a view's space, and picks an event's touches by
 * view.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

Point Touch::locationInView(const View* view) const
{
    if (!view)
        return location_;
    return view->convertPointFromView(location_, nullptr);
}

Point Touch::previousLocationInView(const View* view) const
{
    if (!view)
        return previous_;
    return view->convertPointFromView(previous_, nullptr);
}

Touches Event::touchesForView(const View* view) const
{
    Touches out;
    // Matches the exact view, so touches that began in its subviews are left out.
    for (Touch* t : touches_)
        if (t->view() == view)
            out.push_back(t);
    return out;
}

} // namespace ui
