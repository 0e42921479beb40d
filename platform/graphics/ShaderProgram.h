#pragma once
// A linked GL ES 2 program; for the compositor and for GL views with shaders of their own
// (transition and slideshow filters).

#include <memory>
#include <string>

namespace gfx {

class ShaderProgram {
public:
    // Compiles and links; null with the compiler's log in `error` when that fails. Attribute
    // locations: "a_position" is 0, "a_texcoord" is 1.
    static std::unique_ptr<ShaderProgram> create(
        const std::string& vertexSource, const std::string& fragmentSource, std::string* error = nullptr);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    unsigned id() const { return program_; }
    void use() const;
    int uniform(const char* name) const;

private:
    ShaderProgram() = default;
    unsigned program_ = 0;
};

} // namespace gfx
