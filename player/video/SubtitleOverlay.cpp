#include "player/video/SubtitleOverlay.h"

#include "player/video/SubtitlePlacement.h"
#include "player/video/VideoGL.h"

#include <SDL2/SDL.h>

namespace {

// The image holds premultiplied colour, which filters without dark fringes at its edges.
constexpr const char* fragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D subtitle;
void main()
{
    gl_FragColor = texture2D(subtitle, v_texCoord);
}
)";

// The program and texture, built once per GL context and kept for the context's life; the
// texture holds the image of one overlay at a time.
struct OverlayProgram {
    void* context = nullptr;
    QuadProgram quad;
    GLint sampler = -1;
    GLuint texture = 0;
    uint64_t uploadedNumber = 0;
};
OverlayProgram overlay_program;
// Numbers every image set on any overlay, so the texture is uploaded once per image.
uint64_t images_set = 0;

bool init_overlay_program()
{
    void* context = SDL_GL_GetCurrentContext();
    if (overlay_program.context == context && context)
        return overlay_program.quad.program != 0;
    overlay_program = {};
    overlay_program.context = context;
    overlay_program.quad = gl_link_quad_program(fragmentShader);
    if (!overlay_program.quad.program)
        return false;
    overlay_program.sampler = glGetUniformLocation(overlay_program.quad.program, "subtitle");
    overlay_program.texture = gl_new_texture();
    return true;
}

} // namespace

void SubtitleOverlay::set(std::shared_ptr<const CoreSubtitleImage> image)
{
    if (image == image_)
        return;
    image_ = std::move(image);
    number_ = ++images_set;
}

void SubtitleOverlay::draw(const float projection[16], QuadExtent quad, int pictureWidth, int pictureHeight)
{
    const CoreSubtitleImage* image = image_.get();
    const auto placement = image ? subtitle_placement(*image, pictureWidth, pictureHeight) : std::nullopt;
    if (!placement || !init_overlay_program())
        return;
    OverlayProgram& p = overlay_program;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    if (p.uploadedNumber != number_) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(
            GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->rgba.data());
        p.uploadedNumber = number_;
    }
    // The picture spans the quad: x from -quad.x (left), y from +quad.y (top). What lies past the
    // canvas is cut off, as only the picture's rectangle is redrawn when it changes.
    const PictureFraction& whole = placement->image;
    const PictureFraction& shown = placement->shown;
    const float x0 = -quad.x + 2 * quad.x * shown.x0, x1 = -quad.x + 2 * quad.x * shown.x1;
    const float y0 = quad.y - 2 * quad.y * shown.y0, y1 = quad.y - 2 * quad.y * shown.y1;
    const float s0 = (shown.x0 - whole.x0) / (whole.x1 - whole.x0);
    const float s1 = (shown.x1 - whole.x0) / (whole.x1 - whole.x0);
    const float t0 = (shown.y0 - whole.y0) / (whole.y1 - whole.y0);
    const float t1 = (shown.y1 - whole.y0) / (whole.y1 - whole.y0);
    const GLfloat vertices[] = {
        x0, y0, 0, s0, t0, //
        x0, y1, 0, s0, t1, //
        x1, y1, 0, s1, t1, //
        x1, y0, 0, s1, t0, //
    };
    gl_use_quad_program(p.quad, projection);
    glUniform1i(p.sampler, 0);
    // Over an opaque picture the framebuffer's alpha stays 1.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_draw_quad(p.quad, vertices);
    glDisable(GL_BLEND);
}
