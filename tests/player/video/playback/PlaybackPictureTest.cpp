#include "player/engine/CoreController.h"
#include "player/video/DisplayLayer.h"
#include "player/video/TVOutManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "player/engine/PlayerCommands.h"
#include "shell/Settings.h"
#include "tests/support/EngineClock.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// What the movie view does for the renderer: hands the engine's calls on.
class Bridge : public CoreDisplayDelegate {
public:
    explicit Bridge(DisplayLayer& display)
        : display_(display)
    {
    }
    int coreControllerStartWithFormatBufferTotal(
        CoreController*, CoreDisplayFormat format, void** buffers, unsigned total) override
    {
        formats++;
        return display_.startWithFormatBufferTotal(format, buffers, total);
    }
    void coreControllerDraw(CoreController* controller, unsigned index) override
    {
        draws++;
        CorePicturePlanes decoded;
        display_.draw(index, controller->drawnPicture(&decoded) ? &decoded : nullptr);
    }
    void coreControllerStop(CoreController*) override { display_.stop(); }
    std::shared_ptr<CorePicturePreparer> coreControllerPreparer(CoreController*) override { return preparer; }
    // The renderer when it readies the pictures on the engine's thread, as the movie view has it.
    std::shared_ptr<CorePicturePreparer> preparer;
    int formats = 0;
    int draws = 0;

private:
    DisplayLayer& display_;
};

struct RGB {
    int r, g, b;
};

bool near(RGB p, RGB want, int tolerance = 12)
{
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance
        && std::abs(p.b - want.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const RGB& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr RGB red { 255, 0, 0 };
constexpr RGB blue { 0, 0, 255 };
constexpr RGB black { 0, 0, 0 };

// One picture of the 25-a-second clip on the engine's clock, and a little over, so the step
// reaches the next picture's time whatever the rounding.
constexpr int64_t kPictureStep = 40'001;

// What a window shows, top row first.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    RGB at(int x, int y) const
    {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return RGB { p[0], p[1], p[2] };
    }
};

WindowPixels readWindow(ui::Window& window)
{
    WindowPixels out;
    window.display();
    out.pixels = window.readPixels(&out.width, &out.height);
    return out;
}

WindowPixels readExternalScreen()
{
    ui::Window* external = nullptr;
    for (ui::Window* w : ui::Window::allWindows())
        if (w->screen() != &ui::Screen::mainScreen())
            external = w;
    return external ? readWindow(*external) : WindowPixels {};
}

// The tablet's window with a 640x480 external screen, a renderer filling the window (the one the
// VideoRenderer setting names, else the default) and the engine on the test's clock: a clip stands
// still until the test steps it, so it cannot run out while the window is read, however slow the
// machine.
struct PictureWindow {
    static testsupport::UiHarness::Options options()
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        testsupport::UiHarness::Options options;
        options.arguments = { "--external-screen", "640x480" };
        return options;
    }
    static std::shared_ptr<DisplayLayer> makeDisplay(const char* renderer)
    {
        if (renderer)
            foundation::UserDefaults::standardUserDefaults().setString(kVideoRenderer, renderer);
        return DisplayLayer::create();
    }
    explicit PictureWindow(const char* renderer = nullptr)
        : ui(options())
        , display(makeDisplay(renderer))
        , bridge(*display)
    {
        bridge.preparer = display;
        ui.rootView().layer().insertSublayer(display->layer(), 0);
        display->layer()->setFrame(ui.rootView().layer().bounds());
    }
    // Waits for the first picture of a playback begun after `before` pictures were drawn.
    bool firstPicture(int before)
    {
        return ui.runUntil([&] { return bridge.draws > before; }, testsupport::UiHarness::kLoadedMachineSeconds);
    }
    // Steps the clip on a picture at a time until `count` more were drawn; false when one never comes.
    bool drawMore(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int before = bridge.draws;
            clock.advance(kPictureStep);
            if (!ui.runUntil([&] { return bridge.draws > before; }, testsupport::UiHarness::kLoadedMachineSeconds))
                return false;
        }
        return true;
    }
    testsupport::UiHarness ui;
    testsupport::EngineClock clock;
    std::shared_ptr<DisplayLayer> display;
    Bridge bridge;
};

