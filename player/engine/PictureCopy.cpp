/*
 * Works out the layout of a picture buffer and fills it from a decoded frame. Planar 4:2:0 and
 * 4:2:2 frames are copied row by row, and other formats are converted by libswscale. The strides,
 * the buffer size and the plane offsets in copy_picture() rest on one layout, Y then V then U, so
 * a change to one must be made in the others.
 */
#include "player/engine/PictureCopy.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
}

namespace {

// The converter writes whole blocks; the buffer keeps this much room after the last plane.
constexpr int CONVERTER_PADDING = 64;

// Rounds up to a multiple of a: 854 with 32 gives 864, while 1920 stays 1920.
int align(int v, int a)
{
    return (v + a - 1) / a * a;
}

void copy_plane(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int row_bytes, int rows)
{
    // Limited by both strides, so a row neither runs into the next one nor reads past its source.
    // A negative source stride, used for bottom-up pictures, walks backwards through memory from
    // the top row.
    int n = row_bytes < dst_stride ? row_bytes : dst_stride;
    if (n > std::abs(src_stride))
        n = std::abs(src_stride);
    for (int y = 0; y < rows; y++)
        memcpy(dst + int64_t(y) * dst_stride, src + int64_t(y) * src_stride, size_t(n));
}

} // namespace

bool picture_shown_as_decoded(const AVFrame* frame)
{
    return (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) && frame->linesize[0] > 0
        && frame->linesize[1] > 0 && frame->linesize[2] > 0;
}

bool picture_copied_directly(int pix_fmt)
{
    return pix_fmt == AV_PIX_FMT_YUV420P || pix_fmt == AV_PIX_FMT_YUVJ420P || picture_chroma_full_height(pix_fmt);
}

bool picture_chroma_full_height(int pix_fmt)
{
    return pix_fmt == AV_PIX_FMT_YUVJ422P || pix_fmt == AV_PIX_FMT_YUV422P;
}

void picture_strides_for(const AVFrame* frame, int strides[3])
{
    if (picture_copied_directly(frame->format)) {
        // The copy is stored top row first even when the frame is bottom-up, so only the size of
        // the stride counts.
        for (int i = 0; i < 3; i++)
            strides[i] = std::abs(frame->linesize[i]);
        return;
    }
    // Rows the converter writes start aligned as this CPU's widest vector wants.
    const int stride_align = int(av_cpu_max_align());
    strides[0] = align(frame->width, stride_align);
    // An odd width rounds its chroma up: 853 pixels need 427 samples, which an alignment of 32
    // makes 448.
    strides[1] = strides[2] = align((frame->width + 1) / 2, stride_align);
}

int64_t picture_buffer_size(int height, const int strides[3])
{
    // For height 480 and strides 640, 320, 320 the planes take 460800 bytes and the spare room
    // 1344, 462144 in all. The 64-bit sums keep huge claimed sizes from overflowing before the
    // caller checks them.
    return int64_t(height) * strides[0] + int64_t(height) * strides[1] / 2 + int64_t(height) * strides[2] / 2
        + CONVERTER_PADDING + 2 * int64_t(strides[0]);
}

bool copy_picture(const AVFrame* frame, VideoPicture* vp, SwsContext** sws)
{
    int h = vp->height;
    uint8_t* y = vp->buffer;
    // At 480 rows with strides 640, 320, 320, V starts at byte 307200 and U at 384000.
    uint8_t* v = y + int64_t(vp->stride[0]) * h;
    uint8_t* u = v + int64_t(vp->stride[1]) * h / 2;
    int chroma_width = (frame->width + 1) / 2;
    if (picture_copied_directly(frame->format)) {
        copy_plane(y, vp->stride[0], frame->data[0], frame->linesize[0], frame->width, h);
        // Full-height chroma keeps every other row.
        int step = picture_chroma_full_height(frame->format) ? 2 : 1;
        // The frame holds U in data[1] and V in data[2], the reverse of the buffer's order, hence
        // the crossed indices. A doubled stride steps over every second row.
        copy_plane(v, vp->stride[1], frame->data[2], frame->linesize[2] * step, chroma_width, h / 2);
        copy_plane(u, vp->stride[2], frame->data[1], frame->linesize[1] * step, chroma_width, h / 2);
        return true;
    }
    *sws = sws_getCachedContext(*sws, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
        frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The context is reused while size and format stay the same and replaced when they change, so
    // the caller must keep the pointer between calls.
    if (!*sws)
        return false;
    // The scaler expects Y, U, V, so the planes and their strides are both swapped back.
    uint8_t* planes[4] = { y, u, v, nullptr };
    int strides[4] = { vp->stride[0], vp->stride[2], vp->stride[1], 0 };
    sws_scale(*sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    return true;
}
