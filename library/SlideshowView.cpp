/*
 * Shows one image at a time on black and animates each change of image or style. transitionToImage
 * starts the transition first and swaps the image view afterwards; updateSubviewsTransition picks
 * a toolkit transition or a filter by the style's number. A filter transition calls back into
 * contentPicture for the new content while it runs, so the view must outlive it, which the
 * destructor sees to by cancelling. The filters' images come from loadFilterImages; until that has
 * run they are null.
 */
#include "library/SlideshowView.h"

#include "library/SlideshowFilter.h"
#include "library/SlideshowFilterTransition.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Transition.h"
#include "shell/AppGlobals.h"
#include "shell/UIStrings.h"

#include <algorithm>

namespace {

// Names of the filter styles, from SLIDESHOW_FIRST_FILTER_STYLE on, as the button shows them.
constexpr const char* kFilterStyleNames[] = {
    "Copy Machine",
    "Disintergrade",
    "Disssolve",
    "Flash",
    "Mod",
    "Page Curl",
    "Ripple",
    "Swipe",
};
// Labels are looked up by the style less the first filter style, so a missing name would mean a
// read past the table.
static_assert(std::size(kFilterStyleNames) == SLIDESHOW_STYLE_COUNT - SLIDESHOW_FIRST_FILTER_STYLE);

constexpr ui::TransitionType kToolkitStyles[] = {
    ui::TransitionType::fade,
    ui::TransitionType::moveIn,
    ui::TransitionType::push,
    ui::TransitionType::reveal,
};
// Here the style itself is the index: the four entries are styles 0 to 3, and filters start at 4.
static_assert(std::size(kToolkitStyles) == SLIDESHOW_FIRST_FILTER_STYLE);

// Where an image of `size` shows when scaled to fit `bounds` with its aspect ratio kept.
gfx::Rect fitted(ui::Size size, const ui::Rect& bounds)
{
    // Also keeps the divisions below from dividing by zero.
    if (size.width <= 0 || size.height <= 0)
        return {};
    // The smaller ratio wins, so both sides fit: 400 by 200 in 320 by 480 gives 0.8 and 2.4, hence
    // 320 by 160, placed 160 from the top.
    float s = std::min(bounds.width() / size.width, bounds.height() / size.height);
    float w = size.width * s, h = size.height * s;
    return { bounds.midX() - w / 2, bounds.midY() - h / 2, w, h };
}

} // namespace

// Toolkit styles get the common label with a number counted from 1, filters their own name, and
// any other value an empty string.
std::string slideshow_transition_label(int style)
{
    if (style >= 0 && style < SLIDESHOW_FIRST_FILTER_STYLE)
        return uiStrings[SLIDESHOW_TRANSITION_STRING_SLOT] + std::to_string(style + 1);
    if (style >= SLIDESHOW_FIRST_FILTER_STYLE && style < SLIDESHOW_STYLE_COUNT)
        return kFilterStyleNames[style - SLIDESHOW_FIRST_FILTER_STYLE];
    return {};
}

SlideshowView::SlideshowView(ui::Rect frame)
    : ui::View(frame)
{
    setOpaque(true);
    setNeedsDisplay();
}

SlideshowView::~SlideshowView()
{
    // A filter transition asks this view for its picture: end it while the view is whole.
    ui::Animator::shared().cancel(this, ui::kLayerTransitionKey);
}

void SlideshowView::awakeFromNib()
{
    loadFilterImages(foundation::Bundle::mainBundle());
    if (ui::currentIdiom() == ui::UserInterfaceIdiom::Phone)
        setFrame({ 0, 0, float(screen_width), float(screen_height) });
}

// A resource that isn't found leaves its image null, and the filters then run without it.
void SlideshowView::loadFilterImages(const foundation::Bundle& bundle)
{
    auto load = [&](const char* name, const char* type) -> std::shared_ptr<gfx::Image> {
        std::string path = bundle.pathForResource(name, type);
        return path.empty() ? nullptr : gfx::Image::fromFile(path);
    };
    inputShadingImage_ = load("restrictedshine", "tiff");
    inputMaskImage_ = load("transitionmask", "jpg");
}

// A changed style plays its transition at once over the content already there, with no new image
// needed. Setting the same style again does nothing.
void SlideshowView::setTransitionStyle(int style)
{
    if (style == transitionStyle_)
        return;
    transitionStyle_ = style;
    updateSubviewsTransition();
}

// Only starts the animation; the content is changed by the caller.
void SlideshowView::updateSubviewsTransition()
{
    if (transitionStyle_ >= 0 && transitionStyle_ < SLIDESHOW_FIRST_FILTER_STYLE) {
        ui::Transition transition;
        transition.type = kToolkitStyles[transitionStyle_];
        transition.subtype = ui::TransitionSubtype::fromLeft;
        transition.duration = SLIDESHOW_TRANSITION_DURATION;
        transition.curve = ui::AnimationCurve::linear;
        ui::addTransition(*this, transition);
        return;
    }
    // Styles outside the toolkit range all come here, unknown ones included, which forStyle turns
    // into the ripple. The filter keeps the bounds of this moment.
    auto filter = SlideshowFilter::forStyle(transitionStyle_, bounds(), inputShadingImage_, inputMaskImage_);
    // The closure holds a plain `this`, which is valid only because the destructor cancels the
    // transition.
    SlideshowFilterTransition::add(
        *this, std::move(filter), SLIDESHOW_TRANSITION_DURATION, [this] { return contentPicture(); });
}

// The transition is set up before the old image view goes, so that it starts from what was
// showing. A null image leaves the view plain black.
void SlideshowView::transitionToImage(std::shared_ptr<gfx::Image> image)
{
    updateSubviewsTransition();
    if (currentImageView_) {
        currentImageView_->removeFromSuperview();
        currentImageView_.reset();
    }
    if (!image)
        return;
    // A new view every time, so even the same picture again is a change of content.
    auto imageView = std::make_shared<ui::ImageView>(bounds());
    imageView->setContentMode(ui::ContentMode::scaleAspectFit);
    imageView->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    imageView->setImage(std::move(image));
    addSubview(imageView);
    currentImageView_ = std::move(imageView);
}

void SlideshowView::drawRect(gfx::Context& context, ui::Rect rect)
{
    context.setFillColor(gfx::Color::black());
    context.fillRect(rect);
}

// Paints what the view shows into a bitmap: black, with the image fitted as the image view fits
// it. It is asked for at every frame, so the result is kept until the image or the size changes;
// returning the same picture also spares the renderer a new upload.
std::shared_ptr<gfx::Image> SlideshowView::contentPicture()
{
    auto image = currentImageView_ ? currentImageView_->image() : nullptr;
    ui::Size size = bounds().size;
    if (contentPicture_ && contentPictureImage_ == image && contentPictureSize_ == size)
        return contentPicture_;
    auto context = gfx::BitmapContext::create(size);
    // The kept picture is left as it was, and the renderer draws black for null.
    if (!context)
        return nullptr;
    ui::Rect area { 0, 0, size.width, size.height };
    context->setFillColor(gfx::Color::black());
    context->fillRect(area);
    if (image)
        context->drawImage(*image, fitted(image->size(), area));
    contentPicture_ = context->image();
    // Holding the image itself keeps its address from being reused by another one, which the
    // comparison above would take for the same.
    contentPictureImage_ = std::move(image);
    contentPictureSize_ = size;
    return contentPicture_;
}
