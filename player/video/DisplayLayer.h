#pragma once
// The movie picture: the engine's YV12 frames drawn with GL ES 2 into a GL layer (three luminance
// textures turned into RGB by a shader), scaled by fit, fill or stretch; a small snapshot of the
// current picture; and, while external-screen output is on, each picture handed to the
// external-screen mirror instead.
//
// Main thread only. The picture is drawn when the window composes, after the engine's draw
// request has returned and the engine may reuse or free its buffer, so each drawn frame's planes
// are copied during the request; the layer keeps no pointer into the engine's buffer past `stop`
// or the next format.

#include "platform/graphics/Image.h"
#include "platform/graphics/Layer.h"
#include "player/engine/CoreController.h"
#include "player/video/DisplayProjection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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
    void clear();
    // Copies the picture out of a buffer of the engine's layout (luma, V, U; chroma height / 2
    // rows with the format's strides). An odd last row repeats the chroma row above it. False,
    // and empty, when the format is unusable or memory is short.
    bool assign(const CoreDisplayFormat& format, const uint8_t* base);
};

// Largest picture buffer accepted from a format (a corrupt stream can claim any size).
constexpr int64_t DISPLAY_MAX_PICTURE_BYTES = int64_t(1) << 30;
// Frames drawn on a cleared buffer after each projection change.
constexpr int DISPLAY_CLEAR_FRAMES = 250;

class DisplayLayer {
public:
    static std::shared_ptr<DisplayLayer> create();
    ~DisplayLayer();
    DisplayLayer(const DisplayLayer&) = delete;
    DisplayLayer& operator=(const DisplayLayer&) = delete;

    // The GL layer to insert as the movie view's bottom sublayer.
    const std::shared_ptr<gfx::Layer>& layer() const { return layer_; }

    // Takes the geometry of the pictures that follow and the buffer entries; drops the picture
    // held so far. 0 for a format no picture can have (no size, strides shorter than the width,
    // a buffer past the limit).
    int startWithFormatBufferTotal(const CoreDisplayFormat& format, void* const* buffers, unsigned total);
    // Shows the picture of buffer entry `index` (or hands it to the external screen).
    void draw(unsigned index);
    // Forgets the format, the buffer entries and the picture; the layer then shows nothing.
    void stop();
    // The current picture at the idiom's thumbnail size; null before the first picture of a
    // format, after `stop`, and when memory is short.
    std::shared_ptr<gfx::Image> snapshot();

    int fillScreen() const { return fillScreen_; }
    // The caller then sends `display`.
    void setFillScreen(int mode) { fillScreen_ = mode; }
    bool TVOutEnabled() const { return TVOutEnabled_; }
    void toggleTVOut(bool on) { TVOutEnabled_ = on; }
    void clearScreen();
    // Recomputes the projection and redraws.
    void display();

    // Called each time a new picture of the playback reaches the window, with the count so far.
    void setPictureShownHandler(std::function<void(int shown)> handler) { pictureShown_ = std::move(handler); }
    // Whether the picture last handed over will be drawn into the window (not while the
    // application is in the background or the pictures go to the external screen).
    bool drawsToWindow() const;
    // Pictures of this playback drawn so far (each once, however often the window redraws);
    // `stop` logs the count and starts again from 0.
    int picturesShown() const { return shown_; }

    // The interface orientation (landscape: true); the projection is kept while it is portrait.
    void setLandscapeSource(std::function<bool()> isLandscape) { isLandscape_ = std::move(isLandscape); }
    // The snapshot's size in points: 140 x 90 on the phone, 150 x 100 on the tablet.
    static gfx::Size snapshotSize();

    int frameNow() const { return frameNow_; }
    const CoreDisplayFormat& fmt() const { return fmt_; }
    const ProjectionBounds& projection() const { return bounds_; }
    bool isClearing() const { return clearScreen_; }
    int clearCount() const { return tt_; }
    // The copied picture (empty when there is none).
    const YV12Picture& picture() const { return picture_; }

private:
    DisplayLayer();
    void setRotation();
    void drawGL(const gfx::GLTarget& target);
    // The picture's rectangle in the layer's whole pixels (y down).
    PixelRect pictureRect() const;
    // Whether the area the compositor redraws in place lies inside the picture.
    bool scissorInsidePicture() const;

    std::shared_ptr<gfx::Layer> layer_;
    std::function<bool()> isLandscape_;
    // Guards the frame state that `stop` resets (all of it is used on the main thread only).
    std::mutex lock_;
    int frameNow_ = -1;
    CoreDisplayFormat fmt_;
    int fillScreen_ = DisplayScalingFit;
    bool TVOutEnabled_ = false;
    bool clearScreen_ = false;
    int tt_ = 0;
    int w_ = 0, h_ = 0, dw_ = 0;
    // Degrees counterclockwise that turn the picture upright.
    int rotation_ = 0;
    const uint8_t* imageBase_[2] = { nullptr, nullptr };
    YV12Picture picture_;
    // The chroma planes interleaved for upload.
    std::vector<uint8_t> chroma_;
    // Counts the pictures copied in, so each is uploaded once.
    uint64_t pictureNumber_ = 0;
    int shown_ = 0;
    std::function<void(int)> pictureShown_;
    int backingWidth_ = 0, backingHeight_ = 0;
    ProjectionBounds bounds_;
    float projectionMatrix_[16];
};
