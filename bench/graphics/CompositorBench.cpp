// Composing a 1024x768 window of 200 views on the software GL of the machine: one view changed
// (the common frame), all views recomposed, all backing stores drawn again, and a scroll of
// views over four screens of opaque content.

#include "platform/graphics/Compositor.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace gfx;

namespace {

// Times the compositor with Google Benchmark, one kind of frame per benchmark, over the same scene
// of overlapping layers. A benchmark first asks for the shared window, whose GL context must be
// current before a compositor is created, and is skipped if there is none. It then renders one
// frame ahead of the loop, so the first drawing of the layers stays out of the time. Inside the
// loop it makes its change, if it has one, renders, and reads a pixel back so that the frame's GL
// work ends within its own iteration. Two benchmarks also report the compositor's frame statistics
// as averages.
constexpr int windowWidth = 1024;
constexpr int windowHeight = 768;
constexpr int viewCount = 200;
constexpr float viewWidth = 150;
constexpr float viewHeight = 100;

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// One hidden window for the whole run; the driver is not unloaded before the process ends.
Window* window()
{
    // Runs once, on the first call. A failure is kept as null too, so later benchmarks skip at
    // once instead of trying again.
    static Window* w = [] {
        // The final 0 leaves a value already in the environment alone, so another video driver can
        // be chosen from outside.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return static_cast<Window*>(nullptr);
        // SDL applies these attributes when it creates the window and context, so they have to be
        // set first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        auto* out = new Window();
        out->window = SDL_CreateWindow("bench", 0, 0, windowWidth, windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (out->window)
            out->context = SDL_GL_CreateContext(out->window);
        // Covers a failed window as well, since the context then stays null.
        if (!out->context) {
            std::fprintf(stderr, "no GL ES 2 context: %s\n", SDL_GetError());
            return static_cast<Window*>(nullptr);
        }
        return out;
    }();
    return w;
}

// The root holds the views as sublayers; the list shares them, for reaching one by index and for
// keeping them alive while they change parents.
struct Scene {
    std::shared_ptr<Layer> root;
    std::vector<std::shared_ptr<Layer>> views;
};

// A background and 200 views, each with cairo content (a gradient, a rounded frame and a title).
Scene makeScene()
{
    Scene s;
    s.root = Layer::create();
    s.root->setFrame(Rect(0, 0, windowWidth, windowHeight));
    s.root->setDrawer([](Context& ctx, const Rect& b) {
        ctx.drawLinearGradient(
            { { 0, Color(0.1f, 0.1f, 0.2f) }, { 1, Color(0.3f, 0.3f, 0.4f) } }, { 0, 0 }, { 0, b.height() });
    });
    // 200 views in 14 columns make 15 rows, the last with 4. Steps of 62 by 45 are smaller than a
    // view's 150 by 100, so neighbours overlap and blending has work to do. Odd rows shift right
    // by 20: view 20 is column 6 of row 1, at x = 6 * 62 + 20 = 392 and y = 45. The furthest
    // edges, 976 and 730, stay inside the window.
    int columns = 14;
    for (int i = 0; i < viewCount; ++i) {
        auto v = Layer::create();
        float x = (i % columns) * 62.0f + (i / columns % 2) * 20;
        float y = (i / columns) * 45.0f;
        v->setFrame(Rect(x, y, viewWidth, viewHeight));
        // The index is captured by value because the drawer runs later, when the loop variable is
        // gone.
        v->setDrawer([i](Context& ctx, const Rect& b) {
            ctx.drawLinearGradient(
                { { 0, Color(0.2f, 0.4f, 0.8f) }, { 1, Color(0.1f, 0.2f, 0.4f) } }, { 0, 0 }, { 0, b.height() });
            ctx.setStrokeColor(Color::white());
            ctx.setLineWidth(2);
            ctx.beginPath();
            ctx.addRoundedRect(b.insetBy(2, 2), 8);
            ctx.strokePath();
            ctx.setFillColor(Color::white());
            ctx.drawText("View " + std::to_string(i), b.insetBy(10, 10), TextStyle { Font::boldSystemFont(15) });
        });
        s.root->addSublayer(v);
        s.views.push_back(v);
    }
    return s;
}

// Waits for the software renderer, as presenting the frame would.
void finish()
{
    std::uint8_t pixel[4];
    // Reading a pixel makes GL complete the drawing queued before it; without this, work could
    // spill into a later iteration.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

void BM_OneViewChanged(benchmark::State& state)
{
    if (!window()) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    auto compositor = Compositor::create();
    Scene scene = makeScene();
    compositor->render(*scene.root, windowWidth, windowHeight, 1);
    finish();
    // 64 bits, because whole frames of 786,432 pixels would overflow a 32-bit sum after about
    // 2,730 of them.
    std::int64_t pixels = 0;
    int drawn = 0;
    int frame = 0;
    for (auto _ : state) {
        // One view moves by a point each frame, as during a drag.
        auto& v = scene.views[viewCount / 2];
        // Even frames subtract a point and odd ones add it back, so the view swaps between two
        // places and does not drift, however many iterations run.
        v->setPosition({ v->position().x + ((frame++ & 1) ? 1.0f : -1.0f), v->position().y });
        compositor->render(*scene.root, windowWidth, windowHeight, 1);
        finish();
        // The statistics describe the last frame, so they are added up after each render.
        pixels += compositor->lastFrameStats().damagedPixels;
        drawn += compositor->lastFrameStats().layersDrawn;
    }
    state.counters["damaged_px"] = benchmark::Counter(double(pixels) / state.iterations());
    state.counters["layers_drawn"] = benchmark::Counter(double(drawn) / state.iterations());
}

void BM_AllViewsRecomposed(benchmark::State& state)
{
    if (!window()) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    auto compositor = Compositor::create();
    Scene scene = makeScene();
    compositor->render(*scene.root, windowWidth, windowHeight, 1);
    finish();
    for (auto _ : state) {
        // With an unchanged scene, this request is what makes the frame compose everything. No
        // layer is marked for display, so the drawers are not asked for new content.
        compositor->setNeedsFullRedraw();
        compositor->render(*scene.root, windowWidth, windowHeight, 1);
        finish();
    }
}

void BM_AllBackingStoresRedrawn(benchmark::State& state)
{
    if (!window()) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    auto compositor = Compositor::create();
    Scene scene = makeScene();
    compositor->render(*scene.root, windowWidth, windowHeight, 1);
    finish();
    for (auto _ : state) {
        // Marks the root and all views, so the cairo drawers run again as part of the frame. The
        // difference from BM_AllViewsRecomposed shows roughly what drawing the content costs.
        scene.root->setNeedsDisplay();
        for (auto& v : scene.views)
            v->setNeedsDisplay();
        compositor->render(*scene.root, windowWidth, windowHeight, 1);
        finish();
    }
}

// The floor for the other figures: a render of an unchanged tree plus the pixel read, both of
// which the others pay as well.
void BM_NothingChanged(benchmark::State& state)
{
    if (!window()) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    auto compositor = Compositor::create();
    Scene scene = makeScene();
    compositor->render(*scene.root, windowWidth, windowHeight, 1);
    finish();
    for (auto _ : state) {
        compositor->render(*scene.root, windowWidth, windowHeight, 1);
        finish();
    }
}

void BM_ScrollFrame(benchmark::State& state)
{
    if (!window()) {
        state.SkipWithError("no GL ES 2 context");
        return;
    }
    constexpr int screens = 4;
    // Points a frame: a brisk drag.
    constexpr float step = 23;
    Scene scene = makeScene();
    auto scroller = Layer::create();
    scroller->setFrame(Rect(0, 0, windowWidth, windowHeight));
    // The content is four windows tall, so the scroller has to clip it to its own bounds.
    scroller->setMasksToBounds(true);
    auto content = Layer::create();
    content->setFrame(Rect(0, 0, windowWidth, windowHeight * screens));
    content->setBackgroundColor(Color(0.1f, 0.1f, 0.2f));
    // Moves the views from the root into the content. Multiplying y by 4 widens the row step from
    // 45 to 180 points, which spreads the same 200 views over the whole height; their size stays
    // as it was.
    for (std::size_t i = 0; i < scene.views.size(); ++i) {
        auto& v = scene.views[i];
        v->removeFromSuperlayer();
        v->setPosition({ v->position().x, v->position().y * screens });
        content->addSublayer(v);
    }
    scroller->addSublayer(content);
    scene.root->addSublayer(scroller);
    auto compositor = Compositor::create();
    compositor->render(*scene.root, windowWidth, windowHeight, 1);
    finish();
    std::int64_t damaged = 0, moved = 0;
    float y = 0;
    for (auto _ : state) {
        y += step;
        // The largest offset is 768 * 3 = 2304. A hundred steps of 23 reach 2300, and the next
        // would give 2323, so it returns to 0. One frame in 101 is therefore a long jump, and it
        // counts in the averages.
        if (y > windowHeight * (screens - 1))
            y = 0;
        // Scrolls by moving the origin of the scroller's bounds; the content and its views keep
        // their own positions.
        scroller->setBounds(Rect(0, y, windowWidth, windowHeight));
        compositor->render(*scene.root, windowWidth, windowHeight, 1);
        finish();
        damaged += compositor->lastFrameStats().damagedPixels;
        moved += compositor->lastFrameStats().movedPixels;
    }
    state.counters["damaged_px"] = benchmark::Counter(double(damaged) / state.iterations());
    state.counters["moved_px"] = benchmark::Counter(double(moved) / state.iterations());
}

} // namespace

// Measured in real time, because the software GL may draw on threads of its own, which the main
// thread's CPU time would leave out.
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneViewChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllViewsRecomposed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllBackingStoresRedrawn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
