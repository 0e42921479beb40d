#pragma once
// The picture area of the slideshow screen: one picture at a time, scaled to fit on black, and
// every change of picture runs a one-second transition of the chosen style. Styles 0 to 3 are the
// toolkit's fade, move in, push and reveal from the left; 4 to 11 are picture filters drawn with
// GL (any other value draws the ripple).

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

// Seconds every transition takes.
inline constexpr double SLIDESHOW_TRANSITION_DURATION = 1.0;
// Styles 0 to SLIDESHOW_STYLE_COUNT - 1 have a name.
inline constexpr int SLIDESHOW_STYLE_COUNT = 12;
// The first filter style; the transition menus offer the styles below it.
inline constexpr int SLIDESHOW_FIRST_FILTER_STYLE = 4;
// The interface string whose text, followed by the row number, names styles 0 to 3.
inline constexpr int SLIDESHOW_TRANSITION_STRING_SLOT = 82;

// The text the transition button shows for `style`: "<slot 82>1" to "<slot 82>4" for 0 to 3, the
// filter's name for 4 to 11, and the empty string for any other value.
std::string slideshow_transition_label(int style);

class SlideshowView : public ui::View {
public:
    explicit SlideshowView(ui::Rect frame = {});
    ~SlideshowView() override;

    // Set-up when the screen's layout creates the view: the filter images come from the main
    // bundle, and on the phone the view takes the whole screen.
    void awakeFromNib();
    // The shading ("restrictedshine.tiff") and mask ("transitionmask.jpg") images from `bundle`;
    // one that is missing or unreadable stays empty.
    void loadFilterImages(const foundation::Bundle& bundle);

    int transitionStyle() const { return transitionStyle_; }
    // A new value is kept and its transition prepared at once.
    void setTransitionStyle(int style);
    // Shows `image` (null: no picture, only black) with the current style's transition.
    void transitionToImage(std::shared_ptr<gfx::Image> image);
    // Starts the current style's transition: it animates the view's next change of content.
    void updateSubviewsTransition();
    void setFrameSize(ui::Rect rect) { setFrame(rect); }

    // The view of the picture shown, or null.
    const std::shared_ptr<ui::ImageView>& currentImageView() const { return currentImageView_; }
    const std::shared_ptr<gfx::Image>& inputShadingImage() const { return inputShadingImage_; }
    const std::shared_ptr<gfx::Image>& inputMaskImage() const { return inputMaskImage_; }

    void drawRect(gfx::Context& context, ui::Rect rect) override;

private:
    // What the view shows now, as one picture of its bounds (the new side of a filter).
    std::shared_ptr<gfx::Image> contentPicture();

    std::shared_ptr<ui::ImageView> currentImageView_;
    int transitionStyle_ = 0;
    std::shared_ptr<gfx::Image> inputShadingImage_;
    std::shared_ptr<gfx::Image> inputMaskImage_;
    // The last picture made by contentPicture, and what it was made of.
    std::shared_ptr<gfx::Image> contentPicture_;
    std::shared_ptr<gfx::Image> contentPictureImage_;
    ui::Size contentPictureSize_;
};
