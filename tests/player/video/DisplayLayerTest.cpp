#include "player/video/DisplayLayer.h"
#include "player/video/RendererChoice.h"
#include "player/video/TVOutManager.h"
#include "player/video/YV12Picture.h"
#include "player/video/Yuv420ToRgb32.h"

#include "HeadlessGL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Compositor.h"
#include "platform/ui/Screen.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A picture in the engine's buffer layout: luma rows, then V, then U, chroma height / 2 rows,
// allocated at exactly that size so AddressSanitizer sees reads past it. Stride padding is
// filled with bright garbage that must never show.
struct EngineFrame {
    EngineFrame(int width, int height, int lumaPad = 0, int chromaPad = 0)
    {
        format.width = format.width2 = uint32_t(width);
        format.height = uint32_t(height);
        format.stride[0] = uint32_t(width + lumaPad);
        format.stride[1] = format.stride[2] = uint32_t((width + 1) / 2 + chromaPad);
        format.aspect = float(width) / float(height);
        size_t bytes = size_t(height) * format.stride[0] + size_t(height) * format.stride[1] / 2
            + size_t(height) * format.stride[2] / 2;
        buffer = std::make_unique<uint8_t[]>(bytes);
        memset(buffer.get(), 255, bytes);
    }
    uint8_t* luma(int x, int y) { return buffer.get() + size_t(y) * format.stride[0] + x; }
    uint8_t* v(int x, int y)
    {
        return buffer.get() + size_t(format.height) * format.stride[0] + size_t(y) * format.stride[1] + x;
    }
    uint8_t* u(int x, int y)
    {
        return buffer.get() + size_t(format.height) * format.stride[0] + size_t(format.height) * format.stride[1] / 2
            + size_t(y) * format.stride[2] + x;
    }
    // Colours a rectangle of whole 2 x 2 blocks.
    void paint(int x0, int y0, int x1, int y1, uint8_t y, uint8_t u, uint8_t v)
    {
        for (int j = y0; j < y1; j++)
            for (int i = x0; i < x1; i++) {
                *luma(i, j) = y;
                if (j / 2 < int(format.height) / 2) {
                    *this->u(i / 2, j / 2) = u;
                    *this->v(i / 2, j / 2) = v;
                }
            }
    }
    void paint(uint8_t y, uint8_t u, uint8_t v) { paint(0, 0, int(format.width), int(format.height), y, u, v); }
    void* buffers[2] = { nullptr, nullptr };
    void** list()
    {
        buffers[0] = buffer.get();
        return buffers;
    }

    CoreDisplayFormat format;
    std::unique_ptr<uint8_t[]> buffer;
};

