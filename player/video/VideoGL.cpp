/*
 * Builds GL programs and draws textured quads with them. gl_link_quad_program pairs one shared
 * vertex shader with the caller's fragment shader and looks up the locations. gl_use_quad_program
 * must then run before gl_draw_quad, which draws with whatever program is current. A shader or
 * program that fails to build is deleted and comes back as 0.
 */
#include "player/video/VideoGL.h"

#include "platform/foundation/SystemLog.h"
#include "player/video/DisplayProjection.h"

#include <SDL2/SDL.h>

namespace {

// The names here must match the strings looked up in gl_link_quad_program, and a fragment shader
// gets the coordinates by declaring the same v_texCoord.
constexpr const char* quadVertexShader = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_proj_matrix;
uniform mat4 u_model_matrix;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_proj_matrix * u_model_matrix * a_position;
    v_texCoord = a_texCoord;
}
)";

} // namespace

GLuint gl_compile_shader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        foundation::NSLog("video shader: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint gl_link_program(const char* vertexSource, const char* fragmentSource)
{
    GLuint vertex = gl_compile_shader(GL_VERTEX_SHADER, vertexSource);
    if (!vertex)
        return 0;
    GLuint fragment = gl_compile_shader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them when the program goes, so
    // callers have just the program to look after.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLuint gl_new_texture()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter needs mipmaps, which are not made here, so the texture would
    // count as incomplete without this. Clamping also lets ES 2 use sizes that are not powers of
    // two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

const void* gl_current_context()
{
    return SDL_GL_GetCurrentContext();
}

QuadProgram gl_link_quad_program(const char* fragmentSource)
{
    QuadProgram quad;
    quad.program = gl_link_program(quadVertexShader, fragmentSource);
    if (quad.program) {
        quad.position = glGetAttribLocation(quad.program, "a_position");
        quad.texCoord = glGetAttribLocation(quad.program, "a_texCoord");
        quad.projMatrix = glGetUniformLocation(quad.program, "u_proj_matrix");
        quad.modelMatrix = glGetUniformLocation(quad.program, "u_model_matrix");
    }
    return quad;
}

void gl_use_quad_program(const QuadProgram& quad, const float projection[16])
{
    float identity[16];
    mat4_identity(identity);
    // The uniform calls below act on the current program, so this comes first.
    glUseProgram(quad.program);
    glUniformMatrix4fv(quad.projMatrix, 1, GL_FALSE, projection);
    glUniformMatrix4fv(quad.modelMatrix, 1, GL_FALSE, identity);
}

void gl_draw_quad(const QuadProgram& quad, const GLfloat vertices[20])
{
    const GLuint position = GLuint(quad.position), texCoord = GLuint(quad.texCoord);
    // Two triangles share the diagonal from corner 0 to corner 2, which is why the corners must go
    // around the quad.
    static const GLushort indices[] = { 0, 1, 2, 0, 2, 3 };
    // With no buffer bound, GL takes the pointers below as client memory rather than offsets into
    // a buffer. The vertices must stay valid until glDrawElements returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const GLsizei stride = 5 * sizeof(GLfloat);
    glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, stride, vertices);
    glVertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, stride, vertices + 3);
    glEnableVertexAttribArray(position);
    glEnableVertexAttribArray(texCoord);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    glDisableVertexAttribArray(position);
    glDisableVertexAttribArray(texCoord);
}
