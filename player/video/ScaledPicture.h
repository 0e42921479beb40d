#pragma once
// The CPU path's scaling policy: the picture is scaled and converted to the size it is shown at
// (at most the largest texture side), before the turn that sets it upright, and scaled again only
// for another picture or another size; a picture scaled on the engine's thread is taken as it is.
// A scaled picture of the size shown is drawn pixel for pixel.
//
// Main thread only.

#include "player/video/DisplayProjection.h"
#include "player/video/PictureScaler.h"
#include "player/video/YV12Picture.h"
#include "player/video/YuvColour.h"

#include <cstdint>

class ScaledPicture {
public:
    // The size a picture shown over `shown` (drawable pixels) and turned `rotation` degrees is
    // scaled to.
    static void sizeFor(const PixelRect& shown, int rotation, int* width, int* height);

    // Scales `picture`, the layer's picture `number`, to the size for `shown` unless it is
    // already; false when it cannot be.
    bool scale(const YV12Picture& picture, YuvColour colour, uint64_t number, const PixelRect& shown, int rotation);
    // The scaler a picture scaled on the engine's thread is exchanged into (its buffers go back
    // there for the next picture); `taken` then says which picture it holds.
    PictureScaler& exchange() { return scaled_; }
    void taken(uint64_t number);
    // Whether it has the size of `shown`.
    bool fits(const PixelRect& shown, int rotation) const;
    void clear();

    const PictureScaler& pixels() const { return scaled_; }
    // A number for each scaling, so each is uploaded once.
    uint64_t scaling() const { return scaling_; }

private:
    PictureScaler scaled_;
    // The picture it holds (0: none).
    uint64_t picture_ = 0;
    uint64_t scaling_ = 0;
};