struct RGB {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& os, const RGB& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

bool near(RGB a, RGB b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(RendererChoice, SoftwareGLTakesTheCPUPathUnlessTheSettingForcesOne)
{
    struct Case {
        const char* setting;
        const char* glRenderer;
        VideoRenderer want;
    };
    const Case cases[] = {
        { "auto", "llvmpipe (LLVM 15.0.6, 256 bits)", VideoRenderer::cpu },
        { "auto", "softpipe", VideoRenderer::cpu },
        { "auto", "Software Rasterizer (swrast)", VideoRenderer::cpu },
        { "auto", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", VideoRenderer::shader },
        { "auto", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", VideoRenderer::shader },
        { "auto", nullptr, VideoRenderer::cpu },
        { "", "AMD Radeon RX 6600", VideoRenderer::shader },
        { "cpu", "AMD Radeon RX 6600", VideoRenderer::cpu },
        { "shader", "llvmpipe (LLVM 15.0.6, 256 bits)", VideoRenderer::shader },
    };
    for (const Case& c : cases)
        EXPECT_EQ(video_renderer_for(c.setting, c.glRenderer), c.want)
            << c.setting << " on " << (c.glRenderer ? c.glRenderer : "an unknown GL");
}

// The displayed picture's rectangle in drawable pixels, for each mode and shape of picture.
TEST(DisplayProjection, PlacesThePictureForFitFillAndStretch)
{
    struct Case {
        const char* name;
        int mode, width, height, displayWidth, backingWidth, backingHeight;
        PixelRect want;
        int rotation = 0; // degrees counterclockwise, from the container
    };
    const Case cases[] = {
        { "16:9 on 3:2, fit: full width, bars above and below", 0, 1280, 720, 1280, 480, 320, { 0, 25, 480, 295 } },
        { "16:9 on 3:2, fill: full height, sides cut", 1, 1280, 720, 1280, 480, 320,
            { 240 - 284.444f, 0, 240 + 284.444f, 320 } },
        { "16:9 on 3:2, stretch", 2, 1280, 720, 1280, 480, 320, { 0, 0, 480, 320 } },
        { "4:3 on 3:2, fit: full height, bars left and right", 0, 640, 480, 640, 480, 320,
            { 240 - 213.333f, 0, 240 + 213.333f, 320 } },
        { "4:3 on 3:2, fill: full width, top and bottom cut", 1, 640, 480, 640, 480, 320, { 0, -20, 480, 340 } },
        { "anamorphic 720x576 shown 16:9 on 4:3, fit", 0, 720, 576, 1024, 1024, 768, { 0, 96, 1024, 672 } },
        { "anamorphic 720x576 shown 16:9 on 4:3, fill", 1, 720, 576, 1024, 1024, 768,
            { 512 - 682.667f, 0, 512 + 682.667f, 768 } },
        { "anamorphic stretch ignores the aspect", 2, 720, 576, 1024, 1024, 768, { 0, 0, 1024, 768 } },
        { "narrow samples 720x576 shown 640 wide on 4:3, fit", 0, 720, 576, 640, 1024, 768,
            { 512 - 426.667f, 0, 512 + 426.667f, 768 } },
        { "tall 9:16 on 3:2, fit", 0, 360, 640, 360, 480, 320, { 150, 0, 330, 320 } },
        { "tall 9:16 on 3:2, fill", 1, 360, 640, 360, 480, 320, { 0, 160 - 426.667f, 480, 160 + 426.667f } },
        { "tall 9:16 on 3:2, stretch", 2, 360, 640, 360, 480, 320, { 0, 0, 480, 320 } },
        { "an unknown mode fits", 7, 1280, 720, 1280, 480, 320, { 0, 25, 480, 295 } },
        // A phone's upright recording: stored 16:9, seen 9:16.
        { "16:9 turned a quarter, fit: full height", 0, 1280, 720, 1280, 480, 320, { 150, 0, 330, 320 }, 90 },
        { "16:9 turned three quarters, fill: full width", 1, 1280, 720, 1280, 480, 320,
            { 0, 160 - 426.667f, 480, 160 + 426.667f }, 270 },
        { "16:9 turned a quarter, stretch", 2, 1280, 720, 1280, 480, 320, { 0, 0, 480, 320 }, 90 },
        { "16:9 upside down, fit: as upright", 0, 1280, 720, 1280, 480, 320, { 0, 25, 480, 295 }, 180 },
        { "anamorphic 720x576 shown 16:9, turned a quarter, fit", 0, 720, 576, 1024, 1024, 768,
            { 512 - 216, 0, 512 + 216, 768 }, 90 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectionBounds b;
        ASSERT_TRUE(display_projection_bounds(
            c.mode, c.width, c.height, c.displayWidth, c.rotation, c.backingWidth, c.backingHeight, &b));
        PixelRect r = display_picture_rect(
            b, display_turned_quad(c.width, c.height, c.rotation), c.backingWidth, c.backingHeight);
        EXPECT_NEAR(r.x0, c.want.x0, 0.01);
        EXPECT_NEAR(r.y0, c.want.y0, 0.01);
        EXPECT_NEAR(r.x1, c.want.x1, 0.01);
        EXPECT_NEAR(r.y1, c.want.y1, 0.01);
    }
    ProjectionBounds untouched { 1, 2, 3, 4 };
    EXPECT_FALSE(display_projection_bounds(0, 0, 720, 1280, 0, 480, 320, &untouched));
    EXPECT_FALSE(display_projection_bounds(0, 1280, 720, 1280, 90, 480, 0, &untouched));
    EXPECT_EQ(untouched.left, 1);
}

TEST(DisplayProjection, OrthographicMatrixMapsTheBoundsToClipSpace)
{
    float ortho[16], id[16], m[16];
    mat4_ortho(ortho, -2, 2, -0.5f, 0.5f, -1, 1);
    mat4_identity(id);
    mat4_multiply(m, ortho, id);
    struct Case {
        float x, y, wantX, wantY;
    };
    const Case cases[] = { { -2, -0.5f, -1, -1 }, { 2, 0.5f, 1, 1 }, { 0, 0, 0, 0 }, { 1, 0.25f, 0.5f, 0.5f } };
    for (const Case& c : cases) {
        // Column-major: x' = m0 x + m4 y + m12.
        EXPECT_FLOAT_EQ(m[0] * c.x + m[4] * c.y + m[12], c.wantX);
        EXPECT_FLOAT_EQ(m[1] * c.x + m[5] * c.y + m[13], c.wantY);
    }
}

constexpr int W = 96;
constexpr int H = 64;

// What the converter makes of the four colours that paintFourColours puts in a 48x32 picture.
const RGB white { 255, 255, 255 }, red { 255, 0, 0 }, green { 0, 255, 0 }, blue { 4, 1, 255 };

// White top left, red top right, green bottom left, blue bottom right.
void paintFourColours(EngineFrame& frame)
{
    frame.paint(0, 0, 24, 16, 235, 128, 128);
    frame.paint(24, 0, 48, 16, 81, 90, 240);
    frame.paint(0, 16, 24, 32, 145, 54, 34);
    frame.paint(24, 16, 48, 32, 41, 240, 110);
}

// The renderer's layer over a blue window, composed by the real compositor on the software GL, on
// each renderer as the setting forces it.
class DisplayLayerGL : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        std::string error;
        if (!gfxtest::HeadlessGL::shared(&error))
            GTEST_SKIP() << "no GL ES 2 context: " << error;
        foundation::UserDefaults::standardUserDefaults().setString(kVideoRenderer, GetParam());
        compositor = gfx::Compositor::create(&error);
        ASSERT_TRUE(compositor) << error;
        root = gfx::Layer::create();
        root->setFrame(gfx::Rect(0, 0, W, H));
        root->setBackgroundColor(gfx::Color(0, 0, 1));
        display = DisplayLayer::create();
        display->layer()->setFrame(gfx::Rect(0, 0, W, H));
        root->addSublayer(display->layer());
        app_in_background = 0;
    }
    void TearDown() override { foundation::UserDefaults::standardUserDefaults().removeObjectForKey(kVideoRenderer); }

    void render() { compositor->render(*root, W, H, 1); }

    RGB pixel(int x, int y)
    {
        auto p = compositor->readPixels(x, y, 1, 1);
        if (p.size() != 4)
            return { -1, -1, -1 };
        return { p[0], p[1], p[2] };
    }

    void show(EngineFrame& frame)
    {
        ASSERT_EQ(display->startWithFormatBufferTotal(frame.format, frame.list(), 2), 1);
        display->draw(0);
        render();
        ASSERT_TRUE(display->renderer());
        ASSERT_STREQ(video_renderer_name(*display->renderer()), GetParam()) << "the setting forces the renderer";
    }

    std::unique_ptr<gfx::Compositor> compositor;
    std::shared_ptr<gfx::Layer> root;
    std::shared_ptr<DisplayLayer> display;
};

TEST_P(DisplayLayerGL, DrawsKnownColoursWithTheChromaPlanesInPlace)
{
    struct Case {
        const char* name;
        uint8_t y, u, v;
        RGB want;
    };
    // The shader's float arithmetic is within a step or two of the converter's integers.
    const Case cases[] = {
        { "red (swapped chroma gives blue)", 81, 90, 240, { 255, 0, 0 } },
        { "blue (swapped chroma gives red)", 41, 240, 110, { 4, 1, 255 } },
        { "green", 145, 54, 34, { 0, 255, 0 } },
        { "mid grey", 128, 128, 128, { 133, 131, 133 } },
        { "black", 16, 128, 128, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFrame frame(48, 32);
        frame.paint(c.y, c.u, c.v);
        show(frame);
        RGB got = pixel(W / 2, H / 2);
        EXPECT_TRUE(near(got, c.want, 4)) << got;
    }
}

TEST_P(DisplayLayerGL, HidesStridePaddingAndKeepsThePictureUpright)
{
    // 3:2 like the drawable, so the picture covers it; padding on every plane is 255.
    EngineFrame frame(30, 20, 13, 7);
    frame.paint(0, 0, 30, 10, 235, 128, 128); // top half white
    frame.paint(0, 10, 30, 20, 16, 128, 128); // bottom half black
    show(frame);
    struct Probe {
        int x, y;
        RGB want;
    };
    const Probe probes[] = {
        { 1, 2, { 255, 255, 255 } },
        { W - 1, 2, { 255, 255, 255 } }, // the right edge beside the padding
        { W / 2, 2, { 255, 255, 255 } },
        { 1, H - 2, { 0, 0, 0 } },
        { W - 1, H - 2, { 0, 0, 0 } },
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.want, 4)) << p.x << "," << p.y << " " << pixel(p.x, p.y);
}

TEST_P(DisplayLayerGL, FitLeavesBlackBarsFillAndStretchCover)
{
    // 16:9 on 96x64 (3:2): fit shows 96x54 with 5-pixel bars above and below.
    EngineFrame frame(64, 36);
    frame.paint(81, 90, 240);
    show(frame);
    struct Probe {
        int mode, x, y;
        RGB want;
    };
    const Probe probes[] = {
        { 0, W / 2, 1, { 0, 0, 0 } },
        { 0, W / 2, H - 2, { 0, 0, 0 } },
        { 0, W / 2, 7, { 255, 0, 0 } },
        { 0, 0, H / 2, { 255, 0, 0 } },
        { 1, W / 2, 1, { 255, 0, 0 } },
        { 1, W / 2, H - 2, { 255, 0, 0 } },
        { 2, W / 2, 1, { 255, 0, 0 } },
        { 2, 0, H - 1, { 255, 0, 0 } },
    };
    for (const Probe& p : probes) {
        display->setFillScreen(p.mode);
        display->display();
        display->draw(0);
        render();
        EXPECT_TRUE(near(pixel(p.x, p.y), p.want, 4))
            << "mode " << p.mode << " at " << p.x << "," << p.y << ": " << pixel(p.x, p.y);
    }
}

TEST_P(DisplayLayerGL, DrawsNothingInTheBackgroundAndNothingAfterStop)
{
    EngineFrame red(48, 32);
    red.paint(81, 90, 240);
    show(red);
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 255, 0, 0 }, 4));

