/*
 * Turns decoded pictures into GL drawing in two stages that meet in picture_. Once
 * startWithFormatBufferTotal has fixed the geometry, draw takes the picture made ready on the
 * engine's thread, or copies it on the spot, and then only marks the layer as needing display. The
 * layer later calls drawGL, which renews the projection if the framebuffer size changed, picks a
 * renderer and draws the picture and its subtitle. pictureNumber_ links the stages by telling a
 * new picture from a redraw of the old one.
 */
#include "player/video/DisplayLayer.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Screen.h"
#include "player/video/ExternalScreenPicture.h"
#include "player/video/PictureDamage.h"
#include "player/video/PictureSnapshot.h"
#include "player/video/ScaledPictureGL.h"
#include "player/video/VideoGL.h"
#include "player/video/YuvPlanesGL.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"

#include <GLES2/gl2.h>

#include <utility>

std::shared_ptr<DisplayLayer> DisplayLayer::create()
{
    std::shared_ptr<DisplayLayer> display(new DisplayLayer());
    std::weak_ptr<DisplayLayer> weak = display;
    // The closure holds a weak pointer because this object owns the layer: a strong one would form
    // a cycle and the destructor would not run.
    display->layer_->setGLDrawer([weak](const gfx::GLTarget& target) {
        if (auto self = weak.lock())
            self->drawGL(target);
    });
    return display;
}

DisplayLayer::DisplayLayer()
    : layer_(gfx::Layer::create())
    , isLandscape_([] { return true; })
    , rendererSetting_(video_renderer_setting())
{
    fmt_.aspect = -1.0f;
    layer_->setName("DisplayLayer");
    mat4_identity(projectionMatrix_);
}

DisplayLayer::~DisplayLayer()
{
    // Others can hold the layer through layer() and outlive this object, so the drawer is taken
    // off it.
    layer_->setGLDrawer(nullptr);
}

// Set fmt_ and imageBase_ before calling this, since both are passed on to prepared_.
// pictureNumber_ is left running, so numbers do not repeat from one playback to the next.
void DisplayLayer::forgetPicture()
{
    prepared_.setFormat(fmt_, imageBase_);
    picture_.clear();
    scaled_.clear();
    subtitle_.set(nullptr);
    pictureWidth_ = pictureHeight_ = 0;
}

int DisplayLayer::startWithFormatBufferTotal(const CoreDisplayFormat& format, void* const* buffers, unsigned total)
{
    imageBase_[0] = imageBase_[1] = nullptr;
    const int64_t w = format.width, h = format.height;
    // Chroma width rounds up: a picture 5 pixels wide needs chroma rows of at least 3.
    const int64_t cw = (w + 1) / 2;
    bool usable = w >= 1 && h >= 1 && format.stride[0] >= w && format.stride[1] >= cw && format.stride[2] >= cw
        && h * format.stride[0] + h * format.stride[1] / 2 + h * format.stride[2] / 2 <= DISPLAY_MAX_PICTURE_BYTES;
    if (!usable) {
        fmt_ = {};
        fmt_.aspect = -1.0f;
        w_ = h_ = dw_ = 0;
        rotation_ = 0;
        forgetPicture();
        // No stale picture stays on screen.
        layer_->setOpaque(false);
        layer_->setNeedsDisplay();
        return 0;
    }
    fmt_ = format;
    w_ = int(w);
    h_ = int(h);
    // Any angle other than 90, 180 or 270 counts as upright.
    rotation_ = display_rotation_is_across(format.rotation) || format.rotation == 180 ? format.rotation : 0;
    dw_ = format.width2 > 0 && format.width2 <= uint32_t(INT32_MAX) ? int(format.width2) : w_;
    // An entry beyond `total` stays null, as both were cleared above.
    if (buffers) {
        if (total > 0)
            imageBase_[0] = static_cast<const uint8_t*>(buffers[0]);
        if (total > 1)
            imageBase_[1] = static_cast<const uint8_t*>(buffers[1]);
    }
    forgetPicture();
    fillScreen_ = DisplayScalingFit;
    clearScreen_ = true;
    layer_->setOpaque(true);
    // Needs the sizes, rotation and scaling mode set above; each new format starts again at fit.
    setRotation();
    layer_->setNeedsDisplay();
    return 1;
}

