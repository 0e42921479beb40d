/*
 * Keeps one scaled picture, known by its number and size, and scales again when either differs.
 * Each new content, scaled here or taken by exchange, raises scaling_, which tells the uploader
 * that the pixels changed.
 */
#include "player/video/ScaledPicture.h"

#include "platform/foundation/SystemLog.h"

#include <algorithm>
#include <utility>

namespace {

// Largest side of the picture's texture.
constexpr int kMaxTextureSide = 4096;

} // namespace

void ScaledPicture::sizeFor(const PixelRect& shown, int rotation, int* width, int* height)
{
    *width = std::clamp(int(shown.x1 - shown.x0), 1, kMaxTextureSide);
    *height = std::clamp(int(shown.y1 - shown.y0), 1, kMaxTextureSide);
    // The size is for the picture before its turn: shown 608 x 1080 and turned across, it is
    // scaled to 1080 x 608.
    if (display_rotation_is_across(rotation))
        std::swap(*width, *height);
}

bool ScaledPicture::scale(
    const YV12Picture& picture, YuvColour colour, uint64_t number, const PixelRect& shown, int rotation)
{
    int width = 0, height = 0;
    sizeFor(shown, rotation, &width, &height);
    if (picture_ == number && scaled_.width() == width && scaled_.height() == height)
        return true;
    const CorePicturePlanes planes = picture.planes();
    if (!scaled_.scale(planes.data, planes.stride, picture.width, picture.height, colour, width, height)) {
        foundation::NSLog("video: cannot scale a %dx%d picture to %dx%d", picture.width, picture.height, width, height);
        // The scaler is empty now, so no number may claim its contents.
        picture_ = 0;
        return false;
    }
    picture_ = number;
    ++scaling_;
    return true;
}

void ScaledPicture::taken(uint64_t number)
{
    // Call this after the exchange, or the number would name the previous pixels.
    picture_ = number;
    ++scaling_;
}

bool ScaledPicture::fits(const PixelRect& shown, int rotation) const
{
    // Past the largest texture the picture is smoothed to its size on screen.
    const bool across = display_rotation_is_across(rotation);
    const int shownWidth = int(shown.x1 - shown.x0), shownHeight = int(shown.y1 - shown.y0);
    return (across ? shownHeight : shownWidth) == scaled_.width()
        && (across ? shownWidth : shownHeight) == scaled_.height();
}

void ScaledPicture::clear()
{
    scaled_.clear();
    // scaling_ keeps counting, so a later picture cannot repeat a number already uploaded.
    picture_ = 0;
}
