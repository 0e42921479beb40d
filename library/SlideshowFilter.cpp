#include "library/SlideshowFilter.h"

namespace {

// The page curls toward the upper left, from the lower right corner.
constexpr float kPageCurlAngle = -0.7853982f;

SlideshowFilterKind kindOfStyle(int style)
{
    switch (style) {
    case 4:
        return SlideshowFilterKind::copyMachine;
    case 5:
        return SlideshowFilterKind::disintegrateWithMask;
    case 6:
        return SlideshowFilterKind::dissolve;
    case 7:
        return SlideshowFilterKind::flash;
    case 8:
        return SlideshowFilterKind::mod;
    case 9:
        return SlideshowFilterKind::pageCurl;
    case 11:
        return SlideshowFilterKind::swipe;
    default:
        return SlideshowFilterKind::ripple;
    }
}

} // namespace

SlideshowFilter SlideshowFilter::forStyle(
    int style, const gfx::Rect& bounds, std::shared_ptr<gfx::Image> shadingImage, std::shared_ptr<gfx::Image> maskImage)
{
    SlideshowFilter f;
    f.kind_ = kindOfStyle(style);
    // Every filter works over the whole view; the ones given no extent would otherwise cover a
    // fixed square in a corner of it.
    f.extent_ = bounds;
    f.center_ = { bounds.midX(), bounds.midY() };
    switch (f.kind_) {
    case SlideshowFilterKind::disintegrateWithMask:
        if (maskImage && maskImage->pixelWidth() > 0 && maskImage->pixelHeight() > 0 && bounds.height() > 0) {
            float scale = bounds.height() / float(maskImage->pixelHeight());
            float widthScale = bounds.width() / float(maskImage->pixelWidth());
            f.maskScale_ = scale;
            f.maskAspectRatio_ = widthScale / scale;
            f.maskImage_ = std::move(maskImage);
        }
        break;
    case SlideshowFilterKind::pageCurl:
        f.angle_ = kPageCurlAngle;
        f.backsideImage_ = shadingImage;
        f.shadingImage_ = std::move(shadingImage);
        break;
    case SlideshowFilterKind::ripple:
        f.shadingImage_ = std::move(shadingImage);
        break;
    default:
        break;
    }
    return f;
}
