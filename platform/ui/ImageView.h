#pragma once
// Shows an image placed by the content mode; a stretchable image keeps its caps.

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {});
    // Sized to the image.
    explicit ImageView(std::shared_ptr<gfx::Image> image);

    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<gfx::Image> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    void setContentMode(ContentMode mode) override;

    // The image shown now.
    std::shared_ptr<gfx::Image> shownImage() const;
    Size sizeThatFits(Size) const override;
    void drawRect(gfx::Context& context, Rect rect) override;

private:
    void update();
    std::shared_ptr<gfx::Image> image_;
    std::shared_ptr<gfx::Image> highlightedImage_;
    bool highlighted_ = false;
};

} // namespace ui