    red.paint(41, 240, 110); // the engine's next picture, blue
    app_in_background = 1;
    display->draw(0);
    render();
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 255, 0, 0 }, 4)) << "a frame handed over in the background is lost";
    app_in_background = 0;
    display->draw(0);
    render();
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 4, 1, 255 }, 4));

    display->stop();
    EXPECT_EQ(display->frameNow(), -1);
    EXPECT_FLOAT_EQ(display->fmt().aspect, -1.0f);
    EXPECT_EQ(display->fmt().width, 0u);
    render();
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 0, 0, 255 }, 1)) << "the window shows through: " << pixel(W / 2, H / 2);
    display->draw(0);
    render();
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 0, 0, 255 }, 1)) << "no buffer is read after stop";

    // A playback that starts in the background draws nothing, but keeps its first picture for the
    // record it leaves.
    app_in_background = 1;
    ASSERT_EQ(display->startWithFormatBufferTotal(red.format, red.list(), 2), 1);
    EXPECT_FALSE(display->snapshot());
    display->draw(0);
    render();
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 0, 0, 255 }, 1)) << "drawn in the background";
    EXPECT_TRUE(display->snapshot()) << "the first picture was not kept";
    app_in_background = 0;
}

TEST_P(DisplayLayerGL, KeepsTheProjectionWhilePortrait)
{
    EngineFrame frame(64, 36);
    frame.paint(81, 90, 240);
    show(frame);
    ProjectionBounds fit = display->projection();
    bool landscape = false;
    display->setLandscapeSource([&] { return landscape; });
    display->setFillScreen(DisplayScalingStretch);
    display->display();
    EXPECT_EQ(display->projection().top, fit.top);
    EXPECT_EQ(display->projection().left, fit.left);
    EXPECT_TRUE(display->isClearing());
    EXPECT_EQ(display->clearCount(), DISPLAY_CLEAR_FRAMES);
    landscape = true;
    display->display();
    EXPECT_NE(display->projection().top, fit.top);
}

