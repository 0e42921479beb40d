/*
 * Shows one of two images, the highlighted one or the normal one, in one of two ways. Every setter
 * that affects the picture ends in update(), which either gives the image to the layer as its
 * content or, for a stretchable image, clears that content and has drawRect paint it.
 */
#include "platform/ui/ImageView.h"

namespace ui {

namespace {
gfx::ContentsGravity gravityOf(ContentMode mode)
{
    switch (mode) {
    case ContentMode::scaleAspectFit:
        return gfx::ContentsGravity::resizeAspect;
    case ContentMode::scaleAspectFill:
        return gfx::ContentsGravity::resizeAspectFill;
    case ContentMode::center:
        return gfx::ContentsGravity::center;
    case ContentMode::top:
        return gfx::ContentsGravity::top;
    case ContentMode::bottom:
        return gfx::ContentsGravity::bottom;
    case ContentMode::left:
        return gfx::ContentsGravity::left;
    case ContentMode::right:
        return gfx::ContentsGravity::right;
    // Modes not listed above fill the bounds without keeping the proportions.
    default:
        return gfx::ContentsGravity::resize;
    }
}
} // namespace

ImageView::ImageView(Rect frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

// The size is read for the base class before the pointer is moved into setImage; a null image
// gives an empty frame.
ImageView::ImageView(std::shared_ptr<gfx::Image> image)
    : View(image ? Rect({ 0, 0 }, image->size()) : Rect())
{
    setUserInteractionEnabled(false);
    setImage(std::move(image));
}

std::shared_ptr<gfx::Image> ImageView::shownImage() const
{
    // Without a highlighted image the normal one stays visible while highlighted.
    return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

void ImageView::setImage(std::shared_ptr<gfx::Image> image)
{
    image_ = std::move(image);
    update();
}

void ImageView::setHighlightedImage(std::shared_ptr<gfx::Image> image)
{
    highlightedImage_ = std::move(image);
    update();
}

void ImageView::setHighlighted(bool h)
{
    highlighted_ = h;
    update();
}

void ImageView::setContentMode(ContentMode mode)
{
    // The base class must store the mode first, because update() reads it back through
    // contentMode().
    View::setContentMode(mode);
    update();
}

void ImageView::update()
{
    auto shown = shownImage();
    // A stretchable image is drawn with its caps; any other is the layer's content, placed by
    // the compositor without a backing store.
    if (shown && shown->isStretchable()) {
        layer().setContents(nullptr);
        setNeedsDisplay();
    } else {
        // The drawer left from an earlier stretchable image has to go before the layer takes the
        // image itself. A null image also comes this way and empties the layer.
        removeContentDrawer();
        layer().setContents(shown);
        layer().setContentsGravity(gravityOf(contentMode()));
    }
}

Size ImageView::sizeThatFits(Size) const
{
    // Measures the normal image even while the highlighted one is shown.
    return image_ ? image_->size() : Size {};
}

void ImageView::drawRect(gfx::Context& context, Rect)
{
    // Checked again at drawing time, and painted over the whole bounds, not just the rectangle
    // passed in.
    auto shown = shownImage();
    if (shown && shown->isStretchable())
        context.drawImage(*shown, bounds());
}

} // namespace ui
