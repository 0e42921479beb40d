/*
 * Gives the process an OpenGL context with no window, drawing into a framebuffer object whose
 * pixels can be copied out as an image. Creation leaves the caller's own context current again,
 * and so does each later use: makeCurrent notes what the thread had current through EGL or GLX,
 * and restore puts it back, with Scope pairing the two. There is one slot for that saved state, so
 * the calls must alternate and cannot nest. Drawing and readImage belong between them.
 */
#include "player/music/OffscreenGLContext.h"

#include "platform/foundation/SystemLog.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstring>
#include <vector>

struct OffscreenGLContext::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // What was current before makeCurrent.
    EGLenum savedApi = EGL_OPENGL_ES_API;
    EGLDisplay savedDisplay = EGL_NO_DISPLAY;
    EGLSurface savedDraw = EGL_NO_SURFACE;
    EGLSurface savedRead = EGL_NO_SURFACE;
    EGLContext savedContext = EGL_NO_CONTEXT;
    // A thread has one current context whether it came through EGL or GLX: a window drawing
    // through GLX has its context put aside while this one is current.
    ::Display* savedGlxDisplay = nullptr;
    GLXDrawable savedGlxDraw = 0;
    GLXDrawable savedGlxRead = 0;
    GLXContext savedGlxContext = nullptr;
    bool saved = false;
};

std::unique_ptr<OffscreenGLContext> OffscreenGLContext::create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // An extension entry point, so it has to be looked up at run time and may be absent.
    auto getPlatformDisplay
        = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        foundation::NSLog("visualiser: EGL cannot make a display without a window");
        return nullptr;
    }
    // The constructor is private, which rules out make_unique. From here on an early return runs
    // the destructor, so the members must say at each step what has been made.
    std::unique_ptr<OffscreenGLContext> result(new OffscreenGLContext);
    result->egl_ = std::make_unique<Egl>();
    result->width_ = width;
    result->height_ = height;
    Egl& egl = *result->egl_;
    egl.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (egl.display == EGL_NO_DISPLAY || !eglInitialize(egl.display, &major, &minor)) {
        foundation::NSLog("visualiser: no surfaceless EGL display");
        egl.display = EGL_NO_DISPLAY;
        return nullptr;
    }
    // eglCreateContext makes a context for the API bound to the thread; the caller's binding is
    // put back right after.
    const EGLenum previousApi = eglQueryAPI();
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE };
    egl.context = eglCreateContext(egl.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    eglBindAPI(previousApi);
    if (egl.context == EGL_NO_CONTEXT) {
        foundation::NSLog("visualiser: no OpenGL 3.3 context (EGL error %x)", eglGetError());
        return nullptr;
    }
    // Declared after result, so on a failing return it restores the caller's context before result
    // is destroyed. On success it refers to the object, not the pointer, and stays valid while
    // result is moved out.
    Scope scope(*result);
    if (!scope.isCurrent())
        return nullptr;
    glGenFramebuffers(1, &result->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, result->framebuffer_);
    glGenRenderbuffers(1, &result->renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, result->renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, result->renderbuffer_);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        foundation::NSLog("failed to make complete framebuffer object %x", status);
        return nullptr;
    }
    // Without a window surface, GL has no size to take its first viewport from. New renderbuffer
    // storage is undefined, so clearing gives readImage opaque black until something is drawn.
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return result;
}

OffscreenGLContext::~OffscreenGLContext()
{
    if (!egl_ || egl_->display == EGL_NO_DISPLAY)
        return;
    if (egl_->context != EGL_NO_CONTEXT) {
        if (framebuffer_ || renderbuffer_) {
            // The names can be deleted only with their context current. The scope closes before
            // eglDestroyContext, which would otherwise put off destroying a context still in use.
            Scope scope(*this);
            if (scope.isCurrent()) {
                glDeleteFramebuffers(1, &framebuffer_);
                glDeleteRenderbuffers(1, &renderbuffer_);
            }
        }
        eglDestroyContext(egl_->display, egl_->context);
    }
    // The display is shared by every user of the surfaceless platform in this process, so it
    // is not terminated here.
}

bool OffscreenGLContext::makeCurrent()
{
    Egl& egl = *egl_;
    egl.savedApi = eglQueryAPI();
    // GL and GL ES share one current-context slot, so the window's GL ES context is what is
    // seen here and what must come back.
    eglBindAPI(EGL_OPENGL_ES_API);
    egl.savedDisplay = eglGetCurrentDisplay();
    egl.savedDraw = eglGetCurrentSurface(EGL_DRAW);
    egl.savedRead = eglGetCurrentSurface(EGL_READ);
    egl.savedContext = eglGetCurrentContext();
    egl.savedGlxContext = glXGetCurrentContext();
    if (egl.savedGlxContext) {
        // Read before the release below, after which GLX has nothing left to report.
        egl.savedGlxDisplay = glXGetCurrentDisplay();
        egl.savedGlxDraw = glXGetCurrentDrawable();
        egl.savedGlxRead = glXGetCurrentReadDrawable();
        glXMakeContextCurrent(egl.savedGlxDisplay, None, None, nullptr);
    }
    // Set before the call that can fail, because a failed makeCurrent has already released the GLX
    // context and restore must still bring it back.
    egl.saved = true;
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.context)) {
        foundation::NSLog("visualiser: its OpenGL context cannot be made current (EGL error %x)", eglGetError());
        return false;
    }
    if (framebuffer_)
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
}

void OffscreenGLContext::restore()
{
    Egl& egl = *egl_;
    if (!egl.saved)
        return;
    egl.saved = false;
    if (egl.savedContext != EGL_NO_CONTEXT) {
        eglBindAPI(EGL_OPENGL_ES_API);
        eglMakeCurrent(egl.savedDisplay, egl.savedDraw, egl.savedRead, egl.savedContext);
    } else {
        // Releasing acts on the bound API, so savedApi is bound again after this.
        eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglBindAPI(egl.savedApi);
    if (egl.savedGlxContext)
        glXMakeContextCurrent(egl.savedGlxDisplay, egl.savedGlxDraw, egl.savedGlxRead, egl.savedGlxContext);
    egl.savedGlxContext = nullptr;
}

std::shared_ptr<gfx::Image> OffscreenGLContext::readImage() const
{
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<unsigned char> pixels(row * height_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Rows are width * 4 bytes, so an alignment of 4 adds no padding. With 8, a width of 3 would
    // pad 12 bytes to 16 and break the row arithmetic.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom up.
    std::vector<unsigned char> flipped(pixels.size());
    // With a height of 3, output row 0 comes from GL row 2.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[y * row], &pixels[(height_ - 1 - y) * row], row);
    return gfx::Image::fromPixels(flipped.data(), width_, height_, static_cast<int>(row), gfx::PixelFormat::RGBX8);
}
