#include "platform/ui/Window.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Screen.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <algorithm>
#include <cairo.h>

namespace ui {

namespace {

std::vector<Window*>& windows()
{
    static std::vector<Window*> list;
    return list;
}

Window* key = nullptr;

// Fills each visible view's rectangle with its background, parents before children.
void drawView(const View& view, float originX, float originY, int windowHeight)
{
    if (view.isHidden())
        return;
    float x = originX + view.frame().x(), y = originY + view.frame().y();
    Color c = view.backgroundColor();
    if (c.alpha > 0) {
        glScissor(static_cast<GLint>(x), static_cast<GLint>(windowHeight - (y + view.frame().height())),
                  static_cast<GLsizei>(view.frame().width()), static_cast<GLsizei>(view.frame().height()));
        glClearColor(c.red, c.green, c.blue, c.alpha);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    for (auto& child : view.subviews())
        drawView(*child, x, y, windowHeight);
}

} // namespace

namespace {
// A window made with the main screen's (portrait) bounds opens in the orientation the idiom
// opens in: the window's aspect is the interface orientation.
Rect orientedFrame(Rect frame)
{
    if (frame.size == Screen::mainScreen().bounds().size) {
        Size size = defaultWindowSize(currentIdiom());
        return { 0, 0, size.width, size.height };
    }
    return frame;
}
} // namespace

Window::Window(Rect frame)
    : View(orientedFrame(frame))
{
    frame = this->frame();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow("zvplayer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(frame.width()), static_cast<int>(frame.height()),
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        foundation::NSLog("Window: cannot create the window: %s", SDL_GetError());
    } else {
        glContext_ = SDL_GL_CreateContext(window_);
        if (!glContext_)
            foundation::NSLog("Window: no GL ES 2 context: %s", SDL_GetError());
    }
    windows().push_back(this);
}

Window::~Window()
{
    std::erase(windows(), this);
    if (key == this)
        key = nullptr;
    if (glContext_)
        SDL_GL_DeleteContext(glContext_);
    if (window_)
        SDL_DestroyWindow(window_);
}

const std::vector<Window*>& Window::allWindows() { return windows(); }
Window* Window::keyWindow() { return key; }
bool Window::isKeyWindow() const { return key == this; }
uint32_t Window::windowID() const { return window_ ? SDL_GetWindowID(window_) : 0; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (rootViewController_)
        rootViewController_->view()->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (rootViewController_) {
        auto root = rootViewController_->view();
        root->setFrame(bounds());
        addSubview(root);
    }
}

void Window::makeKeyAndVisible()
{
    key = this;
    if (window_)
        SDL_ShowWindow(window_);
    display();
}

void Window::display()
{
    if (!window_ || !glContext_)
        return;
    SDL_GL_MakeCurrent(window_, glContext_);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    drawView(*this, -frame().x(), -frame().y(), h);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    SDL_GL_SwapWindow(window_);
}

void Window::displayAll()
{
    if (!viewsNeedDisplay())
        return;
    clearViewsNeedDisplay();
    for (Window* w : windows())
        w->display();
}

std::vector<uint8_t> Window::readPixels(int* width, int* height)
{
    *width = *height = 0;
    if (!window_ || !glContext_)
        return {};
    display();
    SDL_GL_MakeCurrent(window_, glContext_);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // After a swap the back buffer is undefined: draw once more and read before swapping.
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    drawView(*this, -frame().x(), -frame().y(), h);
    glDisable(GL_SCISSOR_TEST);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows start at the bottom.
    std::vector<uint8_t> flipped(pixels.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[(h - 1 - y) * row], row, &flipped[y * row]);
    *width = w;
    *height = h;
    return flipped;
}

bool Window::writeScreenshot(const std::string& path)
{
    int w, h;
    auto rgba = readPixels(&w, &h);
    if (rgba.empty())
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(data + y * stride);
        const uint8_t* in = &rgba[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x, in += 4) {
            // The window is opaque: the picture is written without alpha.
            out[x] = 0xFF000000u | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        }
    }
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace ui
