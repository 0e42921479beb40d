// What the system movie player screen shows in the real application's window: the picture of a
// time sought while paused, and a recording whose container says to turn it, upright while it
// plays and in the grid's thumbnail afterwards.

#include "library/DetailViewController.h"
#include "library/N4File.h"
#include "library/SlideCarrierView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/MoviePlayerControls.h"
#include "shell/PathTable.h"
#include "shell/Settings.h"
#include "tests/platform/media/MovieClips.h"
#include "tests/support/LibraryApp.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::UiHarness;
using Pixel = UiHarness::Pixel;

// Pictures of a playing movie arrive within this many seconds on a busy machine.
constexpr double kStartTimeout = 15;

bool isRed(const Pixel& p)
{
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool isBlue(const Pixel& p)
{
    return p.b > 200 && p.r < 60 && p.g < 60;
}

// The application with its real detail screen, mp4 and mov files opening in the system movie
// player screen.
struct App {
    App()
        : harness(testsupport::libraryAppOptions())
    {
        movieclips::setUpGStreamer();
        foundation::UserDefaults::standardUserDefaults().setBool(kPlayMp4Enabled, true);
        detail = detail_screen;
    }

    // Opens `path` as a double tap on its cell does and waits until it plays.
    Mp4PlayerController* play(const std::string& path)
    {
        detail->playVideoFromFrom2(path, 0, 0);
        auto* screen = dynamic_cast<Mp4PlayerController*>(detail->presentedViewController());
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        EXPECT_TRUE(
            harness.runUntil([&] { return movieclips::showsPicturesPlaying(screen->movieControl()); }, kStartTimeout));
        return screen;
    }

    void tapCentreOf(const ui::View& view)
    {
        ui::Rect r = view.frameInWindow();
        harness.tap({ r.midX(), r.midY() });
    }

    // The picture's colour at a point of the window once it shows what the player has.
    Pixel at(ui::Point p) { return harness.pixel(static_cast<int>(p.x), static_cast<int>(p.y)); }

    UiHarness harness;
    DetailViewController* detail = nullptr;
};

TEST(Mp4PicturesTest, ASeekWhilePausedShowsThePictureOfTheTimeSought)
{
    std::string clip = movieclips::redBlueMp4();
    ASSERT_FALSE(clip.empty());
    App app;
    std::string path = std::string(media_dir) + "/seek.mp4";
    std::filesystem::copy_file(clip, path);
    Mp4PlayerController* screen = app.play(path);
    ASSERT_TRUE(screen);
    media::MoviePlayerController& player = *screen->movieControl();
    media::MoviePlayerControls& controls = *player.controls();
    const ui::Rect window = app.harness.window().bounds();
    const ui::Point centre { window.midX(), window.midY() };
    ASSERT_TRUE(isRed(app.at(centre)));

    app.tapCentreOf(*controls.playPauseButton());
    ASSERT_TRUE(app.harness.runUntil(
        [&] { return player.playbackState() == media::MoviePlaybackState::paused; }, kStartTimeout));
    // Three quarters along the slider: about 45 s of 60, where the pictures are blue.
    ui::Slider& slider = *controls.positionSlider();
    ASSERT_TRUE(app.harness.runUntil([&] { return slider.isEnabled() && slider.maximumValue() > 60; }, kStartTimeout));
    ui::Rect track = slider.frameInWindow();
    float thumb = slider.thumbRect().width();
    app.harness.tap({ track.x() + thumb / 2 + 0.75f * (track.width() - thumb), track.midY() });
    ASSERT_TRUE(app.harness.runUntil([&] { return std::abs(player.currentPlaybackTime() - 45) < 1; }, kStartTimeout));
    EXPECT_TRUE(app.harness.runUntil([&] { return isBlue(app.at(centre)); }, kStartTimeout))
        << "the picture of 45 s while paused";
    EXPECT_EQ(player.playbackState(), media::MoviePlaybackState::paused);
    // Back before the change of colour, still paused.
    app.harness.tap({ track.x() + thumb / 2 + 0.25f * (track.width() - thumb), track.midY() });
    EXPECT_TRUE(app.harness.runUntil([&] { return isRed(app.at(centre)); }, kStartTimeout))
        << "the picture of 15 s while paused";
    EXPECT_EQ(player.playbackState(), media::MoviePlaybackState::paused);
    app.tapCentreOf(*player.doneButton());
    EXPECT_TRUE(app.harness.settleUntil([&] { return !app.detail->presentedViewController(); }, kStartTimeout));
}

TEST(Mp4PicturesTest, ARotatedRecordingPlaysUprightAndItsGridThumbnailIsUprightToo)
{
    // Stored 16:9, red above blue; the container says to turn it a quarter counterclockwise,
    // so upright it is red on the left and blue on the right.
    std::string stored = testsupport::generatedMedia("red-over-blue.mp4",
        "-f lavfi -i \"nullsrc=s=160x90:r=25:d=20,format=rgb24,geq=r='if(lt(Y,45),255,0)':g=0"
        ":b='if(lt(Y,45),0,255)'\" -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(stored.empty());
    std::string turned = testsupport::generatedMedia(
        "red-over-blue-rotate90.mp4", "-i '" + stored + "' -c copy -metadata:s:v:0 rotate=90");
    ASSERT_FALSE(turned.empty());
    App app;
    const std::string folder = std::string(media_dir) + "/Phone";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(turned, folder + "/upright.mp4");
    app.detail->folderChanged(N4File("Phone", media_dir));
    app.harness.settle();

    Mp4PlayerController* screen = app.play(folder + "/upright.mp4");
    ASSERT_TRUE(screen);
    // Upright 9:16 fits the window's height in its middle.
    const ui::Rect window = app.harness.window().bounds();
    const float quarterWidth = window.height() * 9 / 16 / 4;
    EXPECT_TRUE(isRed(app.at({ window.midX() - quarterWidth, window.midY() })));
    EXPECT_TRUE(isBlue(app.at({ window.midX() + quarterWidth, window.midY() })));
    screen->movieControl()->pause();
    ASSERT_TRUE(app.harness.runUntil(
        [&] { return screen->movieControl()->playbackState() == media::MoviePlaybackState::paused; }, kStartTimeout));
    app.tapCentreOf(*screen->movieControl()->doneButton());
    ASSERT_TRUE(app.harness.settleUntil([&] { return !app.detail->presentedViewController(); }, kStartTimeout));

    // The cell's thumbnail: red on the left half, blue on the right, as the movie showed.
    const auto& cells = app.detail->assetCollectionView()->nodes();
    ASSERT_EQ(cells.size(), 1u);
    SlideCarrierView* slide = cells.front()->rootView();
    ui::Rect area = slide->convertRectToView(slide->thumbnailArea(), nullptr);
    const float y = area.midY();
    EXPECT_TRUE(isRed(app.at({ area.minX() + area.width() / 4, y })));
    EXPECT_TRUE(isBlue(app.at({ area.maxX() - area.width() / 4, y })));
    EXPECT_TRUE(isRed(app.at({ area.minX() + area.width() / 4, area.maxY() - 5 }))) << "not lying on its side";
}

} // namespace
