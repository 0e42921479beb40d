#pragma once
// GL ES 2 textures and framebuffers owned by C++ objects. They must be created and destroyed with
// the same GL context current.

#include <cstdint>
#include <memory>

namespace gfx {

class Texture {
public:
    // An RGBA texture of `width` x `height` pixels, linear filtering, clamped edges; contents undefined.
    static std::shared_ptr<Texture> create(int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    unsigned id() const { return id_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // True when row 0 is the bottom of the picture (GL rendering), false when it is the top (uploads).
    bool bottomUp() const { return bottomUp_; }
    void setBottomUp(bool v) { bottomUp_ = v; }
    // True when the bytes are B, G, R, A (cairo's order on little-endian), premultiplied.
    bool bgra() const { return bgra_; }
    void setBgra(bool v) { bgra_ = v; }

    // Replaces the contents with `width` x `height` premultiplied pixels, rows top first and tightly
    // packed; re-sizes the texture when needed.
    void upload(const void* pixels, int width, int height, bool bgra);
    // A texture for copies of the bound framebuffer: RGBA when that has alpha, else opaque RGB.
    static std::shared_ptr<Texture> createForCopies(int width, int height);
    // Copies `width` x `height` pixels of the bound framebuffer, from (x, y) counted from its
    // bottom left, into the bottom-left corner of a texture made for copies, cut to its size. The
    // storage stays as it is: copies of every size reuse it, and the driver's copy path too.
    void copyFromFramebuffer(int x, int y, int width, int height);

private:
    Texture() = default;
    // `format` is GL_RGBA or GL_RGB.
    static std::shared_ptr<Texture> make(int width, int height, unsigned format);
    unsigned id_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool bottomUp_ = false;
    bool bgra_ = false;
    // Whether the storage was made for copies (see createForCopies).
    bool copies_ = false;
};

// A framebuffer object drawing into a texture of its own.
class Framebuffer {
public:
    static std::unique_ptr<Framebuffer> create(int width, int height);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    unsigned id() const { return fbo_; }
    int width() const { return texture_->width(); }
    int height() const { return texture_->height(); }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void bind() const;

private:
    Framebuffer() = default;
    unsigned fbo_ = 0;
    std::shared_ptr<Texture> texture_;
};

} // namespace gfx
