#include "player/video/YuvPlanesGL.h"

#include "player/video/VideoGL.h"

#include <SDL2/SDL.h>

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
    void* context = nullptr;
    QuadProgram quad;
    GLint samplers[kPlanes] = { -1, -1, -1 };
    GLint chromaScale = -1, matrix = -1, offset = -1;
    GLuint textures[kPlanes] = {};
    int width = 0, height = 0;
    const void* uploadedBy = nullptr;
    uint64_t uploadedPicture = 0;
};
PlanesProgram planes_program;

bool init_planes_program()
{
    void* context = SDL_GL_GetCurrentContext();
    if (planes_program.context == context && context)
        return planes_program.quad.program != 0;
    planes_program = {};
    planes_program.context = context;
    planes_program.quad = gl_link_quad_program(fragmentShader);
    const GLuint program = planes_program.quad.program;
    if (!program)
        return false;
    const char* names[kPlanes] = { "y_plane", "u_plane", "v_plane" };
    for (int i = 0; i < kPlanes; i++) {
        planes_program.samplers[i] = glGetUniformLocation(program, names[i]);
        planes_program.textures[i] = gl_new_texture();
    }
    planes_program.chromaScale = glGetUniformLocation(program, "chroma_scale");
    planes_program.matrix = glGetUniformLocation(program, "yuv_to_rgb");
    planes_program.offset = glGetUniformLocation(program, "yuv_offset");
    return true;
}

void bindPlanes()
{
    for (int i = 0; i < kPlanes; i++) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, planes_program.textures[i]);
    }
}

} // namespace

PlanesUpload yuv_planes_upload(const YV12Picture& picture, const void* owner, uint64_t number)
{
    if (!init_planes_program())
        return PlanesUpload::failed;
    PlanesProgram& p = planes_program;
    if (p.uploadedBy == owner && p.uploadedPicture == number)
        return PlanesUpload::kept;
    const CorePicturePlanes planes = picture.planes();
    const int widths[kPlanes] = { picture.width, picture.chromaWidth(), picture.chromaWidth() };
    const int heights[kPlanes] = { picture.height, picture.chromaHeight(), picture.chromaHeight() };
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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    p.width = picture.width;
    p.height = picture.height;
    p.uploadedBy = owner;
    p.uploadedPicture = number;
    return PlanesUpload::uploaded;
}

void yuv_planes_draw(const float projection[16], const GLfloat vertices[20], YuvColour colour)
{
    const PlanesProgram& p = planes_program;
    if (!p.quad.program || p.width == 0)
        return;
    gl_use_quad_program(p.quad, projection);
    bindPlanes();
    for (int i = 0; i < kPlanes; i++)
        glUniform1i(p.samplers[i], i);
    const int chromaWidth = (p.width + 1) / 2, chromaHeight = (p.height + 1) / 2;
    glUniform2f(p.chromaScale, float(p.width) / float(2 * chromaWidth), float(p.height) / float(2 * chromaHeight));
    const YuvToRgb conversion = yuv_to_rgb(colour);
    glUniformMatrix3fv(p.matrix, 1, GL_FALSE, conversion.matrix);
    glUniform3fv(p.offset, 1, conversion.offset);
    gl_draw_quad(p.quad, vertices);
    glActiveTexture(GL_TEXTURE0);
}
