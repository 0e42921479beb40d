// The real application's life cycle around a playback: closing the window while a stream opens,
// the external screen's window, and a late stop of a replaced playback. Window events go through
// the window system's event queue, as a desktop sends them.

#include "library/DetailViewController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Screen.h"
#include "player/engine/CoreController.h"
#include "player/ui/ControlUIView.h"
#include "player/ui/ZVMovieViewController.h"
#include "player/video/TVOutManager.h"
#include "shell/app.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::UiHarness;

struct RunningApp {
    explicit RunningApp(std::vector<std::string> arguments = {})
        : harness([&] {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            auto options = testsupport::libraryAppOptions();
            options.arguments = std::move(arguments);
            return options;
        }())
    {
        detail = std::dynamic_pointer_cast<DetailViewController>(app_delegate->detailViewController());
    }

    ZVMovieViewController* movieScreen() const
    {
        return dynamic_cast<ZVMovieViewController*>(detail->presentedViewController());
    }
    // A clip with sound in the media folder, `seconds` long.
    std::string clip(int seconds)
    {
        std::string name = "lifecycle-" + std::to_string(seconds) + "s.mkv";
        std::string d = std::to_string(seconds);
        std::string made = testsupport::generatedMedia(name,
            "-f lavfi -i testsrc=size=160x120:rate=25:duration=" + d + " -f lavfi -i sine=duration=" + d
                + " -c:v libx264 -pix_fmt yuv420p -c:a aac");
        std::string path = detail->upnpPath() + "/" + name;
        std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    bool playing() { return detail->coreControl()->isPlaying(); }
    static ui::Window* externalWindow()
    {
        for (ui::Window* w : ui::Window::allWindows())
            if (w->screen() != &ui::Screen::mainScreen())
                return w;
        return nullptr;
    }

    UiHarness harness;
    std::shared_ptr<DetailViewController> detail;
};

TEST(DetailLifecycle, ClosingTheWindowWhileAStreamOpensStopsItWhileItsScreenLives)
{
    testsupport::SilentListener server;
    ASSERT_GT(server.port(), 0);
    RunningApp app;
    app.detail->playVideoFromFrom2("http://127.0.0.1:" + std::to_string(server.port()) + "/x.ts", 0, 0);
    ASSERT_NE(app.movieScreen(), nullptr);
    ASSERT_TRUE(app.harness.runUntil([&] { return server.accepted() > 0; }, 20));

    testsupport::sendWindowEvent(app_delegate->window()->windowID(), SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(app.harness.application().isTerminated());
    // Terminating ended the playback and its screen heard the stop before anything was destroyed.
    EXPECT_FALSE(app.playing());
    EXPECT_TRUE(app.harness.runUntil([&] { return app.movieScreen() == nullptr; }, 5));
}

TEST(DetailLifecycle, ClosingTheExternalScreensWindowUnplugsItWhileTheMovieGoesOn)
{
    RunningApp app({ "--external-screen", "800x600" });
    std::string movie = app.clip(30);
    app.detail->playVideoFromFrom2(movie, 0, 0);
    ASSERT_NE(app.movieScreen(), nullptr);
    TVOutManager& tv = TVOutManager::sharedInstance();
    tv.setDisplay(make_window_system_display());
    tv.startTVOut();
    ui::Window* output = RunningApp::externalWindow();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->bounds().size, (ui::Size { 800, 600 })) << "the window opens at the screen's own size";

    // Focus moving to the external window is no resignation either.
    testsupport::sendWindowEvent(app_delegate->window()->windowID(), SDL_WINDOWEVENT_FOCUS_LOST);
    testsupport::sendWindowEvent(output->windowID(), SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(app.harness.application().isTerminated());
    EXPECT_TRUE(app.harness.application().isActive());
    EXPECT_EQ(ui::Screen::screens().size(), 1u);
    EXPECT_EQ(RunningApp::externalWindow(), nullptr);
    EXPECT_EQ(tv.TV_W(), 0);
    EXPECT_TRUE(app.playing());
    EXPECT_NE(app.movieScreen(), nullptr);
    app.detail->coreControl()->performStop();
    tv.setDisplay(nullptr);
}

TEST(DetailLifecycle, TheExternalScreensWindowClosesWhenTheMovieEnds)
{
    RunningApp app({ "--external-screen", "640x480" });
    std::string movie = app.clip(2);
    TVOutManager& tv = TVOutManager::sharedInstance();
    tv.setDisplay(make_window_system_display());
    app.detail->playVideoFromFrom2(movie, 0, 0);
    ASSERT_NE(app.movieScreen(), nullptr);
    tv.startTVOut();
    ASSERT_NE(RunningApp::externalWindow(), nullptr);
    ASSERT_TRUE(app.harness.runUntil([&] { return app.movieScreen() == nullptr && !app.playing(); }, 30));
    EXPECT_EQ(RunningApp::externalWindow(), nullptr) << "the output stayed after the movie";
    EXPECT_EQ(tv.TV_W(), 0);
    EXPECT_EQ(ui::Screen::screens().size(), 2u) << "the screen itself stays plugged in";
    tv.setDisplay(nullptr);
}

// The user stops a stream that is still opening and at once opens another item: the first
// playback's own stop arrives while the new movie screen is up, and must not close it.
TEST(DetailLifecycle, ALateStopOfTheReplacedPlaybackLeavesTheNewMovieScreenUp)
{
    testsupport::SilentListener server;
    ASSERT_GT(server.port(), 0);
    RunningApp app;
    std::string movie = app.clip(30);
    app.detail->playVideoFromFrom2("http://127.0.0.1:" + std::to_string(server.port()) + "/x.ts", 0, 0);
    ZVMovieViewController* first = app.movieScreen();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(app.harness.runUntil([&] { return server.accepted() > 0; }, 20));

    // The screen closes at once; the engine's own end of that playback is still to come.
    first->controlUI()->stopPlay(nullptr);
    ui::Animator::shared().finishAll();
    ASSERT_EQ(app.movieScreen(), nullptr);
    app.detail->playVideoFromFrom2(movie, 0, 0);
    ZVMovieViewController* second = app.movieScreen();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    app.harness.settle();
    EXPECT_EQ(app.movieScreen(), second);
    EXPECT_TRUE(app.playing());
    app.detail->coreControl()->performStop();
}

} // namespace
