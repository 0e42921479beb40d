/*
 * Keeps one picture's three planes in luminance textures and lets a fragment shader turn them into
 * RGB while drawing. An upload records the picture's size, owner and number next to the textures,
 * and the draw relies on that recorded size, so an upload has to come first. Both fetch the same
 * per-context program object, and plane i uses texture unit i in both.
 */
#include "player/video/YuvPlanesGL.h"

#include "player/video/GLContextProgram.h"

namespace {

// Texture coordinates span the luma plane; the chroma planes of an odd size reach half a sample
// past the picture, so their coordinates are scaled by `chroma_scale`. Opaque output: the
// compositor blends the layer, and a zero alpha would hide the video.
constexpr const char* fragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform sampler2D y_plane;
uniform sampler2D u_plane;
uniform sampler2D v_plane;
uniform vec2 chroma_scale;
uniform mat3 yuv_to_rgb;
uniform vec3 yuv_offset;
void main()
{
    vec2 c = v_texCoord * chroma_scale;
    vec3 yuv = vec3(texture2D(y_plane, v_texCoord).r, texture2D(u_plane, c).r, texture2D(v_plane, c).r);
    gl_FragColor = vec4(clamp(yuv_to_rgb * (yuv - yuv_offset), 0.0, 1.0), 1.0);
}
)";

constexpr int kPlanes = 3;

struct PlanesProgram {
    QuadProgram quad;
    // -1 is the location that glUniform calls silently ignore, so a uniform that is not found does
    // no harm.
    GLint samplers[kPlanes] = { -1, -1, -1 };
    GLint chromaScale = -1, matrix = -1, offset = -1;
    GLuint textures[kPlanes] = {};
    // Size of the textures' storage; 0 until the first upload, which makes that upload allocate
    // and a draw before it do nothing.
    int width = 0, height = 0;
    const void* uploadedBy = nullptr;
    uint64_t uploadedPicture = 0;
};
GLContextProgram<PlanesProgram> planes_program(fragmentShader, [](PlanesProgram& p) {
    const char* names[kPlanes] = { "y_plane", "u_plane", "v_plane" };
    for (int i = 0; i < kPlanes; i++) {
        p.samplers[i] = glGetUniformLocation(p.quad.program, names[i]);
        p.textures[i] = gl_new_texture();
    }
    p.chromaScale = glGetUniformLocation(p.quad.program, "chroma_scale");
    p.matrix = glGetUniformLocation(p.quad.program, "yuv_to_rgb");
    p.offset = glGetUniformLocation(p.quad.program, "yuv_offset");
});

void bindPlanes(const PlanesProgram& p)
{
    for (int i = 0; i < kPlanes; i++) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, p.textures[i]);
    }
}

} // namespace

PlanesUpload yuv_planes_upload(const YV12Picture& picture, const void* owner, uint64_t number)
{
    PlanesProgram* program = planes_program.current();
    if (!program)
        return PlanesUpload::failed;
    PlanesProgram& p = *program;
    // The pixels are not compared: an owner that changes its picture must also change the number,
    // or the old one stays on screen.
    if (p.uploadedBy == owner && p.uploadedPicture == number)
        return PlanesUpload::kept;
    const CorePicturePlanes planes = picture.planes();
    const int widths[kPlanes] = { picture.width, picture.chromaWidth(), picture.chromaWidth() };
    const int heights[kPlanes] = { picture.height, picture.chromaHeight(), picture.chromaHeight() };
    // New storage is allocated only when the size changes; otherwise the pixels are replaced in
    // place.
    const bool resized = p.width != picture.width || p.height != picture.height;
    // The planes are packed: rows of any width follow one another.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < kPlanes; i++) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, p.textures[i]);
        if (resized)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, widths[i], heights[i], 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                planes.data[i]);
        else
            glTexSubImage2D(
                GL_TEXTURE_2D, 0, 0, 0, widths[i], heights[i], GL_LUMINANCE, GL_UNSIGNED_BYTE, planes.data[i]);
    }
    // Back to GL's default of 4, since this setting belongs to the context and would affect other
    // texture uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    p.width = picture.width;
    p.height = picture.height;
    p.uploadedBy = owner;
    p.uploadedPicture = number;
    return PlanesUpload::uploaded;
}

void yuv_planes_draw(const float projection[16], const GLfloat vertices[20], YuvColour colour)
{
    const PlanesProgram* program = planes_program.current();
    if (!program || program->width == 0)
        return;
    const PlanesProgram& p = *program;
    // The glUniform calls below act on the program in use, so this comes before them.
    gl_use_quad_program(p.quad, projection);
    // Bound again for each draw, because other drawing in the context may have changed the units
    // since the upload.
    bindPlanes(p);
    for (int i = 0; i < kPlanes; i++)
        glUniform1i(p.samplers[i], i);
    const int chromaWidth = (p.width + 1) / 2, chromaHeight = (p.height + 1) / 2;
    // For a width of 5 the chroma plane has 3 samples covering 6 pixels, so the scale is 5/6 and
    // coordinate 1 lands at 2.5 samples, the picture's true edge. Even sizes give exactly 1.
    glUniform2f(p.chromaScale, float(p.width) / float(2 * chromaWidth), float(p.height) / float(2 * chromaHeight));
    const YuvToRgb conversion = yuv_to_rgb(colour);
    glUniformMatrix3fv(p.matrix, 1, GL_FALSE, conversion.matrix);
    glUniform3fv(p.offset, 1, conversion.offset);
    gl_draw_quad(p.quad, vertices);
    // bindPlanes() leaves unit 2 active; a later glBindTexture that selects no unit then acts on
    // unit 0.
    glActiveTexture(GL_TEXTURE0);
}
