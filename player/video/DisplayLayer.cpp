#include "player/video/DisplayLayer.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Screen.h"
#include "player/video/TVOutManager.h"
#include "player/video/UprightImage.h"
#include "player/video/VideoGL.h"
#include "player/video/Yuv420ToRgb32.h"
#include "player/video/YuvPlanesGL.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"

#include <GLES3/gl3.h>
// After the core header, whose definitions it uses.
#include <GLES2/gl2ext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// The picture arrives converted and scaled: the shader copies it. Opaque output: the compositor
// blends the layer, and a zero alpha would hide the video.
constexpr const char* fragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D picture;
void main()
{
    gl_FragColor = vec4(texture2D(picture, v_texCoord).rgb, 1.0);
}
)";

// Largest side of the picture's texture.
constexpr int kMaxTextureSide = 4096;

// The program and its texture, built once per GL context and kept for the context's life.
struct PictureProgram {
    void* context = nullptr;
    QuadProgram quad;
    GLint picture = -1;
    GLuint texture = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    GLint filter = GL_LINEAR;
    // Whether the texture takes the scaler's BGRA rows as they are.
    bool bgra = false;
    // The texture as a framebuffer to copy from, where the GL has framebuffer copies (ES 3).
    bool canCopy = false;
    GLuint framebuffer = 0;
    // The picture the texture holds: its layer and its number there.
    const void* uploadedBy = nullptr;
    uint64_t uploadedPicture = 0;
};
PictureProgram picture_program;

bool has_extension(const char* extensions, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

// The program of the current context; false when it does not build.
bool gl_init_picture_program()
{
    void* context = SDL_GL_GetCurrentContext();
    if (picture_program.context == context && context)
        return picture_program.quad.program != 0;
    picture_program = {};
    picture_program.context = context;
    picture_program.quad = gl_link_quad_program(fragmentShader);
    const GLuint program = picture_program.quad.program;
    if (program)
        picture_program.picture = glGetUniformLocation(program, "picture");
    picture_program.texture = gl_new_texture();
    int major = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    picture_program.canCopy = version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    picture_program.bgra = extensions && has_extension(extensions, "GL_EXT_texture_format_BGRA8888");
    return program != 0;
}

// The texture as the source of framebuffer copies; `canCopy` turns false when the GL cannot copy
// from it.
void attachCopySource()
{
    PictureProgram& p = picture_program;
    if (!p.canCopy)
        return;
    GLint drawn = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawn);
    if (!p.framebuffer)
        glGenFramebuffers(1, &p.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
    p.canCopy = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(drawn));
}

// Replaces the texture's pixels in place; it is re-made only when the size changes. A GL without
// BGRA textures gets the rows with red and blue swapped.
void uploadPicture(const PictureScaler& scaled)
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture_program.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int width = scaled.rowPixels(), height = scaled.height();
    const uint8_t* pixels = scaled.pixels();
    std::vector<uint8_t> swapped;
    if (!picture_program.bgra) {
        swapped.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < swapped.size(); i += 4)
            std::swap(swapped[i], swapped[i + 2]);
        pixels = swapped.data();
    }
    const GLenum format = picture_program.bgra ? GL_BGRA_EXT : GL_RGBA;
    if (picture_program.textureWidth != width || picture_program.textureHeight != height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        picture_program.textureWidth = width;
        picture_program.textureHeight = height;
        attachCopySource();
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    }
}

