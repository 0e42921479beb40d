/*
 * Keeps one mirror whose output size doubles as its state: zero means stopped. A picture that
 * arrives while stopped only triggers a start attempt and is not shown itself. Once the size is
 * set, pictures are converted into a reused buffer, wrapped as an image, turned upright with the
 * subtitle when needed, and handed to the display. Stopping zeroes the size, frees the buffer and
 * closes the output.
 */
#include "player/video/TVOutManager.h"

#include "platform/foundation/SystemLog.h"
#include "player/video/UprightImage.h"
#include "player/video/Yuv420ToRgb32.h"

#include <mutex>
#include <new>

namespace {
std::mutex instanceLock;
TVOutManager* instance = nullptr;
} // namespace

TVOutManager& TVOutManager::sharedInstance()
{
    // The lock covers only the creation and reading of the pointer, not the calls then made on the
    // instance.
    std::lock_guard lock(instanceLock);
    if (!instance)
        instance = new TVOutManager();
    return *instance;
}

bool TVOutManager::running()
{
    std::lock_guard lock(instanceLock);
    return instance != nullptr;
}

void TVOutManager::setDisplay(std::shared_ptr<ExternalDisplay> display)
{
    // The old display must close its own output before it is replaced; afterwards stopTVOut would
    // reach the new one.
    if (TV_W_ > 0)
        stopTVOut();
    display_ = std::move(display);
}

ExternalDisplay& TVOutManager::display()
{
    if (!display_)
        display_ = make_window_system_display();
    return *display_;
}

int TVOutManager::widestMode(const std::vector<ExternalDisplay::Mode>& modes)
{
    int best = -1;
    // The strict comparison keeps the first of equal widths: 1280, 1920, 1920 gives index 1. Modes
    // without a positive size are skipped.
    for (size_t i = 0; i < modes.size(); i++)
        if (modes[i].width > 0 && modes[i].height > 0 && (best < 0 || modes[i].width > modes[size_t(best)].width))
            best = int(i);
    return best;
}

void TVOutManager::startTVOut()
{
    ExternalDisplay& d = display();
    if (!d.hasKeyWindow())
        return;
    if (d.screenCount() < 2) {
        foundation::NSLog("TVOutManager: startTVOut failed (no external screens detected)");
        return;
    }
    d.closeOutput();
    std::vector<ExternalDisplay::Mode> modes = d.externalModes();
    int chosen = widestMode(modes);
    if (chosen < 0) {
        foundation::NSLog("TVOutManager: startTVOut failed (the external screen offers no mode)");
        return;
    }
    d.openOutput(chosen);
    TV_W_ = modes[size_t(chosen)].width;
    TV_H_ = modes[size_t(chosen)].height;
    done_ = false;
}

void TVOutManager::stopTVOut()
{
    TV_W_ = 0;
    TV_H_ = 0;
    // Swapping with an empty vector gives the memory back, which clear() alone would not do.
    std::vector<uint8_t>().swap(buffer_);
    done_ = true;
    if (display_)
        display_->closeOutput();
}

void TVOutManager::updateTVOut2StrideWidthHeight(const uint8_t* const planes[3], const int strides[3], int width,
    int height, int rotation, const CoreSubtitleImage* subtitle)
{
    if (TV_W_ < 1 || TV_H_ < 1) {
        startTVOut();
        return;
    }
    if (!planes || !strides || width < 1 || height < 1)
        return;
    // Padded to the converter's block size; sized in 64 bits.
    int64_t stride = yuv420_rgb32_padded_stride(width);
    int64_t bytes = yuv420_rgb32_buffer_bytes(width, height);
    // The stride counts pixels of four bytes, and the image below takes its byte stride as an int.
    if (bytes <= 0 || stride * 4 > INT32_MAX)
        return;
    if (int64_t(buffer_.size()) < bytes) {
        try {
            buffer_.resize(size_t(bytes));
        } catch (const std::bad_alloc&) {
            std::vector<uint8_t>().swap(buffer_);
            foundation::NSLog("TVOutManager: no memory for a %dx%d picture", width, height);
            return;
        }
    }
    // The engine's order has V before U and the converter is given U first, so planes and strides
    // are swapped together.
    const uint8_t* lumaUV[3] = { planes[0], planes[2], planes[1] };
    const int lumaUVStrides[3] = { strides[0], strides[2], strides[1] };
    yuv420_to_rgb32_neon(lumaUV, lumaUVStrides, buffer_.data(), int(stride), width, height);
    // The image copies the pixels, so the buffer is free for the next picture.
    auto image = gfx::Image::fromPixels(buffer_.data(), width, height, int(stride * 4), gfx::PixelFormat::RGBX8);
    // A phone's recording is turned upright here as on the device screen, and a picture subtitle
    // lies over it as there.
    if (image && (rotation != 0 || subtitle))
        image = upright_image(*image, rotation, upright_size(*image, rotation), subtitle);
    if (image)
        display().showPicture(std::move(image));
}
