/*
 * Feeds single-colour 4:2:0 pictures to the shared TVOutManager and checks what comes out through
 * a recording display, the system log and, in the last test, real windows on a simulated external
 * screen. A picture sent while no output is open only tries to open one, so a test has to send a
 * second picture before it can look at an image. Later pictures are converted to 32-bit pixels and
 * handed to the display. The manager outlives each test, so output, log sink and display have to
 * be put back in order at the end.
 */
#include "player/video/TVOutManager.h"
#include "player/video/Yuv420ToRgb32.h"

#include "platform/foundation/SystemLog.h"
#include "platform/ui/Screen.h"
#include "tests/support/UiHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One picture in the order the renderer hands it over: luma, V, U.
struct Frame {
    // Chroma sizes round up so that an odd last column or row still has a sample: a 17x9 picture
    // gets 9x5 chroma planes. The arguments come as Y, U, V although the planes are stored as Y,
    // V, U.
    Frame(int width, int height, uint8_t y, uint8_t u, uint8_t v)
        : width(width)
        , height(height)
        , luma(size_t(width) * height, y)
        , vPlane(size_t((width + 1) / 2) * ((height + 1) / 2), v)
        , uPlane(size_t((width + 1) / 2) * ((height + 1) / 2), u)
    {
        // These pointers refer to this object's own vectors, so a copied Frame would still point
        // at the planes of the original.
        planes[0] = luma.data();
        planes[1] = vPlane.data();
        planes[2] = uPlane.data();
        strides[0] = width;
        strides[1] = strides[2] = (width + 1) / 2;
    }
    int width, height;
    std::vector<uint8_t> luma, vPlane, uPlane;
    const uint8_t* planes[3];
    int strides[3];
};

// Stands in for a screen by answering from plain fields and noting each call. The defaults
// describe a display that can open at once; a test changes a field before sending a picture to
// block that.
class RecordingDisplay : public ExternalDisplay {
public:
    bool hasKeyWindow() const override { return keyWindow; }
    int screenCount() const override { return screens; }
    std::vector<Mode> externalModes() const override { return modes; }
    void openOutput(int index) override { opened.push_back(index); }
    void showPicture(std::shared_ptr<gfx::Image> p) override { shown.push_back(std::move(p)); }
    void closeOutput() override { closed++; }

    bool keyWindow = true;
    int screens = 2;
    std::vector<Mode> modes { { 1280, 720 }, { 1920, 1080 }, { 1920, 1200 }, { 1024, 768 } };
    std::vector<int> opened;
    std::vector<std::shared_ptr<gfx::Image>> shown;
    int closed = 0;
};

class TVOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setSystemLogSink([this](const std::string& line) { log.push_back(line); });
        display = std::make_shared<RecordingDisplay>();
        tv().setDisplay(display);
    }
    // Output is stopped while the sink is still in place, and the sink is then removed because it
    // captures this fixture. A test that has already stopped the output gets a second stop here,
    // which must do no harm.
    void TearDown() override
    {
        tv().stopTVOut();
        foundation::setSystemLogSink({});
    }
    static TVOutManager& tv() { return TVOutManager::sharedInstance(); }
    void send(Frame& f) { tv().updateTVOut2StrideWidthHeight(f.planes, f.strides, f.width, f.height); }
    // Counts matching lines, not matches: text found twice in one line adds one.
    int logged(const std::string& text) const
    {
        int n = 0;
        for (const auto& line : log)
            n += line.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> log;
    std::shared_ptr<RecordingDisplay> display;
};

