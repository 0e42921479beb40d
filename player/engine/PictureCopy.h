#pragma once
// Copies a decoded picture into the YV12 picture buffer: the luma plane, then V, then U.

#include "player/engine/VideoState.h"

// Whether `frame` is handed to the display as it is (4:2:0 with rows from the top), not copied.
bool picture_shown_as_decoded(const AVFrame* frame);
// Picture formats copied plane by plane; every other format goes through the scaler.
bool picture_copied_directly(int pix_fmt);
// Whether the chroma planes of `pix_fmt` have full height and are halved when copied.
bool picture_chroma_full_height(int pix_fmt);
// The strides the buffer of a picture of this frame uses.
void picture_strides_for(const AVFrame* frame, int strides[3]);
// Bytes of a YV12 buffer of this geometry (with room for the converter's block writes).
int64_t picture_buffer_size(int height, const int strides[3]);
// Copies `frame` into `vp` (whose geometry matches it); false when it cannot be converted.
bool copy_picture(const AVFrame* frame, VideoPicture* vp, SwsContext** sws);
