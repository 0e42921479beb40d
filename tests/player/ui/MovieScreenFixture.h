#pragma once
// The movie screen from its layout, presented in a headless window and playing clips made by
// ffmpeg through the real engine. The detail screen that would start the playbacks belongs to
// the library, which this binary does not link: a small list of clips stands in for it.

#include "player/ui/ControlUIView.h"
#include "player/ui/DetailPlaybackHost.h"
#include "player/ui/OsdText.h"
#include "player/ui/PlayerLayouts.h"
#include "player/ui/RootLayerView.h"
#include "player/ui/ZVMovieViewController.h"

#include "platform/foundation/SystemLog.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "player/engine/CoreController.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"
#include "shell/PathTable.h"
#include "shell/UIStrings.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace moviescreentest {

// The list the detail screen plays from: next and previous step through it and start the item
// in the screen already showing, as the detail screen does in list mode.
class ListDetail : public DetailPlaybackHost {
public:
    struct Written {
        foundation::Dictionary record;
        bool hadImage = false;
        gfx::Size imageSize;
        gfx::Color centre;
    };

    void writeSnapshotToFileImg(foundation::Dictionary record, const gfx::Image* img) override
    {
        calls.push_back("write");
        Written w { std::move(record) };
        if (img) {
            w.hadImage = true;
            w.imageSize = img->size();
            w.centre = img->pixelAt(int(img->size().width) / 2, int(img->size().height) / 2);
        }
        written.push_back(std::move(w));
    }
    void playStarted() override { calls.push_back("started"); }
    void playStopped() override { calls.push_back("stopped"); }
    std::optional<std::string> nextEP() override { return step("next", +1); }
    std::optional<std::string> prevEP() override { return step("prev", -1); }

    std::vector<std::string> items;
    int index = 0;
    CoreController* controller = nullptr;
    std::vector<std::string> calls;
    std::vector<Written> written;

private:
    std::optional<std::string> step(const char* what, int by)
    {
        calls.push_back(what);
        index += by;
        if (index < 0 || index >= int(items.size()))
            return std::nullopt;
        controller->playMediaFrom(items[size_t(index)], 0);
        return items[size_t(index)];
    }
};

class MovieScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ui = std::make_unique<testsupport::UiHarness>(options());
        ASSERT_TRUE(fill_path_table());
        load_ui_strings(0);
        register_player_layouts();
        player_ui_state = kPlayerUIStopped;
        controller = std::make_unique<CoreController>();
        detail.controller = controller.get();
        detail_playback_host = &detail;
    }
    void TearDown() override
    {
        controller.reset();
        screen.reset();
        ui->settle();
        detail_playback_host = nullptr;
        ui.reset();
    }
    virtual testsupport::UiHarness::Options options() { return {}; }

    static std::string fixtureDir()
    {
        std::string dir = testsupport::buildDir() + "/fixtures";
        std::filesystem::create_directories(dir);
        return dir;
    }
    // A picture of one colour with a tone, `seconds` long.
    static std::string clip(const std::string& name, const char* colour, int seconds, int audioTracks = 1)
    {
        std::string d = std::to_string(seconds);
        std::string args = std::string("-f lavfi -i color=c=") + colour + ":s=320x240:r=25:d=" + d;
        for (int i = 0; i < audioTracks; i++)
            args += " -f lavfi -i sine=f=" + std::to_string(440 * (i + 1)) + ":d=" + d;
        args += " -map 0:v";
        for (int i = 0; i < audioTracks; i++)
            args += " -map " + std::to_string(i + 1) + ":a";
        args += " -c:v libx264 -pix_fmt yuv420p -g 25 -c:a aac";
        return testsupport::generatedMedia(name, args);
    }

    // The screen as the detail screen opens it: from the layout, presented over the window's
    // screen with a block that dismisses it.
    void presentScreen()
    {
        screen = std::dynamic_pointer_cast<ZVMovieViewController>(ui::loadLayout("DispView"));
        ASSERT_NE(screen, nullptr);
        ui::ViewController* presenter = ui->window().rootViewController();
        screen->setDismissingBlock([presenter] { presenter->dismissViewControllerAnimated(true); });
        presenter->presentViewController(screen, true);
    }
    // Then the playback, and the movie view as its display delegate.
    void present(const std::string& media)
    {
        presentScreen();
        controller->playMediaFrom(media, 0);
        screen->rootView()->setupLayers();
        controller->setDispDelegate(screen->rootView().get());
    }
    // Presents `media` and waits until its first picture reached the renderer.
    void open(const std::string& media)
    {
        ASSERT_FALSE(media.empty());
        present(media);
        ASSERT_TRUE(ui->runUntil(
            [&] { return player_ui_state == kPlayerUIPlaying && screen->rootView()->dispLayer()->pictureWidth() > 0; },
            15))
            << "no playback of " << media;
        ui->settle();
    }
    bool dismissed() const { return ui->window().rootViewController()->presentedViewController() == nullptr; }
    bool waitDismissed(double seconds = 10)
    {
        return ui->settleUntil([&] { return dismissed() && !controller->isPlaying(); }, seconds);
    }

    ControlUIView& bar() { return *screen->controlUI(); }
    static ui::Point centreOf(const ui::View& view)
    {
        ui::Rect r = view.frameInWindow();
        return { r.x() + r.width() / 2, r.y() + r.height() / 2 };
    }
    void tapOn(const ui::View& view) { ui->tap(centreOf(view)); }
    // The point of `slider`'s track where the thumb's centre sits at `fraction` of the range.
    static ui::Point onTrack(const ui::Slider& slider, float fraction)
    {
        ui::Rect r = slider.frameInWindow();
        float thumb = slider.thumbRect().width();
        return { r.x() + thumb / 2 + fraction * (r.width() - thumb), r.y() + r.height() / 2 };
    }
    // A point on the movie above the bar, and one on the bar away from its controls.
    static ui::Point above() { return { 512, 300 }; }
    ui::Point onBar() const { return { 512, screen->HUDView()->frameInWindow().y() + 4 }; }
    std::unique_ptr<testsupport::UiHarness> ui;
    ListDetail detail;
    std::unique_ptr<CoreController> controller;
    std::shared_ptr<ZVMovieViewController> screen;
};

// The screen's taps on a stopped clock: the double-tap window and the fades take the toolkit's
// time, which moves only when the test moves it.
class MovieScreenTaps : public MovieScreenTest {
protected:
    testsupport::UiHarness::Options options() override { return { .manualClock = true }; }
    // Lets the double-tap window and the fade pass.
    void afterTap()
    {
        ui->advance(kAfterTapSeconds);
        ui->settle();
    }
    static constexpr double kAfterTapSeconds = 0.6;
};

} // namespace moviescreentest
