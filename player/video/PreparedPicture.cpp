#include "player/video/PreparedPicture.h"

PreparedPicture::Kept::Kept(PreparedPicture& owner)
    : lock_(owner.lock_)
    , owner_(owner)
{
}

const ScaledPicture* PreparedPicture::Kept::scaledFor(const PixelRect& shown, int rotation)
{
    int width = 0, height = 0;
    ScaledPicture::sizeFor(shown, rotation, &width, &height);
    if (owner_.picture_.empty()
        || !owner_.scaled_.scale(owner_.picture_, owner_.colour_, owner_.number_, width, height))
        return nullptr;
    return &owner_.scaled_;
}

bool PreparedPicture::copy(unsigned index, const CorePicturePlanes* decoded)
{
    ++number_;
    const uint8_t* base = index != 0 ? buffers_[1] : buffers_[0];
    if (format_.width == 0 || !(decoded ? picture_.assign(format_, *decoded) : picture_.assign(format_, base))) {
        picture_.clear();
        return false;
    }
    // A picture copied into the engine's buffer has lost its tags: its size decides.
    const int height = int(format_.height);
    colour_ = decoded ? yuv_colour_for(decoded->colorSpace, decoded->colorRange, height) : yuv_colour_for(0, 0, height);
    return true;
}

void PreparedPicture::setFormat(const CoreDisplayFormat& format, const uint8_t* const buffers[2])
{
    std::lock_guard lock(lock_);
    format_ = format;
    buffers_[0] = buffers[0];
    buffers_[1] = buffers[1];
    readied_ = false;
    picture_.clear();
    scaled_.clear();
}

void PreparedPicture::setScaledSize(int width, int height)
{
    scaledSize_ = uint64_t(uint32_t(width)) << 32 | uint32_t(height);
}

void PreparedPicture::prepare(unsigned index, const CorePicturePlanes* decoded)
{
    std::lock_guard lock(lock_);
    readied_ = copy(index, decoded);
    index_ = index;
    const uint64_t size = scaledSize_;
    const int width = int(size >> 32), height = int(size & 0xffffffff);
    // One that cannot be scaled here is tried again at the draw.
    if (readied_ && width > 0 && height > 0)
        scaled_.scale(picture_, colour_, number_, width, height);
}

bool PreparedPicture::take(unsigned index, const CorePicturePlanes* decoded)
{
    std::lock_guard lock(lock_);
    const bool readied = readied_ && index_ == index;
    readied_ = false;
    return readied || copy(index, decoded);
}
