#include "player/engine/EngineBridge.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineMath.h"
#include "player/engine/PictureCopy.h"
#include "player/engine/PlayerEngine.h"

#include <cstdio>

extern "C" {
#include <libavutil/display.h>
}

// Largest picture buffer accepted (a corrupt stream can claim any size).
constexpr int64_t MAX_PICTURE_BUFFER = int64_t(1) << 30;

namespace {

// A phone records its sensor's rows and says in the container how to turn them upright.
int picture_rotation(const AVStream* st)
{
    size_t size = 0;
    const uint8_t* matrix = st ? av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size) : nullptr;
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    return display_rotation(av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)));
}

} // namespace

void alloc_picture(VideoState* is)
{
    VideoPicture* vp = &is->pictq[is->pictq_windex];
    uint8_t* old = vp->buffer;
    if (vp->stride[0] == 0) {
        vp->stride[0] = (vp->width + 31) & ~31;
        vp->stride[1] = vp->stride[2] = vp->stride[0] / 2;
    }
    int64_t size = picture_buffer_size(vp->height, vp->stride);
    uint8_t* buffer = nullptr;
    if (!vp->as_decoded && vp->width > 0 && vp->height > 0 && size <= MAX_PICTURE_BUFFER)
        buffer = static_cast<uint8_t*>(av_mallocz(size_t(size)));
    if (!buffer && !vp->as_decoded)
        fprintf(stderr, "cannot allocate a %dx%d picture\n", vp->width, vp->height);
    vp->buffer = buffer;

    if ((buffer || vp->as_decoded) && is->pictq_windex == 0) {
        int w = vp->width;
        int h = vp->height;
        player_video_width = w;
        player_video_height = h;
        int d = w;
        if (is->video_st && is->video_dec) {
            // The container's sample aspect, else the codec's.
            AVRational sar = is->video_st->sample_aspect_ratio;
            if (sar.num < 1 || sar.den < 1)
                sar = is->video_dec->sample_aspect_ratio;
            d = display_width(w, sar);
        }
        // The display takes the new buffer before the old one goes.
        request_start_render(d, w, h, vp->stride, buffer, 0, picture_rotation(is->video_st));
    }
    av_free(old);

    std::lock_guard lock(is->pictq_mutex);
    vp->allocated = 1;
    is->pictq_cond.notify_all();
}