// An anamorphic MPEG-2 clip (the engine takes the sample aspect ratio from MPEG streams): stored
// 240x180 with 4:3 samples, shown 16:9; red above, blue below.
std::string clip()
{
    return testsupport::generatedMedia("video-red-blue-anamorphic.mpg",
        "-f lavfi -i color=c=red:s=240x90:d=8:r=25 -f lavfi -i color=c=blue:s=240x90:d=8:r=25 "
        "-filter_complex [0][1]vstack,setdar=16/9,format=yuv420p -c:v mpeg2video -q:v 2 -an -f mpeg");
}

TEST(PlaybackPicture, AGeneratedClipShowsInTheWindowInEveryModeAndInTheSnapshotAndTheMirror)
{
    std::string media = clip();
    PictureWindow window;
    auto& ui = window.ui;
    auto& display = window.display;
    auto controller = std::make_unique<CoreController>();
    controller->setDispDelegate(&window.bridge);
    controller->playMediaFrom(media, 0);
    ASSERT_TRUE(window.firstPicture(0)) << "the engine drew no pictures";
    ASSERT_TRUE(window.drawMore(3));
    ASSERT_EQ(display->fmt().width, 240u);
    ASSERT_EQ(display->fmt().width2, 320u) << "the display width comes from the sample aspect ratio";

    auto pixel = [&](int x, int y) {
        auto p = ui.pixel(x, y);
        return RGB { p.r, p.g, p.b };
    };
    // The tablet's 1024x768 window; a 16:9 picture.
    struct Probe {
        int mode, x, y;
        RGB want;
    };
    const Probe probes[] = {
        { DisplayScalingFit, 512, 40, black }, // bars above and below
        { DisplayScalingFit, 512, 728, black },
        { DisplayScalingFit, 512, 110, red },
        { DisplayScalingFit, 4, 300, red },
        { DisplayScalingFit, 512, 660, blue },
        { DisplayScalingFill, 512, 40, red }, // covers, sides cut
        { DisplayScalingFill, 512, 728, blue },
        { DisplayScalingStretch, 4, 4, red },
        { DisplayScalingStretch, 1019, 763, blue },
    };
    for (const Probe& p : probes) {
        display->setFillScreen(p.mode);
        display->display();
        // Pictures drawn in the new mode; reading a pixel draws the window.
        ASSERT_TRUE(window.drawMore(3));
        EXPECT_TRUE(near(pixel(p.x, p.y), p.want))
            << "mode " << p.mode << " at " << p.x << "," << p.y << ": " << pixel(p.x, p.y);
    }

    auto snapshot = display->snapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->pixelWidth(), 150);
    auto at = [&](int x, int y) {
        gfx::Color c = snapshot->pixelAt(x, y);
        return RGB { int(c.red * 255 + 0.5f), int(c.green * 255 + 0.5f), int(c.blue * 255 + 0.5f) };
    };
    EXPECT_TRUE(near(at(75, 20), red)) << at(75, 20);
    EXPECT_TRUE(near(at(75, 80), blue)) << at(75, 80);

    // The same picture on the external screen.
    TVOutManager::sharedInstance().setDisplay(make_window_system_display());
    display->toggleTVOut(true);
    ASSERT_TRUE(window.drawMore(4));
    WindowPixels ext = readExternalScreen();
    ASSERT_GT(ext.width, 0) << "no window on the external screen";
    ASSERT_EQ(ext.pixels.size(), size_t(ext.width) * size_t(ext.height) * 4);
    EXPECT_TRUE(near(ext.at(ext.width / 2, ext.height / 4), red)) << ext.at(ext.width / 2, ext.height / 4);
    EXPECT_TRUE(near(ext.at(ext.width / 2, 3 * ext.height / 4), blue)) << ext.at(ext.width / 2, 3 * ext.height / 4);
    display->toggleTVOut(false);

    // The engine frees its picture buffer when the playback ends, without telling the display: a
    // snapshot taken then (a stop pressed as the media ends) must not read that buffer.
    controller->performStop();
    auto late = display->snapshot();
    ASSERT_NE(late, nullptr);
    gfx::Color top = late->pixelAt(75, 20);
    EXPECT_TRUE(near({ int(top.red * 255 + 0.5f), int(top.green * 255 + 0.5f), int(top.blue * 255 + 0.5f) }, red));
    display->stop();
    EXPECT_EQ(display->snapshot(), nullptr);
    controller.reset();
    TVOutManager::sharedInstance().setDisplay(nullptr);
}

