#pragma once
// The movie picture: the engine's YV12 frames shown by fit, fill or stretch in a GL layer; a
// small snapshot of the current picture; and, while external-screen output is on, each picture
// handed to the external-screen mirror instead.
//
// Each picture is copied out of the engine (which may reuse its buffer once it has asked for the
// picture to be drawn) and kept, so a change of size or mode redraws from it even while paused.
// The layer, an opaque GL layer drawn in place, shows it by one of two renderers (see
// RendererChoice.h): the shader path uploads the planes and lets the GL convert and scale them;
// the CPU path scales and converts the picture to the size it is shown at and the GL copies it.
// The copy, and the CPU path's scaling, are done by `preparePicture` on the engine's thread
// before the draw request; a picture drawn without it is readied on the main thread. Only the
// picture's rectangle is redrawn. It keeps no pointer into the engine's buffer past `stop` or the
// next format.
//
// Main thread only, but for preparePicture, which hands its picture over through PreparedPicture.

#include "platform/graphics/Image.h"
#include "platform/graphics/Layer.h"
#include "player/engine/CoreController.h"
#include "player/video/DisplayProjection.h"
#include "player/video/PreparedPicture.h"
#include "player/video/RendererChoice.h"
#include "player/video/ScaledPicture.h"
#include "player/video/SubtitleOverlay.h"
#include "player/video/YV12Picture.h"
#include "player/video/YuvColour.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Frames drawn on a cleared buffer after each projection change.
constexpr int DISPLAY_CLEAR_FRAMES = 250;

class DisplayLayer : public CorePicturePreparer {
public:
    static std::shared_ptr<DisplayLayer> create();
    ~DisplayLayer() override;
    DisplayLayer(const DisplayLayer&) = delete;
    DisplayLayer& operator=(const DisplayLayer&) = delete;

    // The GL layer to insert as the movie view's bottom sublayer.
    const std::shared_ptr<gfx::Layer>& layer() const { return layer_; }

    // Takes the geometry of the pictures that follow and the buffer entries; drops the picture
    // held so far. 0 for a format no picture can have (no size, strides shorter than the width,
    // a buffer past the limit).
    int startWithFormatBufferTotal(const CoreDisplayFormat& format, void* const* buffers, unsigned total);
    // On the engine's thread: copies the picture `draw` is asked for next (the same arguments)
    // and, for the CPU path, scales it to the size it is shown at.
    void preparePicture(unsigned index, const CorePicturePlanes* decoded) override;
    // Shows the picture of buffer entry `index`, or `decoded` when it comes as the decoder made
    // it (or hands it to the external screen), with `subtitle` over it (null: none).
    void draw(unsigned index, const CorePicturePlanes* decoded = nullptr,
        std::shared_ptr<const CoreSubtitleImage> subtitle = nullptr);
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
    // The renderer drawing the picture: chosen from the VideoRenderer setting, read when the layer
    // is made, and the GL the layer first draws in; none before that.
    std::optional<VideoRenderer> renderer() const { return renderer_; }
    // The colour the current picture is converted by.
    YuvColour colour() const { return colour_; }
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
    // The size of the picture last drawn or handed to the external screen since the format;
    // 0 x 0 when there is none.
    int pictureWidth() const { return pictureWidth_; }
    int pictureHeight() const { return pictureHeight_; }
    // The picture subtitle shown over the picture (null: none).
    const CoreSubtitleImage* subtitle() const { return subtitle_.image(); }
    // The current picture as decoded.
    const YV12Picture& picture() const { return picture_; }

private:
    DisplayLayer();
    void setRotation();
    // Tells the engine's thread the size the CPU path scales to (0: none, left to the main thread).
    void publishScaledSize();
    void forgetPicture();
    // Chooses the renderer for the current GL context.
    void chooseRenderer();
    void drawScaled(const gfx::GLTarget& target, QuadExtent quad);
    void drawPlanes(QuadExtent quad);
    // Counts the current picture as shown the first time it is drawn.
    void countShown();
    void drawGL(const gfx::GLTarget& target);
    // The picture's rectangle in the layer's whole pixels (y down).
    PixelRect pictureRect() const;

    std::shared_ptr<gfx::Layer> layer_;
    std::function<bool()> isLandscape_;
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
    // The decoded picture, kept to redraw from, and its colour.
    YV12Picture picture_;
    YuvColour colour_;
    // The next picture as the engine's thread left it for `draw`.
    PreparedPicture prepared_;
    std::string rendererSetting_;
    std::optional<VideoRenderer> renderer_;
    const void* rendererContext_ = nullptr;
    ScaledPicture scaled_;
    uint64_t countedPicture_ = 0;
    SubtitleOverlay subtitle_;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    // Numbers the pictures handed over.
    uint64_t pictureNumber_ = 0;
    int shown_ = 0;
    std::function<void(int)> pictureShown_;
    int backingWidth_ = 0, backingHeight_ = 0;
    ProjectionBounds bounds_;
    float projectionMatrix_[16];
};