TEST_P(DisplayLayerGL, ClearsTheFramesAfterAProjectionChangeThenStops)
{
    EngineFrame frame(48, 32);
    frame.paint(128, 128, 128);
    show(frame); // the first frame after the new framebuffer: one clear done
    for (int i = 1; i < DISPLAY_CLEAR_FRAMES + 1; i++) {
        ASSERT_TRUE(display->isClearing()) << "frame " << i;
        display->draw(0);
        render();
    }
    EXPECT_FALSE(display->isClearing()) << "251 frames are cleared, then no more";
}

// The engine readies each picture on its own thread before it asks for it to be drawn; only the
// picture readied for the index drawn is shown, and the copy stays valid once the engine reuses
// its buffer.
TEST_P(DisplayLayerGL, DrawsThePictureReadiedOnTheEngineThread)
{
    EngineFrame frame(64, 36);
    frame.paint(81, 90, 240);
    show(frame);
    EXPECT_TRUE(near(pixel(W / 2, H / 2), red, 4)) << pixel(W / 2, H / 2);
    struct Step {
        const char* name;
        uint8_t y, u, v;
        unsigned preparedIndex;
        RGB want;
    };
    const Step steps[] = {
        { "readied: green", 145, 54, 34, 0, green },
        { "nothing readied for the entry drawn: copied at the draw, blue", 41, 240, 110, 1, blue },
        { "readied again: white", 235, 128, 128, 0, white },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        frame.paint(step.y, step.u, step.v);
        std::thread engine([&] { display->preparePicture(step.preparedIndex, nullptr); });
        engine.join();
        // The engine's buffer moves on before the draw; a picture readied for entry 0 is already copied.
        if (step.preparedIndex == 0)
            frame.paint(16, 128, 128);
        display->draw(0);
        if (step.preparedIndex != 0)
            frame.paint(16, 128, 128);
        render();
        EXPECT_TRUE(near(pixel(W / 2, H / 2), step.want, 4)) << pixel(W / 2, H / 2);
    }
}

