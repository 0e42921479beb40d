#pragma once
// One picture copied out of the engine's buffer, its planes tightly packed.

#include "player/engine/CoreController.h"

#include <cstdint>
#include <vector>

// Largest picture buffer accepted from a format (a corrupt stream can claim any size).
constexpr int64_t DISPLAY_MAX_PICTURE_BYTES = int64_t(1) << 30;

// The planes of a buffer of the engine's layout: luma, then V, then U, each chroma plane height / 2
// rows with the format's strides.
CorePicturePlanes yv12_buffer_planes(const CoreDisplayFormat& format, const uint8_t* base);

// Planes of one picture, tightly packed: luma, then V, then U, chroma (width + 1) / 2 samples by
// (height + 1) / 2 rows.
struct YV12Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* luma() const { return bytes.data(); }
    const uint8_t* v() const { return bytes.data() + int64_t(width) * height; }
    const uint8_t* u() const { return v() + int64_t(chromaWidth()) * chromaHeight(); }
    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    bool empty() const { return bytes.empty(); }
    // Y, U, V and their strides.
    CorePicturePlanes planes() const;
    void clear();
    // Copies the picture out of a buffer of the engine's layout (luma, V, U; chroma height / 2
    // rows with the format's strides). An odd last row repeats the chroma row above it. False,
    // and empty, when the format is unusable or memory is short.
    bool assign(const CoreDisplayFormat& format, const uint8_t* base);
    // The same from a picture handed over as decoded (all its chroma rows).
    bool assign(const CoreDisplayFormat& format, const CorePicturePlanes& planes);

private:
    bool copy(const CoreDisplayFormat& format, const CorePicturePlanes& planes, int64_t sourceRows);
};
