#pragma once
// A window: an SDL window with a GL ES 2 context whose views the compositor draws, redrawing only
// what changed. It turns the mouse into touches for the views and gestures under the pointer,
// and typed keys into text for the first responder.

#include "platform/graphics/Compositor.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace ui {

class Screen;

class Window : public View {
public:
    // A window on the main screen, or on `screen` (the external screen).
    explicit Window(Rect frame, Screen* screen = nullptr);
    ~Window() override;

    void setRootViewController(std::shared_ptr<ViewController> controller);
    ViewController* rootViewController() const { return rootViewController_.get(); }
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    Screen* screen() const { return screen_; }
    // Resizes the window (and the root controller's view) to `size` points.
    void setSize(Size size);
    void setFrame(Rect frame) override;

    // Lays out and draws what changed, then presents; presents nothing when nothing changed.
    void display();
    // Draws and presents the whole window (the window system lost its picture).
    void redisplay();
    // The window's pixels, top row first, RGBA.
    std::vector<uint8_t> readPixels(int* width, int* height);
    // The window's last picture inside `rect` (window points); null before the first drawing.
    std::shared_ptr<gfx::Image> pictureOfRect(const Rect& rect);
    // Writes the window's picture to a PNG file.
    [[nodiscard]] bool writeScreenshot(const std::string& path);
    // What the last display did.
    gfx::FrameStats lastFrameStats() const;
    // Runs `draw` with the window's GL context current (GL views draw through it).
    void withGLContext(const std::function<void()>& draw);

    // The pointer, in window points; the window's event handler calls these, tests may too.
    void mouseDown(Point p, int clicks);
    void mouseMoved(Point p);
    void mouseUp(Point p);
    bool isTracking() const { return touch_ != nullptr; }

    SDL_Window* sdlWindow() const { return window_; }
    uint32_t windowID() const;

    // Every window that exists, in creation order.
    static const std::vector<Window*>& allWindows();
    static Window* keyWindow();
    // Draws every window whose views changed.
    static void displayAll();

private:
    void deliver(TouchPhase phase);
    std::shared_ptr<gfx::Image> pictureOfPixels(int x, int y, int w, int h);

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    Screen* screen_ = nullptr;
    std::unique_ptr<gfx::Compositor> compositor_;
    std::shared_ptr<ViewController> rootViewController_;
    bool hasDrawn_ = false;

    // The touch being tracked, the view it began in (kept alive) and the recognizers it feeds.
    std::unique_ptr<Touch> touch_;
    Event event_;
    std::shared_ptr<View> touchedView_;
    std::vector<std::shared_ptr<GestureRecognizer>> touchRecognizers_;
    bool viewTouchesCancelled_ = false;
};

} // namespace ui
