#pragma once
// A picture turned the way its recording says, with its picture subtitle over it, so it reads
// upright wherever it is shown as an image (the thumbnail, the external screen).

#include "platform/graphics/Image.h"
#include "player/engine/CoreController.h"

#include <memory>

// `image` with `subtitle` over it (null: none), turned `rotation` degrees counterclockwise (0, 90,
// 180 or 270, as the container tags it) and stretched over `size`; null when no bitmap of that
// size can be made.
std::shared_ptr<gfx::Image> upright_image(
    const gfx::Image& image, int rotation, gfx::Size size, const CoreSubtitleImage* subtitle = nullptr);

// The size of `image` once turned `rotation` degrees.
gfx::Size upright_size(const gfx::Image& image, int rotation);