// A picture scaled to the size it is shown at is copied pixel for pixel; one of another size
// (the window changed since it was scaled) is smoothed until the next picture.
void setFilter(GLint filter)
{
    if (picture_program.filter == filter)
        return;
    picture_program.filter = filter;
    glBindTexture(GL_TEXTURE_2D, picture_program.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

} // namespace

std::shared_ptr<DisplayLayer> DisplayLayer::create()
{
    std::shared_ptr<DisplayLayer> display(new DisplayLayer());
    std::weak_ptr<DisplayLayer> weak = display;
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
    layer_->setGLDrawer(nullptr);
}

void DisplayLayer::forgetPicture()
{
    preparedState_ = Prepared::none;
    prepared_.clear();
    preparedScaled_.clear();
    picture_.clear();
    scaled_.clear();
    scaledPicture_ = 0;
    subtitle_.set(nullptr);
    pictureWidth_ = pictureHeight_ = 0;
}

int DisplayLayer::startWithFormatBufferTotal(const CoreDisplayFormat& format, void* const* buffers, unsigned total)
{
    std::lock_guard lock(lock_);
    forgetPicture();
    imageBase_[0] = imageBase_[1] = nullptr;
    const int64_t w = format.width, h = format.height;
    const int64_t cw = (w + 1) / 2;
    bool usable = w >= 1 && h >= 1 && format.stride[0] >= w && format.stride[1] >= cw && format.stride[2] >= cw
        && h * format.stride[0] + h * format.stride[1] / 2 + h * format.stride[2] / 2 <= DISPLAY_MAX_PICTURE_BYTES;
    if (!usable) {
        fmt_ = {};
        fmt_.aspect = -1.0f;
        w_ = h_ = dw_ = 0;
        rotation_ = 0;
        // No stale picture stays on screen.
        layer_->setOpaque(false);
        layer_->setNeedsDisplay();
        return 0;
    }
    fmt_ = format;
    w_ = int(w);
    h_ = int(h);
    rotation_ = display_rotation_is_across(format.rotation) || format.rotation == 180 ? format.rotation : 0;
    dw_ = format.width2 > 0 && format.width2 <= uint32_t(INT32_MAX) ? int(format.width2) : w_;
    if (buffers) {
        if (total > 0)
            imageBase_[0] = static_cast<const uint8_t*>(buffers[0]);
        if (total > 1)
            imageBase_[1] = static_cast<const uint8_t*>(buffers[1]);
    }
    fillScreen_ = DisplayScalingFit;
    clearScreen_ = true;
    layer_->setOpaque(true);
    setRotation();
    layer_->setNeedsDisplay();
    return 1;
}

void DisplayLayer::draw(
    unsigned index, const CorePicturePlanes* decoded, std::shared_ptr<const CoreSubtitleImage> subtitle)
{
    frameNow_ = int(index);
    if (!TVOutEnabled_ && app_in_background == 1)
        return;
    bool scaled = false;
    {
        std::lock_guard lock(lock_);
        if (preparedState_ != Prepared::none && preparedIndex_ == index) {
            std::swap(picture_, prepared_);
            colour_ = preparedColour_;
            scaled = preparedState_ == Prepared::scaled;
            if (scaled)
                scaled_.swap(preparedScaled_);
            preparedState_ = Prepared::none;
        } else {
            const uint8_t* base = index != 0 ? imageBase_[1] : imageBase_[0];
            if (!(decoded ? picture_.assign(fmt_, *decoded) : picture_.assign(fmt_, base)))
                return;
            colour_ = pictureColour(decoded);
        }
    }
    pictureWidth_ = picture_.width;
    pictureHeight_ = picture_.height;
    // It lies on the picture, so redrawing the picture's rectangle shows it or takes it off.
    subtitle_.set(std::move(subtitle));
    if (TVOutEnabled_) {
        const uint8_t* planes[3] = { picture_.luma(), picture_.v(), picture_.u() };
        const int strides[3] = { picture_.width, picture_.chromaWidth(), picture_.chromaWidth() };
        TVOutManager::sharedInstance().updateTVOut2StrideWidthHeight(
            planes, strides, picture_.width, picture_.height, rotation_, subtitle_.image());
        return;
    }
    ++pictureNumber_;
    if (scaled) {
        scaledPicture_ = pictureNumber_;
        ++scaleNumber_;
    }
    // Only the picture changes; the bars beside it stay as they are.
    gfx::Rect bounds = layer_->bounds();
    if (backingWidth_ > 0 && backingHeight_ > 0) {
        PixelRect r = pictureRect();
        float sx = bounds.width() / float(backingWidth_), sy = bounds.height() / float(backingHeight_);
        gfx::Rect shown(bounds.x() + r.x0 * sx, bounds.y() + r.y0 * sy, (r.x1 - r.x0) * sx, (r.y1 - r.y0) * sy);
        layer_->setNeedsDisplayInRect(shown.intersection(bounds));
    } else {
        layer_->setNeedsDisplay();
    }
}

void DisplayLayer::preparePicture(unsigned index, const CorePicturePlanes* decoded)
{
    std::lock_guard lock(lock_);
    preparedState_ = Prepared::none;
    const uint8_t* base = index != 0 ? imageBase_[1] : imageBase_[0];
    if (w_ == 0 || !(decoded ? prepared_.assign(fmt_, *decoded) : prepared_.assign(fmt_, base)))
        return;
    preparedIndex_ = index;
    preparedColour_ = pictureColour(decoded);
    preparedState_ = Prepared::copied;
    const uint64_t size = preparedSize_;
    const int width = int(size >> 32), height = int(size & 0xffffffff);
    if (!prepareScales_ || width == 0 || height == 0)
        return;
    const CorePicturePlanes planes = prepared_.planes();
    if (preparedScaled_.scale(
            planes.data, planes.stride, prepared_.width, prepared_.height, preparedColour_, width, height))
        preparedState_ = Prepared::scaled;
}

YuvColour DisplayLayer::pictureColour(const CorePicturePlanes* decoded) const
{
    // A picture copied into the engine's buffer has lost its tags: its size decides.
    return decoded ? yuv_colour_for(decoded->colorSpace, decoded->colorRange, h_) : yuv_colour_for(0, 0, h_);
}

void DisplayLayer::publishScaledSize()
{
    int width = 0, height = 0;
    if (w_ > 0 && backingWidth_ > 0 && backingHeight_ > 0)
        scaledSize(&width, &height);
    preparedSize_ = uint64_t(uint32_t(width)) << 32 | uint32_t(height);
}

void DisplayLayer::scaledSize(int* width, int* height) const
{
    PixelRect r = pictureRect();
    *width = std::clamp(int(r.x1 - r.x0), 1, kMaxTextureSide);
    *height = std::clamp(int(r.y1 - r.y0), 1, kMaxTextureSide);
    if (display_rotation_is_across(rotation_))
        std::swap(*width, *height);
}

bool DisplayLayer::scalePicture()
{
    int outWidth = 0, outHeight = 0;
    scaledSize(&outWidth, &outHeight);
    if (scaledPicture_ == pictureNumber_ && scaled_.width() == outWidth && scaled_.height() == outHeight)
        return true;
    const CorePicturePlanes planes = picture_.planes();
    if (!scaled_.scale(planes.data, planes.stride, picture_.width, picture_.height, colour_, outWidth, outHeight)) {
        foundation::NSLog("video: cannot scale a %dx%d picture to %dx%d", w_, h_, outWidth, outHeight);
        scaledPicture_ = 0;
        return false;
    }
    scaledPicture_ = pictureNumber_;
    ++scaleNumber_;
    return true;
}

bool DisplayLayer::drawsToWindow() const
{
    return !TVOutEnabled_ && app_in_background != 1 && !picture_.empty();
}

PixelRect DisplayLayer::pictureRect() const
{
    // To whole pixels: the pixels whose centres the picture covers.
    PixelRect r = display_picture_rect(bounds_, display_turned_quad(w_, h_, rotation_), backingWidth_, backingHeight_);
    return { std::round(r.x0), std::round(r.y0), std::round(r.x1), std::round(r.y1) };
}

void DisplayLayer::stop()
{
    {
        std::lock_guard lock(lock_);
        frameNow_ = -1;
        fmt_ = {};
        fmt_.aspect = -1.0f;
        // The engine frees its buffer after this.
        imageBase_[0] = imageBase_[1] = nullptr;
        forgetPicture();
    }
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
    clearScreen_ = true;
    tt_ = DISPLAY_CLEAR_FRAMES;
    if (isLandscape_ && !isLandscape_())
        return;
    ProjectionBounds b;
    if (!display_projection_bounds(fillScreen_, w_, h_, dw_, rotation_, backingWidth_, backingHeight_, &b))
        return;
    bounds_ = b;
    publishScaledSize();
    // The picture turns upright in the projection; the quad and its texture stay as stored.
    float ortho[16], turn[16];
    mat4_ortho(ortho, b.left, b.right, b.bottom, b.top, -1, 1);
    mat4_rotate_z(turn, rotation_);
    mat4_multiply(projectionMatrix_, ortho, turn);
}

gfx::Size DisplayLayer::snapshotSize()
{
    return ui::currentIdiom() == ui::UserInterfaceIdiom::Pad ? gfx::Size { 150, 100 } : gfx::Size { 140, 90 };
}

std::shared_ptr<gfx::Image> DisplayLayer::currentPicture() const
{
    if (picture_.empty())
        return nullptr;
    const int width = picture_.width, height = picture_.height;
    int64_t stride = yuv420_rgb32_padded_stride(width);
    int64_t bytes = yuv420_rgb32_buffer_bytes(width, height);
    if (bytes <= 0 || stride * 4 > INT32_MAX)
        return nullptr;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!pixels)
        return nullptr;
    const CorePicturePlanes planes = picture_.planes();
    yuv420_to_rgb32_neon(planes.data, planes.stride, pixels.get(), int(stride), width, height);
    return gfx::Image::fromPixels(pixels.get(), width, height, int(stride * 4), gfx::PixelFormat::RGBX8);
}

