#pragma once
// GL helpers of the movie picture's programs. Their objects belong to the GL context they were
// made in and go with it.

#include <GLES2/gl2.h>

// A compiled shader, or 0 with the compiler's log written to the system log.
GLuint gl_compile_shader(GLenum type, const char* source);
// A linked program of the two sources, or 0.
GLuint gl_link_program(const char* vertexSource, const char* fragmentSource);
// A bound texture that filters linearly and clamps at its edges.
GLuint gl_new_texture();
// The GL context current on this thread (null: none).
const void* gl_current_context();

// A program that draws a textured quad: vertices (x, y, z) with texture coordinates, placed by a
// projection; its fragment shader samples v_texCoord.
struct QuadProgram {
    GLuint program = 0;
    GLint position = -1, texCoord = -1, projMatrix = -1, modelMatrix = -1;
};
// Links the quad's vertex shader with `fragmentSource`; program 0 when that fails.
QuadProgram gl_link_quad_program(const char* fragmentSource);
// Makes it current with `projection` and no model transform.
void gl_use_quad_program(const QuadProgram& quad, const float projection[16]);
// Draws the quad of four vertices (x, y, z, s, t), corners in order around it, with the program
// made current.
void gl_draw_quad(const QuadProgram& quad, const GLfloat vertices[20]);
