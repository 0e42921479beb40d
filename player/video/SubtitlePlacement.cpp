/*
 * Turns a subtitle's pixel rectangle into fractions of its canvas, once whole and once clipped to
 * the canvas edges.
 */
#include "player/video/SubtitlePlacement.h"

#include <algorithm>

std::optional<SubtitlePlacement> subtitle_placement(
    const CoreSubtitleImage& subtitle, int pictureWidth, int pictureHeight)
{
    if (subtitle.width <= 0 || subtitle.height <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return std::nullopt;
    const bool canvas = subtitle.canvasWidth > 0 && subtitle.canvasHeight > 0;
    const float cw = float(canvas ? subtitle.canvasWidth : pictureWidth);
    const float ch = float(canvas ? subtitle.canvasHeight : pictureHeight);
    const float left = float(subtitle.x), right = float(subtitle.x + subtitle.width);
    const float top = float(subtitle.y), bottom = float(subtitle.y + subtitle.height);
    SubtitlePlacement placement;
    // On a canvas 1920 wide, x 1800 and width 240 give 0.9375 to 1.0625 here, and 0.9375 to 1 in
    // the shown part.
    placement.image = { left / cw, top / ch, right / cw, bottom / ch };
    placement.shown
        = { std::max(left, 0.0f) / cw, std::max(top, 0.0f) / ch, std::min(right, cw) / cw, std::min(bottom, ch) / ch };
    // A subtitle wholly past an edge has its clipped sides meet or cross: x 2000 on a canvas of
    // 1920 gives 1.04 against 1.
    if (placement.shown.x0 >= placement.shown.x1 || placement.shown.y0 >= placement.shown.y1)
        return std::nullopt;
    return placement;
}