TEST_P(DisplayLayerGL, RefusesFormatsNoPictureCanHave)
{
    struct Case {
        const char* name;
        uint32_t width, height, s0, s1, s2;
    };
    const Case cases[] = {
        { "no width", 0, 10, 16, 8, 8 },
        { "no height", 16, 0, 16, 8, 8 },
        { "luma stride below the width", 16, 10, 15, 8, 8 },
        { "chroma stride below half the width", 17, 10, 32, 8, 16 },
        { "past the size limit", 60000, 60000, 60000, 30000, 30000 },
    };
    EngineFrame frame(16, 10);
    for (const Case& c : cases) {
        CoreDisplayFormat f = frame.format;
        f.width = f.width2 = c.width;
        f.height = c.height;
        f.stride[0] = c.s0;
        f.stride[1] = c.s1;
        f.stride[2] = c.s2;
        EXPECT_EQ(display->startWithFormatBufferTotal(f, frame.list(), 2), 0) << c.name;
        display->draw(0);
        EXPECT_EQ(display->snapshot(), nullptr) << c.name;
    }
}

TEST_P(DisplayLayerGL, SnapshotIsUprightAtTheIdiomSizeAndOnlyOfAPictureDrawn)
{
    struct Case {
        ui::UserInterfaceIdiom idiom;
        int width, height;
    };
    const Case cases[] = { { ui::UserInterfaceIdiom::Pad, 150, 100 }, { ui::UserInterfaceIdiom::Phone, 140, 90 } };
    for (const Case& c : cases) {
        ui::setCurrentIdiom(c.idiom);
        EngineFrame frame(64, 36);
        frame.paint(0, 0, 32, 18, 235, 128, 128); // top left white
        frame.paint(32, 0, 64, 18, 81, 90, 240); // top right red
        frame.paint(0, 18, 64, 36, 16, 128, 128); // bottom black
        ASSERT_EQ(display->startWithFormatBufferTotal(frame.format, frame.list(), 2), 1);
        EXPECT_EQ(display->snapshot(), nullptr) << "nothing drawn since the format";
        display->draw(0);
        auto snap = display->snapshot();
        ASSERT_NE(snap, nullptr);
        EXPECT_EQ(snap->pixelWidth(), c.width);
        EXPECT_EQ(snap->pixelHeight(), c.height);
        auto at = [&](int x, int y) {
            gfx::Color p = snap->pixelAt(x, y);
            return RGB { int(p.red * 255 + 0.5f), int(p.green * 255 + 0.5f), int(p.blue * 255 + 0.5f) };
        };
        EXPECT_TRUE(near(at(c.width / 4, c.height / 4), { 255, 255, 255 }, 2)) << at(c.width / 4, c.height / 4);
        EXPECT_TRUE(near(at(3 * c.width / 4, c.height / 4), { 255, 1, 2 }, 2)) << at(3 * c.width / 4, c.height / 4);
        EXPECT_TRUE(near(at(c.width / 2, 3 * c.height / 4), { 0, 0, 0 }, 4)) << at(c.width / 2, 3 * c.height / 4);

        EngineFrame next(32, 18);
        ASSERT_EQ(display->startWithFormatBufferTotal(next.format, next.list(), 2), 1);
        EXPECT_EQ(display->snapshot(), nullptr) << "a new format drops the old picture";
        display->draw(0);
        EXPECT_NE(display->snapshot(), nullptr);
        display->stop();
        EXPECT_EQ(display->snapshot(), nullptr) << "after stop";
    }
}