TEST(TVOutModes, ChoosesTheWidestModeAndTheFirstOfEqualWidths)
{
    using Mode = ExternalDisplay::Mode;
    struct Case {
        const char* name;
        std::vector<Mode> modes;
        int want;
    };
    const Case cases[] = {
        { "widest wins", { { 1280, 720 }, { 1920, 1080 }, { 1024, 768 } }, 1 },
        { "first of equal widths", { { 1280, 720 }, { 1920, 1080 }, { 1920, 1200 } }, 1 },
        { "one mode", { { 640, 480 } }, 0 },
        { "none", {}, -1 },
        { "empty modes are not modes", { { 0, 0 }, { 4096, 0 }, { 800, 600 } }, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVOutManager::widestMode(c.modes), c.want) << c.name;
}

TEST_F(TVOut, StartsOnTheFirstPictureAndShowsTheNextInTheWidestMode)
{
    // This holds before any picture is sent, so it does not show that a screen is open; a non-zero
    // TV_W() does.
    EXPECT_TRUE(TVOutManager::running());
    Frame red(32, 18, 81, 90, 240);
    send(red);
    EXPECT_EQ(display->opened, std::vector<int> { 1 });
    EXPECT_EQ(tv().TV_W(), 1920);
    EXPECT_EQ(tv().TV_H(), 1080);
    EXPECT_TRUE(display->shown.empty()) << "the picture that started the output is not shown";
    send(red);
    ASSERT_EQ(display->shown.size(), 1u);
    const auto& image = display->shown[0];
    EXPECT_EQ(image->pixelWidth(), 32);
    EXPECT_EQ(image->pixelHeight(), 18);
    // The bottom right pixel is reached only if strides and row counts are right up to the end of
    // the picture.
    gfx::Color c = image->pixelAt(31, 17);
    // (255, 1, 2): the chroma planes reach the converter as U, V.
    EXPECT_EQ(int(c.red * 255 + 0.5f), 255);
    // Adding a half rounds to the nearest byte; plain truncation could turn a value just below 1
    // into 0.
    EXPECT_EQ(int(c.green * 255 + 0.5f), 1);
    EXPECT_EQ(int(c.blue * 255 + 0.5f), 2);
}

TEST_F(TVOut, WithoutAnExternalScreenOrKeyWindowEveryPictureTriesAgain)
{
    Frame grey(16, 2, 128, 128, 128);
    display->screens = 1;
    send(grey);
    send(grey);
    EXPECT_EQ(logged("TVOutManager: startTVOut failed (no external screens detected)"), 2);
    EXPECT_TRUE(display->opened.empty());
    EXPECT_EQ(tv().TV_W(), 0);

    // Emptied so that the check below sees only what the missing key window causes, now that a
    // second screen is present.
    log.clear();
    display->screens = 2;
    display->keyWindow = false;
    send(grey);
    EXPECT_TRUE(log.empty()) << "no key window: skipped silently";
    EXPECT_TRUE(display->opened.empty());

    display->keyWindow = true;
    send(grey);
    EXPECT_EQ(display->opened.size(), 1u);
    send(grey);
    EXPECT_EQ(display->shown.size(), 1u);
    EXPECT_TRUE(display->shown.size() == 1 && log.empty());
}

TEST_F(TVOut, TheBufferGrowsForALargerPictureAndStopFreesIt)
{
    struct Case {
        int width, height;
    };
    // Larger, odd and smaller pictures; the buffer only grows while the output runs.
    const Case cases[] = { { 32, 18 }, { 856, 481 }, { 17, 9 }, { 854, 480 } };
    // Uses up the picture that merely opens the output, so each case below adds one image to the
    // display's list.
    Frame first(8, 2, 128, 128, 128);
    send(first);
    int64_t largest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Frame f(c.width, c.height, 41, 240, 110);
        send(f);
        // A running maximum: the 17x9 picture that follows 856x481 must leave the buffer at the
        // larger size, while its image still has to report 17x9.
        largest = std::max(largest, yuv420_rgb32_buffer_bytes(c.width, c.height));
        EXPECT_EQ(tv().bufferBytes(), largest);
        const auto& image = display->shown.back();
        ASSERT_EQ(image->pixelWidth(), c.width);
        ASSERT_EQ(image->pixelHeight(), c.height);
        gfx::Color px = image->pixelAt(c.width - 1, c.height - 1);
        EXPECT_EQ(int(px.blue * 255 + 0.5f), 255);
        EXPECT_EQ(int(px.red * 255 + 0.5f), 4);
    }
    tv().stopTVOut();
    EXPECT_EQ(tv().TV_W(), 0);
    EXPECT_EQ(tv().TV_H(), 0);
    EXPECT_EQ(tv().bufferBytes(), 0);
    EXPECT_TRUE(tv().done());
    EXPECT_GE(display->closed, 1);
}

