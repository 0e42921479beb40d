#pragma once
// The next picture readied on the engine's thread before its draw request: copied out of the
// engine's buffer (which the engine may reuse once it asked for the draw) and, for the CPU path,
// scaled to the size the main thread last asked for; the main thread takes it when it draws that
// picture.
//
// Thread-safe: lock_ guards the format, the buffer entries and the picture prepared; the scaling
// asked for is atomic.

#include "player/engine/CoreController.h"
#include "player/video/PictureScaler.h"
#include "player/video/YV12Picture.h"
#include "player/video/YuvColour.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class PreparedPicture {
public:
    enum class State { none, copied, scaled };

    // Copies picture `index` of the format (in buffer entry `buffers[index != 0]`, or `decoded`
    // when it comes as the decoder made it) into `picture`, with the colour it is converted by;
    // false when it cannot be copied.
    static bool copy(const CoreDisplayFormat& format, const uint8_t* const buffers[2], unsigned index,
        const CorePicturePlanes* decoded, YV12Picture& picture, YuvColour& colour);

    // The format and buffer entries of the pictures that follow (a width of 0: none); drops the
    // picture prepared.
    void setFormat(const CoreDisplayFormat& format, const uint8_t* const buffers[2]);
    // Pictures are scaled to `width` x `height` as they are prepared (0 x 0: only copied).
    void setScaledSize(int width, int height);

    // On the engine's thread, with the arguments of the draw request that follows.
    void prepare(unsigned index, const CorePicturePlanes* decoded);
    // The picture prepared for `index`, exchanged with `picture`, `colour` and (when scaled)
    // `scaled`; none when no picture was prepared for it.
    State take(unsigned index, YV12Picture& picture, YuvColour& colour, PictureScaler& scaled);

private:
    std::mutex lock_;
    CoreDisplayFormat format_;
    const uint8_t* buffers_[2] = { nullptr, nullptr };
    State state_ = State::none;
    unsigned index_ = 0;
    YV12Picture picture_;
    YuvColour colour_;
    PictureScaler scaled_;
    std::atomic<uint64_t> scaledSize_ { 0 };
};