std::shared_ptr<gfx::Image> DisplayLayer::snapshot()
{
    if (w_ == 0 || pictureWidth_ == 0)
        return nullptr;
    auto image = currentPicture();
    if (!image)
        return nullptr;
    // Stretched over the whole thumbnail whatever the picture's aspect ratio.
    return upright_image(*image, rotation_, snapshotSize(), subtitle_.image());
}

void DisplayLayer::chooseRenderer()
{
    const void* context = SDL_GL_GetCurrentContext();
    if (renderer_ && rendererContext_ == context)
        return;
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer_ = video_renderer_for(rendererSetting_, name);
    rendererContext_ = context;
    prepareScales_ = *renderer_ == VideoRenderer::cpu;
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
    if (picture_.empty() || pictureNumber_ == 0) {
        // An opaque layer covers what lies beneath even before its first picture.
        glClearColor(0, 0, 0, target.inPlace ? 1 : 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // In place the window's earlier picture lies under the bars: they are cleared when the
    // redrawn area reaches past the picture, and only then, as the picture covers the rest.
    const bool clear = target.inPlace ? !scissorInsidePicture() : clearScreen_ && app_in_background != 1;
    if (clear) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (app_in_background == 1)
        return;
    if (clearScreen_ && --tt_ < 0)
        clearScreen_ = false;
    chooseRenderer();
    const QuadExtent q = display_quad(w_, h_);
    if (*renderer_ == VideoRenderer::shader)
        drawPlanes(q);
    else
        drawScaled(target, q);
    subtitle_.draw(projectionMatrix_, q, w_, h_);
}

void DisplayLayer::drawPlanes(QuadExtent q)
{
    // A picture is uploaded once, however often the window redraws over it.
    if (yuv_planes_upload(picture_, this, pictureNumber_) == PlanesUpload::failed)
        return;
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
    if (!gl_init_picture_program() || !scalePicture())
        return;
    // The scaled picture fills the first `width` of each texture row.
    const float s = float(scaled_.width()) / float(scaled_.rowPixels());
    const GLfloat vertices[] = {
        -q.x, q.y, 0, 0, 0, //
        -q.x, -q.y, 0, 0, 1, //
        q.x, -q.y, 0, s, 1, //
        q.x, q.y, 0, s, 0, //
    };

    gl_use_quad_program(picture_program.quad, projectionMatrix_);
    // A picture is uploaded once, however often the window redraws over it.
    if (picture_program.uploadedBy != this || picture_program.uploadedPicture != scaleNumber_) {
        uploadPicture(scaled_);
        picture_program.uploadedBy = this;
        picture_program.uploadedPicture = scaleNumber_;
    } else {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, picture_program.texture);
    }
    countShown();
    PixelRect shown = pictureRect();
    const bool across = display_rotation_is_across(rotation_);
    const int shownWidth = int(shown.x1 - shown.x0), shownHeight = int(shown.y1 - shown.y0);
    bool asShown = (across ? shownHeight : shownWidth) == scaled_.width()
        && (across ? shownWidth : shownHeight) == scaled_.height();
    if (asShown && rotation_ == 0 && picture_program.framebuffer && picture_program.canCopy) {
        copyPicture(target);
        return;
    }
    // Past the largest texture the picture is smoothed to its size on screen.
    setFilter(asShown ? GL_NEAREST : GL_LINEAR);
    glUniform1i(picture_program.picture, 0);
    gl_draw_quad(picture_program.quad, vertices);
}

void DisplayLayer::copyPicture(const gfx::GLTarget& target)
{
    // The picture, rows from the top, in framebuffer pixels (rows from the bottom), cut to the
    // viewport and to what is redrawn.
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
    PixelRect r = pictureRect();
    const int left = viewport[0] + int(r.x0), top = viewport[1] + viewport[3] - int(r.y0);
    int x0 = std::max(left, viewport[0]), x1 = std::min(left + scaled_.width(), viewport[0] + viewport[2]);
    int y0 = std::max(top - scaled_.height(), viewport[1]), y1 = std::min(top, viewport[1] + viewport[3]);
    if (scissored) {
        x0 = std::max(x0, scissor[0]);
        x1 = std::min(x1, scissor[0] + scissor[2]);
        y0 = std::max(y0, scissor[1]);
        y1 = std::min(y1, scissor[1] + scissor[3]);
    }
    if (x0 >= x1 || y0 >= y1)
        return;
    // A plain copy, which a software GL does as a copy of memory rather than a draw: no scissor,
    // same size, and the rows turned over, as the texture holds the top row first.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, picture_program.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    glBlitFramebuffer(x0 - left, top - y0, x1 - left, top - y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
}

bool DisplayLayer::scissorInsidePicture() const
{
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // The picture in framebuffer pixels, rows counted from the bottom.
    PixelRect r = pictureRect();
    float x0 = float(viewport[0]) + r.x0, x1 = float(viewport[0]) + r.x1;
    float y0 = float(viewport[1] + viewport[3]) - r.y1, y1 = float(viewport[1] + viewport[3]) - r.y0;
    return float(scissor[0]) >= x0 && float(scissor[0] + scissor[2]) <= x1 && float(scissor[1]) >= y0
        && float(scissor[1] + scissor[3]) <= y1;
}
