#pragma once
// The layer's one copy of the picture and its one scaling. The engine's thread copies each picture
// out of the engine's buffer (which the engine may reuse once it asked for the draw) before its
// draw request and, for the CPU path, scales it to the size the main thread last asked for; the
// main thread draws from the same copy, and scales it again itself when the size shown changes
// (a paused picture at a new size). The copy is always the newest picture: one readied for the
// next draw request may already be drawn when the window redraws before that request comes.
//
// Thread-safe: lock_ guards everything but the scaling asked for, which is atomic; the main
// thread reads the picture and its scaling only through a Kept, which holds the lock.

#include "player/engine/CoreController.h"
#include "player/video/ScaledPicture.h"
#include "player/video/YV12Picture.h"
#include "player/video/YuvColour.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class PreparedPicture {
public:
    // The picture and its scaling, locked while it lives: the engine's thread waits to ready the
    // next picture meanwhile.
    class Kept {
    public:
        const YV12Picture& picture() const { return owner_.picture_; }
        YuvColour colour() const { return owner_.colour_; }
        // Numbers the pictures copied, so each is uploaded once (0: none).
        uint64_t number() const { return owner_.number_; }
        // The picture scaled to the size for `shown` (scaled again unless it is already); null
        // when it cannot be.
        const ScaledPicture* scaledFor(const PixelRect& shown, int rotation);

    private:
        friend class PreparedPicture;
        explicit Kept(PreparedPicture& owner);
        std::unique_lock<std::mutex> lock_;
        PreparedPicture& owner_;
    };

    // The format and buffer entries of the pictures that follow (a width of 0: none); drops the
    // picture.
    void setFormat(const CoreDisplayFormat& format, const uint8_t* const buffers[2]);
    // Pictures are scaled to `width` x `height` as they are readied (0 x 0: only copied).
    void setScaledSize(int width, int height);

    // On the engine's thread, with the arguments of the draw request that follows.
    void prepare(unsigned index, const CorePicturePlanes* decoded);
    // At the draw request for picture `index` (in buffer entry `buffers[index != 0]`, or `decoded`
    // when it comes as the decoder made it): keeps the picture readied for it, or copies it now;
    // false when it cannot be copied (the copy is then empty).
    bool take(unsigned index, const CorePicturePlanes* decoded);
    Kept kept() { return Kept(*this); }

private:
    // Copies picture `index` into `picture_`, with the colour it is converted by; under the lock.
    bool copy(unsigned index, const CorePicturePlanes* decoded);

    std::mutex lock_;
    CoreDisplayFormat format_;
    const uint8_t* buffers_[2] = { nullptr, nullptr };
    // Whether `picture_` is the one readied for the draw request of `index_`.
    bool readied_ = false;
    unsigned index_ = 0;
    YV12Picture picture_;
    YuvColour colour_;
    uint64_t number_ = 0;
    ScaledPicture scaled_;
    std::atomic<uint64_t> scaledSize_ { 0 };
};