void DisplayLayer::draw(
    unsigned index, const CorePicturePlanes* decoded, std::shared_ptr<const CoreSubtitleImage> subtitle)
{
    frameNow_ = int(index);
    // In the background nothing is drawn; a playback's first picture is still kept, so the record
    // it leaves has its picture.
    const bool hidden = !TVOutEnabled_ && app_in_background == 1;
    if (hidden && !picture_.empty())
        return;
    // If no prepared picture is waiting, the copy is made here on the main thread. When that fails
    // too, the call ends without a redraw.
    const PreparedPicture::State prepared = prepared_.take(index, picture_, colour_, scaled_.exchange());
    if (prepared == PreparedPicture::State::none
        && !PreparedPicture::copy(fmt_, imageBase_, index, decoded, picture_, colour_))
        return;
    pictureWidth_ = picture_.width;
    pictureHeight_ = picture_.height;
    if (hidden)
        return;
    // It lies on the picture, so redrawing the picture's rectangle shows it or takes it off.
    subtitle_.set(std::move(subtitle));
    // A picture sent to the external screen takes no number and causes no redraw of the layer.
    if (TVOutEnabled_) {
        show_on_external_screen(picture_, rotation_, subtitle_.image());
        return;
    }
    ++pictureNumber_;
    // Files the scaling done ahead under this picture's number, the same number drawScaled later
    // passes to scale.
    if (prepared == PreparedPicture::State::scaled)
        scaled_.taken(pictureNumber_);
    // Only the picture changes; the bars beside it stay as they are.
    if (backingWidth_ > 0 && backingHeight_ > 0)
        layer_->setNeedsDisplayInRect(
            picture_layer_rect(pictureRect(), layer_->bounds(), backingWidth_, backingHeight_));
    else
        layer_->setNeedsDisplay();
}

void DisplayLayer::preparePicture(unsigned index, const CorePicturePlanes* decoded)
{
    prepared_.prepare(index, decoded);
}

void DisplayLayer::publishScaledSize()
{
    int width = 0, height = 0;
    // Before a renderer is chosen the empty optional does not equal cpu, so 0 x 0 is published.
    if (renderer_ == VideoRenderer::cpu && w_ > 0 && backingWidth_ > 0 && backingHeight_ > 0)
        ScaledPicture::sizeFor(pictureRect(), rotation_, &width, &height);
    prepared_.setScaledSize(width, height);
}

bool DisplayLayer::drawsToWindow() const
{
    return !TVOutEnabled_ && app_in_background != 1 && !picture_.empty();
}

PixelRect DisplayLayer::pictureRect() const
{
    return picture_pixel_rect(bounds_, w_, h_, rotation_, backingWidth_, backingHeight_);
}

void DisplayLayer::stop()
{
    frameNow_ = -1;
    fmt_ = {};
    fmt_.aspect = -1.0f;
    // The engine frees its buffer after this.
    imageBase_[0] = imageBase_[1] = nullptr;
    forgetPicture();
    if (shown_ > 0)
        foundation::NSLog("video: %d pictures shown", shown_);
    shown_ = 0;
    layer_->setOpaque(false);
    display();
}

void DisplayLayer::clearScreen()
{
    clearScreen_ = true;
    layer_->setNeedsDisplay();
}

void DisplayLayer::display()
{
    setRotation();
    layer_->setNeedsDisplay();
}

void DisplayLayer::setRotation()
{
    // The clearing restarts even when the projection is kept below, in portrait or without a known
    // drawable size.
    clearScreen_ = true;
    tt_ = DISPLAY_CLEAR_FRAMES;
    if (isLandscape_ && !isLandscape_())
        return;
    ProjectionBounds b;
    // Until the first drawGL the backing size is 0 and this fails; drawGL calls again once it
    // knows the size. Example: 1920 x 1080 fitted into 1024 x 768 gives bounds of 1 across and
    // 0.75 up, while the quad reaches 0.5625 up, leaving 96 pixels of bar above and below.
    if (!display_projection_bounds(fillScreen_, w_, h_, dw_, rotation_, backingWidth_, backingHeight_, &b))
        return;
    bounds_ = b;
    // Must follow the assignment to bounds_, which pictureRect reads.
    publishScaledSize();
    // The picture turns upright in the projection; the quad and its texture stay as stored.
    float ortho[16], turn[16];
    mat4_ortho(ortho, b.left, b.right, b.bottom, b.top, -1, 1);
    mat4_rotate_z(turn, rotation_);
    // The turn applies to the quad first and the orthographic bounds second, so the bounds are
    // those of the turned picture.
    mat4_multiply(projectionMatrix_, ortho, turn);
}

gfx::Size DisplayLayer::snapshotSize()
{
    return ui::currentIdiom() == ui::UserInterfaceIdiom::Pad ? gfx::Size { 150, 100 } : gfx::Size { 140, 90 };
}

std::shared_ptr<gfx::Image> DisplayLayer::snapshot()
{
    // w_ keeps its value after stop, so it is pictureWidth_ that shows no picture is held.
    if (w_ == 0 || pictureWidth_ == 0)
        return nullptr;
    return picture_snapshot(picture_, rotation_, snapshotSize(), subtitle_.image());
}

