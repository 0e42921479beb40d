#include "player/video/UprightImage.h"

#include "platform/graphics/Context.h"
#include "player/video/DisplayProjection.h"

#include <cmath>

std::shared_ptr<gfx::Image> upright_image(const gfx::Image& image, int rotation, gfx::Size size)
{
    auto context = gfx::BitmapContext::create(size);
    if (!context)
        return nullptr;
    // Rows run down here, so a counterclockwise turn is a negative angle.
    gfx::Size drawn = display_rotation_is_across(rotation) ? gfx::Size { size.height, size.width } : size;
    context->translateCTM(size.width / 2, size.height / 2);
    context->rotateCTM(-float(rotation) * float(M_PI) / 180);
    context->drawImage(image, gfx::Rect(-drawn.width / 2, -drawn.height / 2, drawn.width, drawn.height));
    return context->image();
}

gfx::Size upright_size(const gfx::Image& image, int rotation)
{
    const float width = float(image.pixelWidth()), height = float(image.pixelHeight());
    return display_rotation_is_across(rotation) ? gfx::Size { height, width } : gfx::Size { width, height };
}
