#pragma once
// How a picture's Y'CbCr values become RGB: the matrix of its colour space and the span of its
// levels. Both renderers convert by it, so a clip shows the same colours on either.

enum class YuvMatrix { bt601, bt709, bt2020 };

struct YuvColour {
    YuvMatrix matrix = YuvMatrix::bt601;
    // Levels span 0-255 rather than 16-235 (chroma 16-240).
    bool fullRange = false;
    bool operator==(const YuvColour&) const = default;
};

// The colour of a picture of `height` rows from its stream's tags (FFmpeg's colour space and
// range values). An untagged picture is taken as BT.709 from HD heights up and BT.601 below, in
// limited range, as broadcast pictures of those sizes are.
YuvColour yuv_colour_for(int colorSpace, int colorRange, int height);

// The conversion of (Y, Cb, Cr) in 0..1: rgb = matrix * (yuv - offset), the matrix in columns as
// GLSL's mat3 takes it.
struct YuvToRgb {
    float matrix[9];
    float offset[3];
};
YuvToRgb yuv_to_rgb(YuvColour colour);

// libswscale's coefficient table index (SWS_CS_*) of the matrix.
int yuv_sws_colorspace(YuvMatrix matrix);