void DisplayLayer::chooseRenderer()
{
    const void* context = gl_current_context();
    // The choice holds for one GL context; another context may have a different renderer name.
    if (renderer_ && rendererContext_ == context)
        return;
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = video_renderer_for(rendererSetting_, name);
    rendererContext_ = context;
    // In the first drawGL, setRotation published before a renderer was known, so the CPU path's
    // real size goes out here.
    publishScaledSize();
    foundation::NSLog("video: the %s renderer on %s (setting %s)", video_renderer_name(*renderer_),
        name ? name : "an unknown GL", rendererSetting_.c_str());
}

void DisplayLayer::countShown()
{
    if (countedPicture_ == pictureNumber_)
        return;
    countedPicture_ = pictureNumber_;
    ++shown_;
    if (pictureShown_)
        pictureShown_(shown_);
}

void DisplayLayer::drawGL(const gfx::GLTarget& target)
{
    if (target.pixelWidth != backingWidth_ || target.pixelHeight != backingHeight_) {
        // A new framebuffer: its contents are undefined until cleared.
        backingWidth_ = target.pixelWidth;
        backingHeight_ = target.pixelHeight;
        setRotation();
    }
    // In place the compositor's scissor limits the draw to what changed on screen.
    if (!target.inPlace)
        glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // A picture can be held while the number is still 0, when it was kept in the background or
    // went to the external screen.
    if (picture_.empty() || pictureNumber_ == 0) {
        // An opaque layer covers what lies beneath even before its first picture.
        glClearColor(0, 0, 0, target.inPlace ? 1 : 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // In place the window's earlier picture lies under the bars: they are cleared when the
    // redrawn area reaches past the picture, and only then, as the picture covers the rest.
    const bool clear = target.inPlace ? !scissor_inside_picture(pictureRect()) : clearScreen_ && app_in_background != 1;
    if (clear) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (app_in_background == 1)
        return;
    // Tested after the clear, so a count of 250 drops the flag on the 251st draw that gets here.
    // Once the count has run out, clearScreen() lasts for a single such draw.
    if (clearScreen_ && --tt_ < 0)
        clearScreen_ = false;
    chooseRenderer();
    const QuadExtent q = display_quad(w_, h_);
    if (*renderer_ == VideoRenderer::shader)
        drawPlanes(q);
    else
        drawScaled(target, q);
    // Comes after the picture so that it lies on top, and shares its matrix so that it turns and
    // scales with it.
    subtitle_.draw(projectionMatrix_, q, w_, h_);
}

void DisplayLayer::drawPlanes(QuadExtent q)
{
    // A picture is uploaded once, however often the window redraws over it.
    if (yuv_planes_upload(picture_, this, pictureNumber_) == PlanesUpload::failed)
        return;
    // Each row is x, y, z, then texture u, v. v is 0 along the top edge, where the picture's first
    // row belongs.
    const GLfloat vertices[] = {
        -q.x, q.y, 0, 0, 0, //
        -q.x, -q.y, 0, 0, 1, //
        q.x, -q.y, 0, 1, 1, //
        q.x, q.y, 0, 1, 0, //
    };
    yuv_planes_draw(projectionMatrix_, vertices, colour_);
    countShown();
}

void DisplayLayer::drawScaled(const gfx::GLTarget& target, QuadExtent q)
{
    const PixelRect shown = pictureRect();
    if (!scaled_.scale(picture_, colour_, pictureNumber_, shown, rotation_)
        || !scaled_picture_upload(scaled_.pixels(), this, scaled_.scaling()))
        return;
    countShown();
    // False when the scaled pixels do not match the present rectangle and rotation; they are then
    // stretched by the textured quad below.
    const bool fits = scaled_.fits(shown, rotation_);
    // A copy bypasses the projection matrix, so it serves only an unturned picture already at its
    // shown size.
    if (fits && rotation_ == 0 && scaled_picture_can_copy()) {
        if (auto copy = picture_copy(shown, scaled_.pixels().width(), scaled_.pixels().height()))
            scaled_picture_copy(target.framebuffer, *copy);
        return;
    }
    // The scaled picture fills the first `width` of each texture row.
    const float s = float(scaled_.pixels().width()) / float(scaled_.pixels().rowPixels());
    // With 500 pixels in rows of 512, s is about 0.977, which keeps the unused end of each row out
    // of the quad.
    const GLfloat vertices[] = {
        -q.x, q.y, 0, 0, 0, //
        -q.x, -q.y, 0, 0, 1, //
        q.x, -q.y, 0, s, 1, //
        q.x, q.y, 0, s, 0, //
    };
    // At the exact size texels and pixels match one to one, so nearest keeps them sharp; otherwise
    // linear smooths the resizing.
    scaled_picture_draw(projectionMatrix_, vertices, fits ? GL_NEAREST : GL_LINEAR);
}
