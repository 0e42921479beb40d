#pragma once
// The application class and, as one and the same object, its delegate: builds the window,
// the two panes and the split container at launch, and runs the shell's part of becoming
// active and resigning.

#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/AppGlobals.h"
#include "shell/MGSplitViewController.h"
#include "shell/Panes.h"
#include "shell/iToast.h"

#include <memory>
#include <string>
#include <vector>

class app : public ui::Application, public ui::ApplicationDelegate {
public:
    void applicationDidFinishLaunching(ui::Application&) override;
    void applicationDidBecomeActive(ui::Application&) override;
    void applicationWillResignActive(ui::Application&) override;
    // Ends a playback while the screens that show it are still alive.
    void applicationWillTerminate(ui::Application&) override;
    // An item opened from outside through the "zvp://" scheme or as a file URL.
    bool applicationHandleOpenURL(ui::Application&, const std::string& url) override;

    // Shows the swipe hint of the media screen (0) or the music screen (any other value) the
    // first time that screen appears; returns the hint, or null when it was shown before.
    std::shared_ptr<iToast> showTut(int screen);

    // File types, icons and the hand-off of files to the detail screen's viewers.
    void setupIcons();
    const std::vector<std::string>& avFile() const;
    const std::vector<std::string>& docFile() const;
    const std::vector<std::string>& picFile() const;
    bool isPlayable(const std::string& extension) const;
    bool isPic(const std::string& extension) const;
    bool isDoc(const std::string& extension) const;
    std::shared_ptr<gfx::Image> iconByFile(const char* name) const;
    void viewFile(const std::string& path);

    ui::Window* window() const { return window_.get(); }
    MGSplitViewController* splitViewController() const { return splitViewController_.get(); }
    std::shared_ptr<MasterPane> rootViewController() const { return rootViewController_; }
    std::shared_ptr<DetailPane> detailViewController() const { return detailViewController_; }
    ui::Color tintColor() const { return tintColor_; }
    const std::string& homePath() const { return homePath_; }

private:
    std::unique_ptr<ui::Window> window_;
    std::shared_ptr<MGSplitViewController> splitViewController_;
    std::shared_ptr<MasterPane> rootViewController_;
    std::shared_ptr<DetailPane> detailViewController_;
    ui::Color tintColor_;
    std::string homePath_;
};

// Registers the class under the name "app" for the application loop.
void register_app_class();
