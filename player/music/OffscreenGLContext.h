#pragma once
// A desktop OpenGL 3.3 core context of its own (EGL, no window) with a colour framebuffer, for
// a library that cannot draw through the window's GL ES context. Whatever context was current
// before `makeCurrent` is current again after `restore`. Main thread only.

#include "platform/graphics/Image.h"

#include <memory>

class OffscreenGLContext {
public:
    // Null when no such context or framebuffer can be made here; the reason is logged.
    static std::unique_ptr<OffscreenGLContext> create(int width, int height);
    ~OffscreenGLContext();
    OffscreenGLContext(const OffscreenGLContext&) = delete;
    OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Makes the context current with its framebuffer bound, remembering the previous one.
    bool makeCurrent();
    void restore();
    // The framebuffer's picture, top row first. Call while current.
    std::shared_ptr<gfx::Image> readImage() const;

    // Makes the context current for a scope.
    class Scope {
    public:
        explicit Scope(OffscreenGLContext& c)
            : context_(c)
            , current_(c.makeCurrent())
        {
        }
        ~Scope() { context_.restore(); }
        bool isCurrent() const { return current_; }

    private:
        OffscreenGLContext& context_;
        bool current_;
    };

private:
    OffscreenGLContext() = default;
    struct Egl;
    std::unique_ptr<Egl> egl_;
    unsigned framebuffer_ = 0;
    unsigned renderbuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
};
