/*
 * Allocates, fills and frees GL textures and the framebuffers that draw into them. Both texture
 * factories go through make(), and copies_ then decides whether upload() may reuse the storage and
 * whether copyFromFramebuffer() may write to it. A Framebuffer shares its texture by shared_ptr,
 * so the picture can outlive the framebuffer object. Binding is not restored afterwards.
 */
#include "platform/graphics/Texture.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace gfx {

std::shared_ptr<Texture> Texture::make(int width, int height, unsigned format)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    glGenTextures(1, &t->id_);
    if (!t->id_)
        return nullptr;
    glBindTexture(GL_TEXTURE_2D, t->id_);
    // There are no mipmaps, and ES 2 samples sizes that are not powers of two only with such a
    // filter and clamped edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // ES 2 wants the internal format equal to the format; the null pointer reserves storage
    // without filling it.
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    t->width_ = width;
    t->height_ = height;
    return t;
}

std::shared_ptr<Texture> Texture::create(int width, int height)
{
    return make(width, height, GL_RGBA);
}

std::shared_ptr<Texture> Texture::createForCopies(int width, int height)
{
    // A copy may take only the components the framebuffer has.
    GLint alphaBits = 0;
    // Asks about the framebuffer bound now, so the one to be copied must be bound first.
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    auto t = make(width, height, alphaBits > 0 ? GL_RGBA : GL_RGB);
    if (t) {
        t->copies_ = true;
        t->bottomUp_ = true;
    }
    return t;
}

Texture::~Texture()
{
    if (id_)
        glDeleteTextures(1, &id_);
}

void Texture::upload(const void* pixels, int width, int height, bool bgra)
{
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage for copies may be RGB, so an upload replaces it even at equal size, and the texture
    // stops accepting copies.
    if (copies_ || width != width_ || height != height_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        width_ = width;
        height_ = height;
        copies_ = false;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    bgra_ = bgra;
    bottomUp_ = false;
}

void Texture::copyFromFramebuffer(int x, int y, int width, int height)
{
    if (!copies_)
        return;
    glBindTexture(GL_TEXTURE_2D, id_);
    // A region larger than the texture is a GL error: a copy 300 wide into a texture 256 wide
    // takes 256 columns.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, std::min(width, width_), std::min(height, height_));
}

std::unique_ptr<Framebuffer> Framebuffer::create(int width, int height)
{
    auto texture = Texture::create(width, height);
    if (!texture)
        return nullptr;
    texture->setBottomUp(true);
    std::unique_ptr<Framebuffer> fb(new Framebuffer());
    fb->texture_ = std::move(texture);
    glGenFramebuffers(1, &fb->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb->texture_->id(), 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        return nullptr;
    return fb;
}

Framebuffer::~Framebuffer()
{
    if (fbo_)
        glDeleteFramebuffers(1, &fbo_);
}

void Framebuffer::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The viewport is not part of the framebuffer object, so it is set along with the binding.
    glViewport(0, 0, width(), height());
}

} // namespace gfx
