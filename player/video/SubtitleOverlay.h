#pragma once
// A picture subtitle drawn over the movie picture. Its rectangle is placed on the picture's quad
// (the canvas spans the whole picture) and drawn through the picture's projection, so it scales,
// crops and turns with the picture; it is blended over whatever drew the picture. The image is
// uploaded once per subtitle, and a picture without one costs nothing.
//
// Main thread only, in the GL context that draws the picture.

#include "player/engine/CoreController.h"
#include "player/video/DisplayProjection.h"

#include <cstdint>
#include <memory>

class SubtitleOverlay {
public:
    // The subtitle shown from now on (null: none).
    void set(std::shared_ptr<const CoreSubtitleImage> image);
    const CoreSubtitleImage* image() const { return image_.get(); }

    // Draws it over a picture of `pictureWidth` x `pictureHeight` storage pixels that was drawn on
    // `quad` through `projection`; leaves blending off.
    void draw(const float projection[16], QuadExtent quad, int pictureWidth, int pictureHeight);

private:
    std::shared_ptr<const CoreSubtitleImage> image_;
    // The image's number among all set, so each is uploaded once.
    uint64_t number_ = 0;
};
