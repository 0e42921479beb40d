#include "player/video/ScaledPictureGL.h"

#include "player/video/BgraRows.h"
#include "player/video/GLContextProgram.h"

#include <GLES3/gl3.h>
// After the core header, whose definitions it uses.
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>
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

struct PictureProgram {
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
    // The picture the texture holds: its owner and its number there.
    const void* uploadedBy = nullptr;
    uint64_t uploadedPicture = 0;
};

bool has_extension(const char* extensions, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

GLContextProgram<PictureProgram> picture_program(fragmentShader, [](PictureProgram& p) {
    p.picture = glGetUniformLocation(p.quad.program, "picture");
    p.texture = gl_new_texture();
    int major = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    p.canCopy = version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    p.bgra = extensions && has_extension(extensions, "GL_EXT_texture_format_BGRA8888");
});

// The texture as the source of framebuffer copies; `canCopy` turns false when the GL cannot copy
// from it.
void attachCopySource(PictureProgram& p)
{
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

// Replaces the texture's pixels in place; it is re-made only when the size changes.
void upload(PictureProgram& p, const PictureScaler& scaled)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int width = scaled.rowPixels(), height = scaled.height();
    const uint8_t* pixels = scaled.pixels();
    std::vector<uint8_t> swapped;
    if (!p.bgra) {
        swapped = rgba_from_bgra(pixels, size_t(width) * size_t(height));
        pixels = swapped.data();
    }
    const GLenum format = p.bgra ? GL_BGRA_EXT : GL_RGBA;
    if (p.textureWidth != width || p.textureHeight != height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        p.textureWidth = width;
        p.textureHeight = height;
        attachCopySource(p);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    }
}

} // namespace

bool scaled_picture_upload(const PictureScaler& scaled, const void* owner, uint64_t number)
{
    PictureProgram* program = picture_program.current();
    if (!program)
        return false;
    PictureProgram& p = *program;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    // A picture is uploaded once, however often the window redraws over it.
    if (p.uploadedBy != owner || p.uploadedPicture != number) {
        upload(p, scaled);
        p.uploadedBy = owner;
        p.uploadedPicture = number;
    }
    return true;
}

bool scaled_picture_can_copy()
{
    const PictureProgram* p = picture_program.current();
    return p && p->framebuffer && p->canCopy;
}

void scaled_picture_copy(GLuint framebuffer, const PictureCopy& copy)
{
    const PictureProgram* p = picture_program.current();
    if (!p)
        return;
    // A plain copy: no scissor, same size.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, p->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(copy.srcX0, copy.srcY0, copy.srcX1, copy.srcY1, copy.dstX0, copy.dstY0, copy.dstX1, copy.dstY1,
        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (copy.scissored)
        glEnable(GL_SCISSOR_TEST);
}

void scaled_picture_draw(const float projection[16], const GLfloat vertices[20], GLint filter)
{
    PictureProgram* program = picture_program.current();
    if (!program)
        return;
    PictureProgram& p = *program;
    gl_use_quad_program(p.quad, projection);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    if (p.filter != filter) {
        p.filter = filter;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glUniform1i(p.picture, 0);
    gl_draw_quad(p.quad, vertices);
}