TEST_P(DisplayLayerGL, TurnsThePictureUprightAndRedrawsAllOfItOnly)
{
    struct Case {
        int rotation; // degrees counterclockwise, from the container
        RGB topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        { 0, white, red, green, blue },
        { 90, red, blue, white, green },
        { 180, blue, green, red, white },
        { 270, green, white, blue, red },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        // 3:2 like the drawable: upright it covers it, turned it stands 43 wide in the middle.
        EngineFrame frame(48, 32);
        paintFourColours(frame);
        frame.format.rotation = c.rotation;
        show(frame);
        const bool across = c.rotation == 90 || c.rotation == 270;
        const int dx = across ? 10 : 24, dy = 16;
        struct Probe {
            int x, y;
            RGB want;
        };
        std::vector<Probe> probes = {
            { W / 2 - dx, H / 2 - dy, c.topLeft },
            { W / 2 + dx, H / 2 - dy, c.topRight },
            { W / 2 - dx, H / 2 + dy, c.bottomLeft },
            { W / 2 + dx, H / 2 + dy, c.bottomRight },
        };
        if (across) {
            probes.push_back({ 3, H / 2, { 0, 0, 0 } });
            probes.push_back({ W - 4, H / 2, { 0, 0, 0 } });
        }
        for (const Probe& p : probes)
            EXPECT_TRUE(near(pixel(p.x, p.y), p.want, 4)) << p.x << "," << p.y << " " << pixel(p.x, p.y);

        // The next picture is drawn over all of the turned picture and nothing beside it.
        frame.paint(81, 90, 240);
        display->draw(0);
        render();
        for (int y : { 1, H / 2, H - 2 })
            EXPECT_TRUE(near(pixel(W / 2, y), { 255, 0, 0 }, 4)) << "row " << y << " " << pixel(W / 2, y);
        const int64_t damaged = compositor->lastFrameStats().damagedPixels;
        EXPECT_LE(damaged, across ? int64_t(45) * H : int64_t(W) * H);
        EXPECT_GE(damaged, across ? int64_t(42) * H : int64_t(W) * H);

        // The thumbnail is upright too.
        paintFourColours(frame);
        display->draw(0);
        auto snap = display->snapshot();
        ASSERT_NE(snap, nullptr);
        const int sw = snap->pixelWidth(), sh = snap->pixelHeight();
        auto at = [&](int x, int y) {
            gfx::Color p = snap->pixelAt(x, y);
            return RGB { int(p.red * 255 + 0.5f), int(p.green * 255 + 0.5f), int(p.blue * 255 + 0.5f) };
        };
        EXPECT_TRUE(near(at(sw / 4, sh / 4), c.topLeft, 8)) << at(sw / 4, sh / 4);
        EXPECT_TRUE(near(at(3 * sw / 4, 3 * sh / 4), c.bottomRight, 8)) << at(3 * sw / 4, 3 * sh / 4);
    }
}

