/*
 * Holds one picture between two threads. prepare() copies it under the lock and scales it if a
 * size is set; take() swaps it out if the index matches, which leaves the caller's old buffers
 * here for the next picture. state_ says how far the work got, and a new format or a new prepare()
 * drops what was waiting.
 */
#include "player/video/PreparedPicture.h"

bool PreparedPicture::copy(const CoreDisplayFormat& format, const uint8_t* const buffers[2], unsigned index,
    const CorePicturePlanes* decoded, YV12Picture& picture, YuvColour& colour)
{
    const uint8_t* base = index != 0 ? buffers[1] : buffers[0];
    if (format.width == 0 || !(decoded ? picture.assign(format, *decoded) : picture.assign(format, base)))
        return false;
    // A picture copied into the engine's buffer has lost its tags: its size decides.
    const int height = int(format.height);
    colour = decoded ? yuv_colour_for(decoded->colorSpace, decoded->colorRange, height) : yuv_colour_for(0, 0, height);
    return true;
}

void PreparedPicture::setFormat(const CoreDisplayFormat& format, const uint8_t* const buffers[2])
{
    std::lock_guard lock(lock_);
    format_ = format;
    buffers_[0] = buffers[0];
    buffers_[1] = buffers[1];
    state_ = State::none;
    picture_.clear();
    scaled_.clear();
}

void PreparedPicture::setScaledSize(int width, int height)
{
    // Both sizes share one atomic value, so a reader never pairs an old width with a new height:
    // 1280 x 720 is 0x500000002D0.
    scaledSize_ = uint64_t(uint32_t(width)) << 32 | uint32_t(height);
}

void PreparedPicture::prepare(unsigned index, const CorePicturePlanes* decoded)
{
    std::lock_guard lock(lock_);
    state_ = State::none;
    if (!copy(format_, buffers_, index, decoded, picture_, colour_))
        return;
    index_ = index;
    // Set before scaling, so a picture that fails to scale can still be taken as copied.
    state_ = State::copied;
    const uint64_t size = scaledSize_;
    const int width = int(size >> 32), height = int(size & 0xffffffff);
    if (width == 0 || height == 0)
        return;
    const CorePicturePlanes planes = picture_.planes();
    if (scaled_.scale(planes.data, planes.stride, picture_.width, picture_.height, colour_, width, height))
        state_ = State::scaled;
}

PreparedPicture::State PreparedPicture::take(
    unsigned index, YV12Picture& picture, YuvColour& colour, PictureScaler& scaled)
{
    std::lock_guard lock(lock_);
    const State state = state_;
    // Another index leaves the prepared picture in place.
    if (state == State::none || index_ != index)
        return State::none;
    std::swap(picture, picture_);
    colour = colour_;
    if (state == State::scaled)
        scaled.swap(scaled_);
    state_ = State::none;
    return state;
}
