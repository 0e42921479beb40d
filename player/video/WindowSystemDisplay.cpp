// The external-screen mirror on the application's screens and windows.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "player/video/TVOutManager.h"

namespace {

// Shows the mirror as a window with an image view on the first screen that is not the main one.
// Both exist only between openOutput and closeOutput, and a set window_ marks the output as open.
// A mode is named by its index in the screen's list, so externalModes and openOutput must go by
// the same order.
class WindowSystemDisplay : public ExternalDisplay {
public:
    WindowSystemDisplay()
    {
        // The screen object goes away with the connection: the window on it must go first.
        foundation::NotificationCenter::defaultCenter().addObserver(
            this, ui::ScreenDidDisconnectNotification, [this](const auto&) {
                // Goes through the manager rather than closeOutput so that its size is zeroed too,
                // and the next picture tries a fresh start. Without an open window there is
                // nothing to stop.
                if (window_)
                    TVOutManager::sharedInstance().stopTVOut();
            });
    }
    // The observer captures this, so it must not outlast the object.
    ~WindowSystemDisplay() override { foundation::NotificationCenter::defaultCenter().removeObserver(this); }

    bool hasKeyWindow() const override { return ui::Window::keyWindow() != nullptr; }
    int screenCount() const override { return int(ui::Screen::screens().size()); }

    std::vector<Mode> externalModes() const override
    {
        // Modes of no size are passed on too: leaving one out would shift the indexes openOutput
        // receives.
        std::vector<Mode> modes;
        if (ui::Screen* screen = externalScreen())
            for (const ui::ScreenMode& m : screen->availableModes())
                modes.push_back({ int(m.size.width), int(m.size.height) });
        return modes;
    }

    void openOutput(int modeIndex) override
    {
        closeOutput();
        ui::Screen* screen = externalScreen();
        // The screen or its modes may have changed since the index was chosen; nothing is opened
        // then.
        if (!screen || modeIndex < 0 || size_t(modeIndex) >= screen->availableModes().size())
            return;
        ui::ScreenMode mode = screen->availableModes()[size_t(modeIndex)];
        screen->setCurrentMode(mode);
        // Taken before the new window becomes key, as keyWindow() would no longer give the
        // device's window afterwards.
        ui::Window* device = ui::Window::keyWindow();
        ui::Rect frame { 0, 0, mode.size.width, mode.size.height };
        window_ = std::make_shared<ui::Window>(frame, screen);
        window_->setUserInteractionEnabled(false);
        mirror_ = std::make_shared<ui::ImageView>(frame);
        mirror_->setContentMode(ui::ContentMode::scaleToFill);
        mirror_->setCenter({ frame.width() / 2, frame.height() / 2 });
        mirror_->setBackgroundColor(ui::Color::black());
        window_->addSubview(mirror_);
        window_->makeKeyAndVisible();
        window_->setOpaque(true);
        window_->setHidden(false);
        window_->setBackgroundColor(ui::Color::black());
        // Touches keep going to the device.
        if (device)
            device->makeKeyAndVisible();
    }

    void showPicture(std::shared_ptr<gfx::Image> picture) override
    {
        // Without an open output the picture is dropped.
        if (mirror_)
            mirror_->setImage(std::move(picture));
    }

    void closeOutput() override
    {
        mirror_.reset();
        window_.reset();
    }

private:
    static ui::Screen* externalScreen()
    {
        for (ui::Screen* s : ui::Screen::screens())
            if (s != &ui::Screen::mainScreen())
                return s;
        return nullptr;
    }

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::ImageView> mirror_;
};

} // namespace

std::shared_ptr<ExternalDisplay> make_window_system_display()
{
    return std::make_shared<WindowSystemDisplay>();
}
