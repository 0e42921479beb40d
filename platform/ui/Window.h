#pragma once
// The application's window: an SDL window with a GL ES 2 context, holding the root
// controller's view.

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace ui {

class Window : public View {
public:
    explicit Window(Rect frame);
    ~Window() override;

    void setRootViewController(std::shared_ptr<ViewController> controller);
    ViewController* rootViewController() const { return rootViewController_.get(); }
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // Draws the views now.
    void display();
    // The window's pixels, top row first, RGBA.
    std::vector<uint8_t> readPixels(int* width, int* height);
    // Writes the window's picture to a PNG file.
    [[nodiscard]] bool writeScreenshot(const std::string& path);

    SDL_Window* sdlWindow() const { return window_; }
    uint32_t windowID() const;

    // Every window that exists, in creation order.
    static const std::vector<Window*>& allWindows();
    static Window* keyWindow();
    // Draws every window whose views changed.
    static void displayAll();

private:
    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    std::shared_ptr<ViewController> rootViewController_;
};

} // namespace ui
