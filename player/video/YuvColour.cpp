/*
 * Chooses a colour matrix and level range from a stream's tags, then derives the conversion
 * coefficients from the red and blue luma weights alone. The YuvColour from yuv_colour_for() feeds
 * yuv_to_rgb(), while its matrix also selects libswscale's table. The functions keep no state.
 */
#include "player/video/YuvColour.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Pictures this tall and up are HD, whose untagged streams use BT.709.
constexpr int kHdHeight = 720;

struct LumaWeights {
    float kr, kb;
};

LumaWeights weights(YuvMatrix matrix)
{
    switch (matrix) {
    case YuvMatrix::bt709:
        return { 0.2126f, 0.0722f };
    case YuvMatrix::bt2020:
        return { 0.2627f, 0.0593f };
    case YuvMatrix::bt601:
        break;
    }
    return { 0.299f, 0.114f };
}

} // namespace

YuvColour yuv_colour_for(int colorSpace, int colorRange, int height)
{
    YuvColour colour;
    // Only the JPEG tag means full range; an unspecified range counts as limited.
    colour.fullRange = colorRange == AVCOL_RANGE_JPEG;
    switch (colorSpace) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_SMPTE240M:
        colour.matrix = YuvMatrix::bt709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
        colour.matrix = YuvMatrix::bt601;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        colour.matrix = YuvMatrix::bt2020;
        break;
    // Unlisted tags land here as well as missing ones, and the height decides.
    default:
        colour.matrix = height >= kHdHeight ? YuvMatrix::bt709 : YuvMatrix::bt601;
        break;
    }
    return colour;
}

YuvToRgb yuv_to_rgb(YuvColour colour)
{
    const LumaWeights w = weights(colour.matrix);
    // The three weights add up to 1, so green follows from the other two.
    const float kg = 1.0f - w.kr - w.kb;
    // Limited range: luma 16-235 and chroma 16-240 of 255 stretched to the full span.
    const float ys = colour.fullRange ? 1.0f : 255.0f / 219.0f;
    const float cs = colour.fullRange ? 1.0f : 255.0f / 224.0f;
    const float rFromCr = 2.0f * (1.0f - w.kr) * cs;
    const float bFromCb = 2.0f * (1.0f - w.kb) * cs;
    // Solving the luma equation for green gives these terms. In limited-range BT.601, gFromCb is
    // about 0.392 and gFromCr about 0.813; both enter the matrix negated.
    const float gFromCb = 2.0f * w.kb * (1.0f - w.kb) / kg * cs;
    const float gFromCr = 2.0f * w.kr * (1.0f - w.kr) / kg * cs;
    return {
        { ys, ys, ys, 0.0f, -gFromCb, bFromCb, rFromCr, -gFromCr, 0.0f },
        { colour.fullRange ? 0.0f : 16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f },
    };
}

int yuv_sws_colorspace(YuvMatrix matrix)
{
    switch (matrix) {
    case YuvMatrix::bt709:
        return SWS_CS_ITU709;
    case YuvMatrix::bt2020:
        return SWS_CS_BT2020;
    case YuvMatrix::bt601:
        break;
    }
    return SWS_CS_ITU601;
}
