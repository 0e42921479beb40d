#pragma once
// A small picture of the movie for its thumbnail.

#include "platform/graphics/Image.h"
#include "player/engine/CoreController.h"
#include "player/video/YV12Picture.h"

#include <memory>

// `picture` in RGB with `subtitle` over it (null: none), turned `rotation` degrees
// counterclockwise to stand upright and stretched over `size` whatever its aspect ratio; null for
// an empty picture and when memory is short.
std::shared_ptr<gfx::Image> picture_snapshot(
    const YV12Picture& picture, int rotation, gfx::Size size, const CoreSubtitleImage* subtitle);
