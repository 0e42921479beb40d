/*
 * Turns a pair of GLSL sources into one linked program object and owns it. create() sends both
 * stages through compile(), links the result and returns an owner whose destructor deletes the
 * program. A failure in compiling or linking frees what was made so far and gives null.
 */
#include "platform/graphics/ShaderProgram.h"

#include <GLES2/gl2.h>

#include <vector>

namespace gfx {

namespace {

unsigned compile(GLenum kind, const std::string& source, std::string* error)
{
    unsigned shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (error) {
            GLint length = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // A log length of 0 still gets one zeroed byte, so log.data() is a valid empty string.
            std::vector<char> log(length > 0 ? length : 1);
            glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
            *error = log.data();
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::unique_ptr<ShaderProgram> ShaderProgram::create(
    const std::string& vertexSource, const std::string& fragmentSource, std::string* error)
{
    unsigned vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs)
        return nullptr;
    unsigned fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        // No program holds the vertex shader yet, so nothing else would free it.
        glDeleteShader(vs);
        return nullptr;
    }
    std::unique_ptr<ShaderProgram> p(new ShaderProgram());
    p->program_ = glCreateProgram();
    glAttachShader(p->program_, vs);
    glAttachShader(p->program_, fs);
    // Bindings count from the next link on, so they must come before glLinkProgram.
    glBindAttribLocation(p->program_, 0, "a_position");
    glBindAttribLocation(p->program_, 1, "a_texcoord");
    glLinkProgram(p->program_);
    // GL just marks attached shaders here and frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p->program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error) {
            GLint length = 0;
            glGetProgramiv(p->program_, GL_INFO_LOG_LENGTH, &length);
            std::vector<char> log(length > 0 ? length : 1);
            glGetProgramInfoLog(p->program_, static_cast<GLsizei>(log.size()), nullptr, log.data());
            *error = log.data();
        }
        // Destroying p deletes the program that failed to link.
        return nullptr;
    }
    return p;
}

ShaderProgram::~ShaderProgram()
{
    if (program_)
        glDeleteProgram(program_);
}

void ShaderProgram::use() const
{
    glUseProgram(program_);
}

int ShaderProgram::uniform(const char* name) const
{
    // Gives -1 when the linked program has no active uniform of that name.
    return glGetUniformLocation(program_, name);
}

} // namespace gfx