TEST_P(DisplayLayerGL, AChangeOverThePictureRedrawsOnlyThePictureUnderItInPlace)
{
    EngineFrame frame(48, 32);
    paintFourColours(frame);
    show(frame);
    // Pictures after the first are scaled to the size they are shown at, and copied as they are.
    display->draw(0);
    render();
    // A faint layer across the middle of the four colours, as a label over the movie.
    auto label = gfx::Layer::create();
    label->setFrame(gfx::Rect(W / 2 - 10, H / 2 - 6, 20, 12));
    label->setBackgroundColor(gfx::Color(1, 1, 1, 0.02f));
    root->addSublayer(label);
    render();
    label->setBackgroundColor(gfx::Color(0, 0, 0, 0.02f));
    render();
    EXPECT_LE(compositor->lastFrameStats().damagedPixels, 22 * 14);
    struct Probe {
        int x, y;
        RGB want;
    };
    // Under the label each colour stays where it was (the scaled picture blends the pixels at the
    // edges between them); beside the label nothing moved.
    const Probe probes[] = {
        { W / 2 - 9, H / 2 - 5, white },
        { W / 2 - 3, H / 2 - 3, white },
        { W / 2 + 2, H / 2 - 3, red },
        { W / 2 + 8, H / 2 - 5, red },
        { W / 2 - 3, H / 2 + 2, green },
        { W / 2 - 9, H / 2 + 4, green },
        { W / 2 + 2, H / 2 + 2, blue },
        { W / 2 + 8, H / 2 + 4, blue },
        { W / 2 - 12, H / 2 - 8, white },
        { W / 2 + 12, H / 2 + 8, blue },
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(pixel(p.x, p.y), p.want, 8)) << p.x << "," << p.y << " " << pixel(p.x, p.y);
}

TEST_P(DisplayLayerGL, OddSizesReadNothingPastTheEngineBuffer)
{
    struct Case {
        int width, height;
        RGB want;
    };
    // The engine's chroma planes have height / 2 rows: none at all for one row, which then shows
    // its luma without colour.
    const Case cases[]
        = { { 1, 1, { 78, 76, 78 } }, { 3, 3, { 255, 0, 0 } }, { 17, 9, { 255, 0, 0 } }, { 854, 481, { 255, 0, 0 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EngineFrame frame(c.width, c.height);
        frame.paint(81, 90, 240);
        show(frame);
        EXPECT_TRUE(near(pixel(W / 2, H / 2), c.want, 4)) << pixel(W / 2, H / 2);
        ASSERT_NE(display->snapshot(), nullptr);
        const YV12Picture& p = display->picture();
        int last = p.chromaHeight() - 1;
        if (c.height >= 3) {
            EXPECT_EQ(0,
                memcmp(p.v() + last * p.chromaWidth(), p.v() + (last - 1) * p.chromaWidth(), size_t(p.chromaWidth())))
                << "the odd last row repeats the chroma row above";
        }
    }
}

// Records what the mirror shows, with the screens a test sets up.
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
    std::vector<Mode> modes { { 1280, 720 } };
    std::vector<int> opened;
    std::vector<std::shared_ptr<gfx::Image>> shown;
    int closed = 0;
};

TEST_P(DisplayLayerGL, WithTVOutThePictureGoesToTheMirrorAndTheDeviceKeepsItsLastFrame)
{
    auto mirror = std::make_shared<RecordingDisplay>();
    TVOutManager::sharedInstance().setDisplay(mirror);
    EngineFrame frame(48, 32);
    frame.paint(81, 90, 240);
    show(frame);
    display->toggleTVOut(true);
    frame.paint(41, 240, 110);
    display->draw(0); // starts the output
    display->draw(0); // shown
    render();
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 255, 0, 0 }, 4)) << "the device keeps its last frame";
    ASSERT_EQ(mirror->shown.size(), 1u);
    gfx::Color c = mirror->shown[0]->pixelAt(24, 16);
    EXPECT_TRUE(
        near({ int(c.red * 255 + 0.5f), int(c.green * 255 + 0.5f), int(c.blue * 255 + 0.5f) }, { 4, 1, 255 }, 0));
    EXPECT_NE(display->snapshot(), nullptr) << "a picture handed to the mirror can be snapshotted";
    display->toggleTVOut(false);
    display->draw(0);
    render();
    EXPECT_TRUE(near(pixel(W / 2, H / 2), { 4, 1, 255 }, 4));
    TVOutManager::sharedInstance().stopTVOut();
}

