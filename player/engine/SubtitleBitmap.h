#pragma once
// Picture subtitles (DVD, DVB, Blu-ray) from their palette form into the image the display draws.

#include "player/engine/CoreController.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

// The bitmap rectangles of `sub` as one image over the smallest rectangle holding them all, on a
// canvas of `canvasWidth` x `canvasHeight` (0 x 0: the picture's own size); null when it shows
// nothing, or when its rectangles are larger than any picture.
std::shared_ptr<const CoreSubtitleImage> subtitle_bitmap_image(
    const AVSubtitle& sub, int canvasWidth, int canvasHeight);
