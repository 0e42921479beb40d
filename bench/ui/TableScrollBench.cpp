// What the interface costs per frame in a 1024x768 window on the software GL of the machine:
// scrolling a table of a thousand subtitle rows (cells reused, rows coming into view drawn),
// and a tap on a button that changes its title (layout, one backing store, a small damage).

#include "platform/foundation/Container.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace ui;

namespace {

// Both benchmarks share one application and one window, launched at the first call of window() and
// kept for the rest of the run. Each puts its own view into the root controller's view, draws it
// once before the timed loop, and then times a change followed by display(). Each takes its view
// out again at the end, so the next one starts without it.
constexpr int kRows = 1000;
// Points per scrolled frame: a brisk drag.
constexpr float kScrollStep = 23;

class BenchApplication : public Application, public ApplicationDelegate {
public:
    void applicationDidFinishLaunching(Application&) override
    {
        window = std::make_unique<Window>(Screen::mainScreen().bounds());
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
    }
    std::unique_ptr<Window> window;
};

class Rows : public TableViewDataSource {
public:
    int numberOfRowsInSection(TableView&, int) override { return kRows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath p) override
    {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        // A reused cell still carries the text of its old row, so everything below is set on new
        // and reused cells alike.
        if (!cell)
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::subtitle, "Cell");
        cell->textLabel()->setText("Row " + std::to_string(p.row));
        cell->detailTextLabel()->setText("a movie file.mkv");
        cell->setAccessoryType(TableViewCellAccessoryType::disclosureIndicator);
        return cell;
    }
};

Window& window()
{
    static Window* w = [] {
        // The final 0 keeps a driver already set in the environment, so the benchmark can be run
        // on another one. It has to come before the launch.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string home = std::filesystem::temp_directory_path() / "zv-ui-bench";
        const char* argv[] = { "ui_bench", "--home", home.c_str(), nullptr };
        foundation::Container::initialize(3, const_cast<char**>(argv));
        registerApplicationClass("BenchApplication", [] { return std::make_unique<BenchApplication>(); });
        auto& app = launchApplication(3, const_cast<char**>(argv), "BenchApplication", "BenchApplication");
        return static_cast<BenchApplication&>(app).window.get();
    }();
    return *w;
}

void BM_TableScrollFrame(benchmark::State& state)
{
    Window& w = window();
    // The table gets the bare address of rows, so rows is declared first and outlives it.
    Rows rows;
    auto table = std::make_shared<TableView>(w.bounds());
    table->setDataSource(&rows);
    w.rootViewController()->view()->addSubview(table);
    w.display();
    float y = 0;
    for (auto _ : state) {
        y += kScrollStep;
        // Past the end the offset jumps back to 0, a frame in which the rows on screen are
        // replaced together instead of a few at the edge.
        if (y > table->maximumOffset().y)
            y = 0;
        table->setContentOffset({ 0, y });
        w.display();
    }
    table->removeFromSuperview();
    w.display();
}
BENCHMARK(BM_TableScrollFrame)->Unit(benchmark::kMillisecond);

void BM_TapThatRetitlesAButton(benchmark::State& state)
{
    Window& w = window();
    auto button = Button::buttonWithType(ButtonType::roundedRect);
    button->setFrame({ 400, 300, 200, 44 });
    int taps = 0;
    // The count makes each title differ from the last, so every tap has new text to draw.
    button->addTarget([&](Control& c, const Event*) { static_cast<Button&>(c).setTitle(std::to_string(++taps)); },
        ControlEventTouchUpInside);
    w.rootViewController()->view()->addSubview(button);
    w.display();
    for (auto _ : state) {
        // The middle of the button: 400 + 200 / 2 and 300 + 44 / 2.
        w.mouseDown({ 500, 322 }, 1);
        w.mouseUp({ 500, 322 });
        w.display();
    }
    // Read after the loop, so it describes the last frame and is no average.
    state.counters["damaged px"] = double(w.lastFrameStats().damagedPixels);
    button->removeFromSuperview();
}
BENCHMARK(BM_TapThatRetitlesAButton)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