// A phone records its sensor's rows and tags in the container how to turn them upright; the
// external screen shows them turned as the device screen does.
TEST(PlaybackPicture, ARotatedRecordingShowsUprightOnTheExternalScreen)
{
    // Stored 16:9 in quarters: red top left, green top right, blue bottom left, white bottom right.
    std::string stored = testsupport::generatedMedia("quarters-8s.mp4",
        "-f lavfi -i "
        "\"nullsrc=s=160x90:r=25:d=8,format=rgb24,geq=r='if(lt(Y,45),if(lt(X,80),255,0),if(lt(X,80),0,255))'"
        ":g='if(lt(Y,45),if(lt(X,80),0,255),if(lt(X,80),0,255))':b='if(lt(Y,45),0,255)'\" -c:v libx264 "
        "-pix_fmt yuv420p");
    ASSERT_FALSE(stored.empty());
    constexpr RGB green { 0, 255, 0 }, white { 255, 255, 255 };
    struct Case {
        int rotate; // the container's tag: degrees counterclockwise
        RGB topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        { 0, red, green, blue, white },
        { 90, green, white, red, blue },
        { 180, white, blue, green, red },
        { 270, blue, red, white, green },
    };
    PictureWindow window;
    TVOutManager::sharedInstance().setDisplay(make_window_system_display());
    window.display->toggleTVOut(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        std::string turned = testsupport::generatedMedia("quarters-8s-rotate" + std::to_string(c.rotate) + ".mp4",
            "-i '" + stored + "' -c copy -metadata:s:v:0 rotate=" + std::to_string(c.rotate));
        ASSERT_FALSE(turned.empty());
        auto controller = std::make_unique<CoreController>();
        controller->setDispDelegate(&window.bridge);
        const int before = window.bridge.draws;
        controller->playMediaFrom(turned, 0);
        // The first picture opens the output; the ones after it are shown there.
        ASSERT_TRUE(window.firstPicture(before)) << "no picture";
        ASSERT_TRUE(window.drawMore(2));
        WindowPixels ext = readExternalScreen();
        ASSERT_GT(ext.width, 0) << "no window on the external screen";
        // Scaled to fill the screen whichever way it stands.
        struct Probe {
            int x, y;
            RGB want;
        };
        const Probe probes[] = {
            { ext.width / 4, ext.height / 4, c.topLeft },
            { 3 * ext.width / 4, ext.height / 4, c.topRight },
            { ext.width / 4, 3 * ext.height / 4, c.bottomLeft },
            { 3 * ext.width / 4, 3 * ext.height / 4, c.bottomRight },
        };
        for (const Probe& p : probes)
            EXPECT_TRUE(near(p.want, ext.at(p.x, p.y), 40)) << "at " << p.x << "," << p.y << ": " << ext.at(p.x, p.y);
        controller.reset();
    }
    window.display->toggleTVOut(false);
    window.display->stop();
    TVOutManager::sharedInstance().setDisplay(nullptr);
}

// Four upright stripes of known colours, converted to Y'CbCr by `matrix` and tagged with it, so
// only a renderer that reads the tags shows the colours made. Each size is the one whose untagged
// pictures take the other matrix.
struct ColourClip {
    const char* name;
    const char* matrix; // the converter's name
    const char* tag; // the stream's colour space
    const char* range;
    const char* size;
};

std::string colourClip(const ColourClip& c)
{
    return testsupport::generatedMedia(std::string("stripes-") + c.name + ".mp4",
        std::string("-f lavfi -i \"nullsrc=s=") + c.size
            + ":r=25:d=8,format=rgb24,"
              "geq=r='if(lt(X,W/4),255,if(lt(X,W/2),0,if(lt(X,3*W/4),40,230)))'"
              ":g='if(lt(X,W/4),0,if(lt(X,W/2),255,if(lt(X,3*W/4),80,120)))'"
              ":b='if(lt(X,W/4),0,if(lt(X,W/2),0,if(lt(X,3*W/4),220,40)))'\" -vf scale=out_color_matrix="
            + c.matrix + ":out_range=" + c.range + ",format=yuv420p -c:v libx264 -qp 0 -colorspace " + c.tag
            + " -color_range " + c.range);
}

