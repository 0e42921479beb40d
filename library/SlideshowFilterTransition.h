#pragma once
// A transition of a view's content through a slideshow filter: what the window last showed of the
// view turns into the view's new content, drawn by a GL layer laid over the view until the end.
// It runs under the same key as the toolkit's layer transitions, so either kind started on the
// view replaces the other one, and it goes when the view goes.

#include "library/SlideshowFilter.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

class SlideshowFilterTransition {
public:
    // The view's new content as a picture of its bounds; asked for at every frame drawn (a picture
    // already uploaded is not uploaded again).
    using PictureSource = std::function<std::shared_ptr<gfx::Image>()>;

    // Starts the transition on `view` over `duration` seconds; `didStop` learns whether it ran to
    // its end. With no picture of the view yet (not in a window, or not drawn), nothing is drawn
    // and the transition only takes its time.
    static void add(ui::View& view, SlideshowFilter filter, double duration, PictureSource newPicture,
        std::function<void(bool finished)> didStop = {});

    // The name of the layer that draws it.
    static constexpr const char* kLayerName = "slideshow filter";
};