// A picture subtitle over a black picture: its left half opaque red, its right half white at half
// opacity, placed by its canvas and scaled with the picture.
TEST_P(DisplayLayerGL, DrawsAPictureSubtitleWhereItsCanvasPutsItScaledWithThePicture)
{
    struct Case {
        const char* name;
        int width, height, mode;
        bool decoded; // handed over as the decoder made it, not in the engine's buffer
        int canvasWidth, canvasHeight, x, y, w, h;
        int left, top, right, bottom; // where it lands in the 96 x 64 drawable
    };
    const Case cases[] = {
        { "a canvas of the picture's size", 48, 32, DisplayScalingFit, false, 48, 32, 12, 20, 24, 8, 24, 40, 72, 56 },
        { "no canvas: the picture's pixels", 48, 32, DisplayScalingFit, true, 0, 0, 12, 20, 24, 8, 24, 40, 72, 56 },
        { "a canvas twice the picture", 48, 32, DisplayScalingFit, false, 96, 64, 24, 40, 48, 16, 24, 40, 72, 56 },
        // 16:9 fit on 3:2: 96 x 54 from y = 5.
        { "fit with bars", 64, 36, DisplayScalingFit, true, 64, 36, 16, 18, 32, 12, 24, 32, 72, 50 },
        { "stretched", 64, 36, DisplayScalingStretch, false, 64, 36, 16, 18, 32, 9, 24, 32, 72, 48 },
        // Nothing shows in the bar below: only the picture is redrawn when the subtitle goes.
        { "reaching past the canvas: cut at the picture's edge", 64, 36, DisplayScalingFit, true, 64, 36, 16, 30, 32,
            12, 24, 50, 72, 59 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFrame frame(c.width, c.height);
        frame.paint(16, 128, 128);
        ASSERT_EQ(display->startWithFormatBufferTotal(frame.format, frame.list(), 2), 1);
        display->setFillScreen(c.mode);
        display->display();
        auto subtitle = std::make_shared<CoreSubtitleImage>();
        *subtitle = { c.canvasWidth, c.canvasHeight, c.x, c.y, c.w, c.h, {} };
        for (int row = 0; row < c.h; row++)
            for (int col = 0; col < c.w; col++) {
                const bool solid = col < c.w / 2;
                const uint8_t rgba[4] = { uint8_t(solid ? 255 : 128), uint8_t(solid ? 0 : 128),
                    uint8_t(solid ? 0 : 128), uint8_t(solid ? 255 : 128) };
                subtitle->rgba.insert(subtitle->rgba.end(), rgba, rgba + 4);
            }
        CorePicturePlanes planes = yv12_buffer_planes(frame.format, frame.buffer.get());
        // Drawn twice: the second picture is copied as it was scaled, and the subtitle still lies on it.
        for (int i = 0; i < 2; i++) {
            display->draw(0, c.decoded ? &planes : nullptr, subtitle);
            render();
        }
        ASSERT_NE(display->subtitle(), nullptr);
        const int midY = (c.top + c.bottom) / 2, midX = (c.left + c.right) / 2;
        struct Probe {
            int x, y;
            RGB want;
        };
        const Probe probes[] = {
            { (c.left + midX) / 2, midY, { 255, 0, 0 } },
            { (midX + c.right) / 2, midY, { 128, 128, 128 } },
            { c.left - 3, midY, { 0, 0, 0 } },
            { c.right + 2, midY, { 0, 0, 0 } },
            { (c.left + midX) / 2, c.top - 3, { 0, 0, 0 } },
            { (c.left + midX) / 2, c.bottom + 2, { 0, 0, 0 } },
        };
        for (const Probe& p : probes)
            EXPECT_TRUE(near(pixel(p.x, p.y), p.want, 6)) << p.x << "," << p.y << " " << pixel(p.x, p.y);

        // The next picture without one shows none.
        display->draw(0, c.decoded ? &planes : nullptr, nullptr);
        render();
        EXPECT_EQ(display->subtitle(), nullptr);
        EXPECT_TRUE(near(pixel((c.left + midX) / 2, midY), { 0, 0, 0 }, 4)) << pixel((c.left + midX) / 2, midY);
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, DisplayLayerGL, ::testing::Values(kVideoRendererCPU, kVideoRendererShader),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
