#pragma once
// Where a picture subtitle lies on the picture it is shown over, wherever that picture is drawn
// (the window's GL layer, the external screen, the thumbnail).

#include "player/engine/CoreController.h"

#include <optional>

// Rectangles as fractions of the picture: (0, 0) its top left corner, (1, 1) its bottom right.
struct PictureFraction {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct SubtitlePlacement {
    // The whole image, and the part of it that shows: what lies past the canvas is cut off.
    PictureFraction image;
    PictureFraction shown;
};

// The placement of `subtitle` over a picture of `pictureWidth` x `pictureHeight` storage pixels:
// its canvas spans the whole picture, and a subtitle that names no canvas lies on the picture's
// own pixels. None when nothing of it shows.
std::optional<SubtitlePlacement> subtitle_placement(
    const CoreSubtitleImage& subtitle, int pictureWidth, int pictureHeight);
