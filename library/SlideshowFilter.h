#pragma once
// The picture filters that slideshow transitions 4 to 11 run: which filter a style names and the
// inputs it is given for a view's bounds. The drawing lives in SlideshowFilterRenderer.

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <string>

enum class SlideshowFilterKind { copyMachine, disintegrateWithMask, dissolve, flash, mod, pageCurl, ripple, swipe };

class SlideshowFilter {
public:
    // The filter of `style` (4 to 11; any value outside 0 to 11 gives the ripple) for a view whose
    // bounds are `bounds`. The shading and mask images may be null: the filters that use them then
    // run without them.
    static SlideshowFilter forStyle(int style, const gfx::Rect& bounds, std::shared_ptr<gfx::Image> shadingImage,
        std::shared_ptr<gfx::Image> maskImage);

    SlideshowFilterKind kind() const { return kind_; }
    // Where the transition happens and its centre, in the view's bounds space.
    const gfx::Rect& extent() const { return extent_; }
    gfx::Point center() const { return center_; }
    // The direction the effect moves in, in radians, counter-clockwise on screen from the x axis.
    float angle() const { return angle_; }
    const std::shared_ptr<gfx::Image>& shadingImage() const { return shadingImage_; }
    const std::shared_ptr<gfx::Image>& backsideImage() const { return backsideImage_; }
    // The mask, and how it is scaled to cover the extent: vertically by `maskScale`, horizontally
    // by `maskScale * maskAspectRatio`.
    const std::shared_ptr<gfx::Image>& maskImage() const { return maskImage_; }
    float maskScale() const { return maskScale_; }
    float maskAspectRatio() const { return maskAspectRatio_; }

private:
    SlideshowFilter() = default;

    SlideshowFilterKind kind_ = SlideshowFilterKind::ripple;
    gfx::Rect extent_;
    gfx::Point center_;
    float angle_ = 0;
    std::shared_ptr<gfx::Image> shadingImage_;
    std::shared_ptr<gfx::Image> backsideImage_;
    std::shared_ptr<gfx::Image> maskImage_;
    float maskScale_ = 1;
    float maskAspectRatio_ = 1;
};