class RendererPicture : public ::testing::TestWithParam<const char*> { };

TEST_P(RendererPicture, TaggedColourClipsShowTheirColoursAtTwoSizes)
{
    const ColourClip clips[] = {
        { "bt709-tv", "bt709", "bt709", "tv", "640x360" },
        { "bt601-tv", "bt601", "smpte170m", "tv", "1280x720" },
        { "bt709-pc", "bt709", "bt709", "pc", "640x360" },
    };
    const RGB stripes[] = { { 255, 0, 0 }, { 0, 255, 0 }, { 40, 80, 220 }, { 230, 120, 40 } };
    // 16:9 pictures fill the width of the window's 1024x768 and of a view of 480x270 in it.
    const gfx::Rect sizes[] = { { 0, 0, 1024, 768 }, { 0, 0, 480, 270 } };
    PictureWindow window(GetParam());
    for (const ColourClip& clip : clips) {
        SCOPED_TRACE(clip.name);
        std::string media = colourClip(clip);
        ASSERT_FALSE(media.empty());
        auto controller = std::make_unique<CoreController>();
        controller->setDispDelegate(&window.bridge);
        controller->playMediaFrom(media, 0);
        ASSERT_TRUE(window.firstPicture(window.bridge.draws)) << "no picture";
        for (const gfx::Rect& size : sizes) {
            SCOPED_TRACE(size.width());
            window.display->layer()->setFrame(size);
            ASSERT_TRUE(window.drawMore(2));
            ASSERT_EQ(window.display->renderer().has_value(), true);
            EXPECT_STREQ(video_renderer_name(*window.display->renderer()), GetParam());
            WindowPixels shown = readWindow(window.ui.window());
            const int y = int(size.y() + size.height() / 2);
            for (int i = 0; i < 4; i++) {
                const int x = int(size.x() + size.width() * (2 * i + 1) / 8);
                EXPECT_TRUE(near(shown.at(x, y), stripes[i], 6)) << "stripe " << i << ": " << shown.at(x, y);
            }
        }
        controller->performStop();
        window.display->layer()->setFrame(sizes[0]);
    }
    window.display->stop();
}

// A checked clip stands paused while the view grows fourfold: the window then shows the picture
// as a fresh one at the new size does, not the small one stretched.
TEST_P(RendererPicture, APausedPictureRedrawsSharpAtANewSize)
{
    std::string media = testsupport::generatedMedia("checks-640x360.mp4",
        "-f lavfi -i \"nullsrc=s=640x360:r=25:d=8,format=gray,geq=lum='if(mod(floor(X/4)+floor(Y/4),2),235,16)'\" "
        "-vf format=yuv420p -c:v libx264 -qp 0");
    ASSERT_FALSE(media.empty());
    PictureWindow window(GetParam());
    auto controller = std::make_unique<CoreController>();
    controller->setDispDelegate(&window.bridge);
    window.display->layer()->setFrame({ 0, 0, 320, 180 });
    controller->playMediaFrom(media, 0);
    ASSERT_TRUE(window.firstPicture(0));
    ASSERT_TRUE(window.drawMore(2));
    // Shown at the small size first.
    window.ui.window().display();
    cmd_toggle_pause();
    const int draws = window.bridge.draws;
    window.display->layer()->setFrame({ 0, 0, 1024, 576 });
    WindowPixels paused = readWindow(window.ui.window());
    EXPECT_EQ(window.bridge.draws, draws) << "the engine drew nothing while paused";
    cmd_toggle_pause();
    ASSERT_TRUE(window.drawMore(2));
    WindowPixels fresh = readWindow(window.ui.window());
    ASSERT_EQ(paused.pixels.size(), fresh.pixels.size());
    int differing = 0;
    for (int y = 0; y < 576; y++)
        for (int x = 0; x < 1024; x++) {
            RGB a = paused.at(x, y), b = fresh.at(x, y);
            differing += !near(a, b, 8);
        }
    EXPECT_LT(differing, 1024 * 576 / 100) << differing << " pixels differ from a fresh picture at the new size";
    controller->performStop();
    window.display->stop();
}

INSTANTIATE_TEST_SUITE_P(Renderers, RendererPicture, ::testing::Values(kVideoRendererCPU, kVideoRendererShader),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
