#include "player/video/SubtitleOverlay.h"

#include "player/video/GLContextProgram.h"
#include "player/video/SubtitlePlacement.h"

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

// The texture holds the image of one overlay at a time.
struct OverlayProgram {
    QuadProgram quad;
    GLint sampler = -1;
    GLuint texture = 0;
    uint64_t uploadedNumber = 0;
};
GLContextProgram<OverlayProgram> overlay_program(fragmentShader, [](OverlayProgram& p) {
    p.sampler = glGetUniformLocation(p.quad.program, "subtitle");
    p.texture = gl_new_texture();
});
// Numbers every image set on any overlay, so the texture is uploaded once per image.
uint64_t images_set = 0;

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
    OverlayProgram* program = placement ? overlay_program.current() : nullptr;
    if (!program)
        return;
    OverlayProgram& p = *program;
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