// The mirror on the application's own screens: a second window on the simulated external screen.
TEST(TVOutWindows, MirrorsOnTheExternalScreenUntilItDisconnects)
{
    testsupport::UiHarness::Options options;
    options.arguments = { "--external-screen", "800x600" };
    testsupport::UiHarness harness(options);
    ASSERT_EQ(ui::Screen::screens().size(), 2u) << "--external-screen connects a screen";
    ui::Window* device = ui::Window::keyWindow();
    ASSERT_NE(device, nullptr);

    TVOutManager& tv = TVOutManager::sharedInstance();
    tv.setDisplay(make_window_system_display());
    Frame red(64, 36, 81, 90, 240);
    tv.updateTVOut2StrideWidthHeight(red.planes, red.strides, red.width, red.height);
    // The screen offers its own size and smaller ones: the output opens at the size asked.
    EXPECT_EQ(tv.TV_W(), 800);
    EXPECT_EQ(tv.TV_H(), 600);
    EXPECT_EQ(ui::Window::keyWindow(), device) << "touches keep going to the device";
    ui::Screen* external = ui::Screen::screens()[1];
    EXPECT_EQ(external->currentMode().size, (ui::Size { 800, 600 }));

    ui::Window* output = nullptr;
    for (ui::Window* w : ui::Window::allWindows())
        if (w->screen() == external)
            output = w;
    ASSERT_NE(output, nullptr) << "a window on the external screen";
    // The first picture opened the window without being shown, so it is sent again before the
    // window is drawn and read back.
    tv.updateTVOut2StrideWidthHeight(red.planes, red.strides, red.width, red.height);
    harness.settle();
    output->display();
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = output->readPixels(&width, &height);
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    ASSERT_EQ(pixels.size(), size_t(width) * height * 4);
    // The picture fills the whole window.
    for (auto [x, y] :
        { std::pair { width / 2, height / 2 }, std::pair { 2, 2 }, std::pair { width - 3, height - 3 } }) {
        // Four bytes per pixel, red first. The points are the centre and two pixels in from
        // opposite corners, (2,2) and (797,597). A 64x36 picture fitted by its proportions would
        // cover only 800x450 and leave 75 rows empty above and below, so the corners show that it
        // is stretched.
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        EXPECT_NEAR(p[0], 255, 3) << x << "," << y;
        EXPECT_NEAR(p[1], 1, 3) << x << "," << y;
        EXPECT_NEAR(p[2], 2, 3) << x << "," << y;
    }

    ui::Screen::disconnectExternalScreen();
    EXPECT_EQ(tv.TV_W(), 0) << "the output ends with its screen";
    for (ui::Window* w : ui::Window::allWindows())
        EXPECT_EQ(w->screen(), &ui::Screen::mainScreen());
    std::vector<std::string> log;
    // The sink refers to a local vector, so it is removed straight after the one call whose single
    // log line is checked.
    foundation::setSystemLogSink([&](const std::string& line) { log.push_back(line); });
    tv.updateTVOut2StrideWidthHeight(red.planes, red.strides, red.width, red.height);
    foundation::setSystemLogSink({});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("no external screens detected"), std::string::npos);
    // Detached before the harness goes out of scope, since the shared manager lives longer than
    // the windows of this test.
    tv.setDisplay(nullptr);
}

} // namespace
