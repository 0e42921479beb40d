/*
 * Draws a picture into a new bitmap through a transform that puts the origin at the bitmap's
 * centre and turns the axes. Picture and subtitle are both placed in those turned axes, so one
 * rotation serves them both. upright_size gives the size that keeps the picture's proportions; a
 * size of another shape stretches it.
 */
#include "player/video/UprightImage.h"

#include "platform/graphics/Context.h"
#include "player/video/DisplayProjection.h"
#include "player/video/SubtitlePlacement.h"

#include <cmath>

namespace {

// `fraction` of the picture drawn over `picture`.
gfx::Rect fraction_of(const gfx::Rect& picture, const PictureFraction& fraction)
{
    return gfx::Rect(picture.x() + fraction.x0 * picture.width(), picture.y() + fraction.y0 * picture.height(),
        (fraction.x1 - fraction.x0) * picture.width(), (fraction.y1 - fraction.y0) * picture.height());
}

void draw_subtitle(
    gfx::Context& context, const CoreSubtitleImage& subtitle, const gfx::Image& image, const gfx::Rect& picture)
{
    const auto placement = subtitle_placement(subtitle, image.pixelWidth(), image.pixelHeight());
    if (!placement)
        return;
    auto overlay = gfx::Image::fromPixels(subtitle.rgba.data(), subtitle.width, subtitle.height, subtitle.width * 4,
        gfx::PixelFormat::RGBA8Premultiplied);
    if (!overlay)
        return;
    // Set after the picture is drawn, so only the overlay is cut. The whole image is then drawn at
    // its own scale, and the clip hides what lies past the canvas.
    context.clipToRect(fraction_of(picture, placement->shown));
    context.drawImage(*overlay, fraction_of(picture, placement->image));
}

} // namespace

std::shared_ptr<gfx::Image> upright_image(
    const gfx::Image& image, int rotation, gfx::Size size, const CoreSubtitleImage* subtitle)
{
    auto context = gfx::BitmapContext::create(size);
    if (!context)
        return nullptr;
    // Rows run down here, so a counterclockwise turn is a negative angle.
    gfx::Size drawn = display_rotation_is_across(rotation) ? gfx::Size { size.height, size.width } : size;
    // For 90 degrees, a 1920x1080 picture and a 1080x1920 bitmap, the rectangle drawn is 1920x1080
    // from (-960, -540), which the turn fits to the bitmap.
    context->translateCTM(size.width / 2, size.height / 2);
    context->rotateCTM(-float(rotation) * float(M_PI) / 180);
    const gfx::Rect picture(-drawn.width / 2, -drawn.height / 2, drawn.width, drawn.height);
    context->drawImage(image, picture);
    // It lies on the picture and turns with it.
    if (subtitle)
        draw_subtitle(*context, *subtitle, image, picture);
    return context->image();
}

gfx::Size upright_size(const gfx::Image& image, int rotation)
{
    const float width = float(image.pixelWidth()), height = float(image.pixelHeight());
    return display_rotation_is_across(rotation) ? gfx::Size { height, width } : gfx::Size { width, height };
}
