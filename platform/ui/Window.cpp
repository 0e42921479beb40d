/*
 * Opens SDL windows, each with its own GL ES 2 context and compositor, and feeds SDL's input to
 * the views in them. One event handler serves all windows and finds the right one by SDL id in a
 * shared list, which the constructor joins and the destructor leaves. A left press opens a Touch
 * that lasts until its release; each phase goes to the gesture recognizers gathered at the press,
 * then to the touched view unless a recognizer has claimed it. Drawing lays out first, then
 * renders and swaps if there are changes, and the pixels can be read back as images or a PNG.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"

#include <EGL/egl.h>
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

Window* windowWithID(uint32_t id)
{
    for (Window* w : windows())
        if (w->windowID() == id)
            return w;
    return nullptr;
}

// The editing keys a desktop keyboard gives the first responder.
void deliverKey(Responder& r, SDL_Keycode k, uint16_t mod)
{
    const bool shift = mod & KMOD_SHIFT;
    // Ctrl with another key does nothing here: the return keeps Ctrl+Backspace, say, from
    // deleting.
    if (mod & KMOD_CTRL) {
        switch (k) {
        case SDLK_a:
            r.selectAll();
            break;
        case SDLK_c:
            r.copy();
            break;
        case SDLK_x:
            r.cut();
            break;
        case SDLK_v:
            r.paste();
            break;
        default:
            break;
        }
        return;
    }
    switch (k) {
    case SDLK_BACKSPACE:
        r.deleteBackward();
        break;
    case SDLK_DELETE:
        r.deleteForward();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        r.insertNewline();
        break;
    case SDLK_TAB:
        r.insertTab(shift);
        break;
    case SDLK_LEFT:
        r.moveCaret(Responder::CaretMotion::left, shift);
        break;
    case SDLK_RIGHT:
        r.moveCaret(Responder::CaretMotion::right, shift);
        break;
    case SDLK_HOME:
        r.moveCaret(Responder::CaretMotion::lineStart, shift);
        break;
    case SDLK_END:
        r.moveCaret(Responder::CaretMotion::lineEnd, shift);
        break;
    // Printing keys land here: their text comes as SDL_TEXTINPUT, and taking it from the key too
    // would enter it twice.
    default:
        break;
    }
}

// Mouse, keys and window sizes, for every window.
void handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touch screens arrive here too, as the mouse SDL makes of the first finger.
        if (event.button.button != SDL_BUTTON_LEFT)
            return;
        if (Window* w = windowWithID(event.button.windowID)) {
            Point p { float(event.button.x), float(event.button.y) };
            if (event.type == SDL_MOUSEBUTTONDOWN)
                w->mouseDown(p, event.button.clicks);
            else
                w->mouseUp(p);
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion without a press is dropped, as mouseMoved has work to do just while a touch is
        // open.
        if (Window* w = windowWithID(event.motion.windowID); w && w->isTracking())
            w->mouseMoved({ float(event.motion.x), float(event.motion.y) });
        break;
    case SDL_MOUSEWHEEL:
        // The wheel stands in for a drag: the innermost view under the pointer that can still
        // scroll that way takes it. Touchpads send fractions of a notch.
        if (Window* w = windowWithID(event.wheel.windowID)) {
            float dx = event.wheel.preciseX, dy = event.wheel.preciseY;
            // SDL reports a flipped wheel with its signs reversed; turning them back gives the
            // views one meaning of the direction.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                dx = -dx, dy = -dy;
            Point at { float(event.wheel.mouseX), float(event.wheel.mouseY) };
            for (View* v = w->hitTest(at, nullptr); v; v = v->superview())
                if (v->scrollWheel(dx, dy))
                    break;
        }
        break;
    case SDL_TEXTINPUT:
        if (Responder* r = Responder::currentFirstResponder())
            r->insertText(event.text.text);
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode k = event.key.keysym.sym;
        bool ctrl = event.key.keysym.mod & KMOD_CTRL;
        if (ctrl && k == SDLK_r) {
            // The rotation key turns the device a quarter turn.
            if (Application* app = Application::sharedApplication())
                app->rotateInterface();
            break;
        }
        Responder* r = Responder::currentFirstResponder();
        if (r)
            deliverKey(*r, k, event.key.keysym.mod);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            if (Window* w = windowWithID(event.window.windowID)) {
                Size s { float(event.window.data1), float(event.window.data2) };
                // setSize changes the bounds before it resizes the SDL window, so the event that
                // call causes finds them equal and stops here; a resize from the desktop goes on.
                if (s != w->bounds().size) {
                    w->setSize(s);
                    // The interface orientation is the key window's aspect.
                    Application* app = Application::sharedApplication();
                    if (app && w->isKeyWindow())
                        app->windowAspectChanged();
                }
            }
        break;
    default:
        break;
    }
}

// A window made with the main screen's (portrait) bounds opens in the orientation the idiom
// opens in: the window's aspect is the interface orientation.
Rect orientedFrame(Rect frame, Screen* screen)
{
    // On another screen the window covers that screen, whatever frame was asked for. Every case
    // puts the origin at 0, 0, so a frame's position is dropped.
    if (screen && screen != &Screen::mainScreen())
        return { 0, 0, screen->bounds().width(), screen->bounds().height() };
    if (frame.size == Screen::mainScreen().bounds().size) {
        Size size = defaultWindowSize(currentIdiom());
        return { 0, 0, size.width, size.height };
    }
    return { 0, 0, frame.width(), frame.height() };
}

// Whether the current surface keeps its pixels when presented, so frames can draw only what
// changed straight into it: a pbuffer (the offscreen driver, whose presenting does nothing) or an
// EGL window surface that agrees to preserve its buffer.
bool surfaceKeepsPixels()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::string(driver) == "offscreen")
        return true;
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE)
        return false;
    EGLint behaviour = 0;
    // The setting is a request that a surface can refuse, so the query decides. A failed query
    // counts as not preserved.
    eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
    return eglQuerySurface(display, surface, EGL_SWAP_BEHAVIOR, &behaviour) && behaviour == EGL_BUFFER_PRESERVED;
}

} // namespace

Window::Window(Rect frame, Screen* screen)
    : View(orientedFrame(frame, screen))
    , screen_(screen ? screen : &Screen::mainScreen())
{
    static bool handlerInstalled = false;
    // Done with the first window only: handleEvent serves them all, and a second copy would
    // deliver each event twice.
    if (!handlerInstalled) {
        handlerInstalled = true;
        addEventHandler(handleEvent);
        gfx::Layer::setChangeObserver(&View::scheduleDisplay);
    }
    frame = this->frame();
    // SDL uses these when it creates the window, so they must come before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow(screen_ == &Screen::mainScreen() ? "zvplayer" : "zvplayer (external screen)",
        SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(frame.width()),
        static_cast<int>(frame.height()), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    // A failed step is logged, not thrown. The window still joins the list and can lay out, but
    // display and readPixels return early.
    if (!window_) {
        foundation::NSLog("Window: cannot create the window: %s", SDL_GetError());
    } else {
        // SDL_GL_CreateContext also makes the context current, which surfaceKeepsPixels relies on
        // when it asks EGL for the current surface.
        glContext_ = SDL_GL_CreateContext(window_);
        if (!glContext_) {
            foundation::NSLog("Window: no GL ES 2 context: %s", SDL_GetError());
        } else {
            std::string error;
            compositor_ = gfx::Compositor::create(&error);
            if (!compositor_)
                foundation::NSLog("Window: no compositor: %s", error.c_str());
            else
                compositor_->setTargetPreserved(surfaceKeepsPixels());
        }
    }
    View::moveToWindow(this);
    windows().push_back(this);
}

Window::~Window()
{
    // Out of the list first, so events and displayAll no longer find a window that is being torn
    // down.
    std::erase(windows(), this);
    if (key == this)
        key = nullptr;
    if (rootViewController_)
        rootViewController_->view()->removeFromSuperview();
    if (glContext_) {
        // The compositor's GL objects belong to this context, so it must be current while they are
        // freed; the context goes after them and before the window.
        SDL_GL_MakeCurrent(window_, glContext_);
        compositor_.reset();
        SDL_GL_DeleteContext(glContext_);
    }
    if (window_)
        SDL_DestroyWindow(window_);
}

const std::vector<Window*>& Window::allWindows()
{
    return windows();
}
Window* Window::keyWindow()
{
    return key;
}
bool Window::isKeyWindow() const
{
    return key == this;
}
uint32_t Window::windowID() const
{
    return window_ ? SDL_GetWindowID(window_) : 0;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (rootViewController_)
        rootViewController_->view()->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (rootViewController_) {
        auto root = rootViewController_->view();
        root->setFrame(bounds());
        root->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
        rootViewController_->viewWillAppear(false);
        // Index 0 keeps the root behind screens already presented, whose views are subviews of the
        // window too.
        insertSubviewAtIndex(root, 0);
        rootViewController_->viewDidAppear(false);
    }
}

void Window::makeKeyAndVisible()
{
    key = this;
    if (window_)
        SDL_ShowWindow(window_);
    display();
}

void Window::setFrame(Rect frame)
{
    setSize(frame.size);
}

void Window::setSize(Size size)
{
    if (size == bounds().size)
        return;
    // Named View:: because this class's setFrame calls setSize, and the two would call each other
    // without end.
    View::setFrame({ 0, 0, size.width, size.height });
    if (window_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        // SDL is asked just when its size differs: after a resize from the desktop it already
        // matches. Fractions are cut, so 320.5 asks for 320.
        if (w != int(size.width) || h != int(size.height))
            SDL_SetWindowSize(window_, int(size.width), int(size.height));
    }
    // Pixels kept from a frame of the old size are no base for a partial redraw.
    if (compositor_)
        compositor_->setNeedsFullRedraw();
}

void Window::withGLContext(const std::function<void()>& draw)
{
    if (window_ && glContext_) {
        SDL_GL_MakeCurrent(window_, glContext_);
        draw();
    }
}

void Window::display()
{
    // Layout can change layers, so it comes before the compositor is asked about changes; it runs
    // even for a window that cannot draw.
    layoutIfNeeded();
    if (!window_ || !glContext_ || !compositor_)
        return;
    SDL_GL_MakeCurrent(window_, glContext_);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // The window's own size decides while the window system has not caught up with a resize.
    if (w != int(bounds().width()) || h != int(bounds().height())) {
        w = int(bounds().width());
        h = int(bounds().height());
    }
    if (!compositor_->hasChanges())
        return;
    compositor_->setClearColor(Color::black());
    // A failed render is not swapped in, and hasDrawn_ stays as it was, which pictureOfRect goes
    // by.
    if (!compositor_->render(layer(), w, h, 1))
        return;
    hasDrawn_ = true;
    SDL_GL_SwapWindow(window_);
}

void Window::redisplay()
{
    if (compositor_)
        compositor_->setNeedsFullRedraw();
    display();
}

gfx::FrameStats Window::lastFrameStats() const
{
    return compositor_ ? compositor_->lastFrameStats() : gfx::FrameStats {};
}

void Window::displayAll()
{
    // Copied, since layout can open another window and grow the list under the loop.
    for (Window* w : std::vector<Window*>(windows()))
        w->display();
}

std::vector<uint8_t> Window::readPixels(int* width, int* height)
{
    *width = *height = 0;
    if (!window_ || !glContext_ || !compositor_)
        return {};
    // Pending changes are drawn first, so the pixels match the present state of the views.
    display();
    SDL_GL_MakeCurrent(window_, glContext_);
    int w = int(bounds().width()), h = int(bounds().height());
    auto pixels = compositor_->readPixels(0, 0, w, h);
    // Four bytes a pixel: 320 by 480 must give 614400. Any other count is a failed read, and width
    // and height stay 0.
    if (pixels.size() != static_cast<size_t>(w) * h * 4)
        return {};
    *width = w;
    *height = h;
    return pixels;
}

std::shared_ptr<gfx::Image> Window::pictureOfPixels(int x, int y, int w, int h)
{
    if (!compositor_ || w <= 0 || h <= 0)
        return nullptr;
    // Unlike readPixels, this does not call display first: it takes what has been drawn so far.
    SDL_GL_MakeCurrent(window_, glContext_);
    auto pixels = compositor_->readPixels(x, y, w, h);
    if (pixels.size() != static_cast<size_t>(w) * h * 4)
        return nullptr;
    return gfx::Image::fromPixels(pixels.data(), w, h, w * 4, gfx::PixelFormat::RGBA8Premultiplied);
}

std::shared_ptr<gfx::Image> Window::pictureOfRect(const Rect& rect)
{
    // Only a picture that has been drawn: a window that never drew shows nothing to move away.
    if (!compositor_ || !hasDrawn_)
        return nullptr;
    // Clipped to the window: with 320 by 480 bounds, a 50 by 50 rect at 300, 470 becomes 20 by 10.
    Rect r = rect.integral().intersection(bounds());
    if (r.isEmpty())
        return nullptr;
    return pictureOfPixels(int(r.x()), int(r.y()), int(r.width()), int(r.height()));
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
        // ARGB32 is a 32-bit word in the machine's byte order, so the pixel is built by shifts and
        // not copied: bytes 255, 128, 0 give 0xFFFF8000. Rows are found by stride, as cairo may
        // pad them.
        auto* out = reinterpret_cast<uint32_t*>(data + y * stride);
        const uint8_t* in = &rgba[static_cast<size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x, in += 4) {
            // The window is opaque: the picture is written without alpha.
            out[x] = 0xFF000000u | (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        }
    }
    // The pixels were written without cairo's drawing calls, so it must be told before it reads
    // the surface.
    cairo_surface_mark_dirty(surface);
    bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// Touches.

void Window::mouseDown(Point p, int clicks)
{
    // A release can go missing; the open touch is ended where it last was, so it is over before
    // the next begins.
    if (touch_)
        mouseUp(touch_->location_);
    // Layout first, so the touch meets what the window is about to show.
    layoutIfNeeded();
    // A press that hits nothing opens no touch, and the moves and release after it are ignored.
    View* hit = hitTest(p, nullptr);
    if (!hit)
        return;
    // A press elsewhere takes the keyboard from the view that has it, which ends its editing.
    if (auto* editing = dynamic_cast<View*>(Responder::currentFirstResponder());
        editing && editing->window() == this && hit != editing && !hit->isDescendantOfView(editing)) {
        editing->resignFirstResponder();
        // Ending the editing may have changed what lies under the pointer.
        hit = hitTest(p, nullptr);
        if (!hit)
            return;
    }
    touch_ = std::make_unique<Touch>();
    touch_->window_ = this;
    touch_->view_ = hit;
    touch_->location_ = touch_->previous_ = p;
    touch_->tapCount_ = std::max(1, clicks);
    touch_->timestamp_ = foundation::clockNow();
    touchedView_ = hit == this ? nullptr : hit->sharedFromSuperview();
    touchRecognizers_.clear();
    // From the hit view outward, so inner recognizers hear first. The list is fixed for the whole
    // touch: one added or enabled later waits for the next press.
    for (View* v = hit; v; v = v->superview())
        for (auto& r : v->gestureRecognizers())
            if (r->isEnabled())
                touchRecognizers_.push_back(r);
    viewTouchesCancelled_ = false;
    deliver(TouchPhase::began);
}

void Window::mouseMoved(Point p)
{
    if (!touch_)
        return;
    // The order matters: from 10, 10 a move to 14, 10 leaves previous_ at 10, 10 and location_ at
    // 14, 10, a step of 4.
    touch_->previous_ = touch_->location_;
    touch_->location_ = p;
    touch_->timestamp_ = foundation::clockNow();
    deliver(TouchPhase::moved);
}

void Window::mouseUp(Point p)
{
    if (!touch_)
        return;
    touch_->previous_ = touch_->location_;
    touch_->location_ = p;
    touch_->timestamp_ = foundation::clockNow();
    deliver(TouchPhase::ended);
    touch_.reset();
    touchedView_.reset();
    touchRecognizers_.clear();
}

void Window::deliver(TouchPhase phase)
{
    touch_->phase_ = phase;
    event_.touches_ = { touch_.get() };
    event_.timestamp_ = touch_->timestamp_;
    Touches touches { touch_.get() };
    // A handler may lead to a nested mouseUp, which clears touchRecognizers_, so the loop goes
    // over its own copy.
    auto recognizers = touchRecognizers_;
    for (auto& r : recognizers) {
        if (!r->view())
            continue;
        switch (phase) {
        case TouchPhase::began:
            r->handleTouchesBegan(touches, event_);
            break;
        case TouchPhase::moved:
            r->handleTouchesMoved(touches, event_);
            break;
        case TouchPhase::ended:
            r->handleTouchesEnded(touches, event_);
            break;
        default:
            r->handleTouchesCancelled(touches, event_);
            break;
        }
        // The touch ended inside the handler, and what follows would read through a null touch_.
        if (!touch_)
            return;
    }
    View* view = touch_->view_;
    // The view may have left the window during an action.
    if (!view || (view != this && !view->isDescendantOfView(this)) || viewTouchesCancelled_)
        return;
    bool recognized = std::any_of(recognizers.begin(), recognizers.end(),
        [](auto& r) { return r->cancelsTouchesInView() && r->recognizedDuringTouch(); });
    // At began the view has nothing to cancel yet, so it still gets the press. With a drag
    // recognized at the third move it gets began, moved, moved, then cancelled in place of the
    // third, and nothing after that.
    if (recognized && phase != TouchPhase::began) {
        viewTouchesCancelled_ = true;
        view->touchesCancelled(touches, event_);
        return;
    }
    switch (phase) {
    case TouchPhase::began:
        view->touchesBegan(touches, event_);
        break;
    case TouchPhase::moved:
        view->touchesMoved(touches, event_);
        break;
    case TouchPhase::ended:
        view->touchesEnded(touches, event_);
        break;
    default:
        view->touchesCancelled(touches, event_);
        break;
    }
}

} // namespace ui
