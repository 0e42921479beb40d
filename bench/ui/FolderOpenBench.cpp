// Opening a folder of clips and pictures from the folder tree of the real application, in its
// real window: the time from the tap to the first full screen of grid cells, the memory that
// adds, and the time of each frame while a finger drags the grid at a steady speed: from the
// moment the frame is due (60 a second) until the window has its picture.
// Usage: folder_open_bench COUNT [MEDIA_CACHE_DIR]. The clip and the picture are made once
// with ffmpeg; the folder holds hard links to them, clips and pictures alternating.

#include "library/AssetCollectionView.h"
#include "library/DetailViewController.h"
#include "library/N4AccordionViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "shell/AppGlobals.h"
#include "shell/PathTable.h"
#include "shell/app.h"
#include "tests/support/LibraryApp.h"
#include "tests/support/UiHarness.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A brisk, steady drag: points a second, and frames of a 60 Hz display.
constexpr double kScrollSpeed = 1380;
constexpr double kFrameSeconds = 1.0 / 60;
constexpr int kScrollFrames = 600;
// How far one stroke of the finger goes before it lifts and lands again, in points.
constexpr float kStrokeLength = 500;

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void makeOnce(const fs::path& file, const std::string& ffmpegArguments)
{
    if (fs::exists(file))
        return;
    fs::create_directories(file.parent_path());
    std::string command = "ffmpeg -loglevel error -y " + ffmpegArguments + " '" + file.string() + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(file)) {
        std::fprintf(stderr, "could not make %s\n", file.c_str());
        std::exit(1);
    }
}

void fillFolder(const fs::path& folder, int count, const fs::path& clip, const fs::path& picture)
{
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "item%05d.%s", i, i % 2 ? "png" : "mp4");
        fs::create_hard_link(i % 2 ? picture : clip, folder / name);
    }
}

// Every item whose place shows in the scroller has its cell.
bool screenFull(DetailViewController& detail)
{
    AssetCollectionView* grid = detail.assetCollectionView();
    if (grid->itemsInLayoutOrder().empty())
        return false;
    ui::Rect frame = grid->frame();
    ui::Rect shown = detail.thumbScrollView()->bounds().offsetBy(-frame.x(), -frame.y());
    for (const auto& item : grid->itemsInLayoutOrder()) {
        ui::Rect place = grid->frameOfItem(*item);
        bool showing = place.minX() < shown.maxX() && shown.minX() < place.maxX() && place.minY() < shown.maxY()
            && shown.minY() < place.maxY();
        if (showing && !grid->nodeForItem(*item))
            return false;
    }
    return true;
}

void sendMouse(testsupport::UiHarness& harness, Uint32 type, ui::Point p)
{
    SDL_Event e {};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = harness.window().windowID();
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = static_cast<int>(std::lround(p.x));
        e.motion.y = static_cast<int>(std::lround(p.y));
    } else {
        e.button.windowID = harness.window().windowID();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(std::lround(p.x));
        e.button.y = static_cast<int>(std::lround(p.y));
    }
    SDL_PushEvent(&e);
}

// Serves the main loop until the window's events are handled and what they posted has run,
// then waits until the window's picture is finished (GL draws are queued, not done, when the
// frame's calls return).
void presentFrame(testsupport::UiHarness& harness)
{
    auto& loop = foundation::RunLoop::main();
    do
        loop.runOnce(0);
    while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0);
    loop.runPostedTasks();
    harness.window().display();
    harness.window().withGLContext([] { glFinish(); });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COUNT [MEDIA_CACHE_DIR]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const fs::path cache = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "zv-folder-bench";
    const fs::path clip = cache / "clip.mp4", picture = cache / "picture.png";
    makeOnce(clip, "-f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440 -t 2 -shortest");
    makeOnce(picture, "-f lavfi -i testsrc=size=1280x720 -frames:v 1");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    std::string folder;
    testsupport::UiHarness harness(testsupport::libraryAppOptions(ui::UserInterfaceIdiom::Pad, [&] {
        folder = std::string(documents_dir) + "/Media/Folder";
        fillFolder(folder, count, clip, picture);
    }));
    auto pane = std::dynamic_pointer_cast<N4AccordionViewController>(app_delegate->rootViewController());
    auto detail = std::dynamic_pointer_cast<DetailViewController>(app_delegate->detailViewController());
    harness.settle();
    // The middle of the row of `fullName`, in the window.
    auto rowPoint = [&](const std::string& fullName) {
        const auto& rows = pane->datasourceManager()->mergedRootBranch();
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row->fullName() == fullName; });
        if (it == rows.end()) {
            std::fprintf(stderr, "no row for %s\n", fullName.c_str());
            std::exit(1);
        }
        ui::IndexPath path = ui::IndexPath::forRow(static_cast<int>(it - rows.begin()), 0);
        ui::TableView* table = pane->tableView();
        table->scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::none, false);
        ui::Rect r = table->rectForRowAtIndexPath(path);
        return table->convertPointToView({ r.midX(), r.midY() }, nullptr);
    };
    const std::string home = app_delegate->homePath();
    harness.tap(rowPoint(home));
    harness.settle();
    harness.tap(rowPoint(home + "/Media"));
    harness.settle();

    // The finger is down already; the tap completes when it lifts. From then on the main loop
    // runs until every place that shows has its cell, and that screen is drawn.
    const ui::Point point = rowPoint(folder);
    harness.press(point);
    harness.settle();
    const double before = residentMiB();
    const auto tapped = Clock::now();
    harness.release(point);
    harness.runUntil([&] { return screenFull(*detail); }, 7200);
    harness.window().display();
    const double firstScreen = millisecondsSince(tapped);
    harness.settle();
    const double added = residentMiB() - before;

    // A finger drags the grid up at a steady speed in strokes of kStrokeLength, lifting at the end
    // of each and landing again at the bottom. Frames fall due at the ticks of a 60 Hz display;
    // one that misses its tick shows at the next one after it is done, and the finger has moved
    // on meanwhile. The time counted is from the tick a frame was due at until the window has its
    // picture. Between frames the main loop serves what arrives (previews), as it would.
    ui::ScrollView* scroller = detail->thumbScrollView();
    const ui::Rect area = scroller->frameInWindow();
    const ui::Point low { area.midX(), std::min(area.maxY() - 20, area.minY() + 20 + kStrokeLength) };
    std::vector<double> frames;
    const auto began = Clock::now();
    const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    auto due = began;
    ui::Point finger = low;
    float strokeStart = 0;
    bool down = false;
    for (int i = 0; i < kScrollFrames && scroller->contentOffset().y < scroller->maximumOffset().y; ++i) {
        harness.runUntil([&] { return Clock::now() >= due; }, kFrameSeconds);
        std::this_thread::sleep_until(due);
        const float travelled = static_cast<float>(kScrollSpeed * std::chrono::duration<double>(due - began).count());
        if (!down) {
            finger = low;
            strokeStart = travelled;
            sendMouse(harness, SDL_MOUSEBUTTONDOWN, finger);
            down = true;
        } else if (travelled - strokeStart >= kStrokeLength) {
            sendMouse(harness, SDL_MOUSEBUTTONUP, finger);
            down = false;
        } else {
            finger = { low.x, low.y - (travelled - strokeStart) };
            sendMouse(harness, SDL_MOUSEMOTION, finger);
        }
        presentFrame(harness);
        frames.push_back(millisecondsSince(due));
        // The next tick after this frame is done.
        due += tick * ((Clock::now() - due) / tick + 1);
    }
    if (down)
        sendMouse(harness, SDL_MOUSEBUTTONUP, finger);
    presentFrame(harness);
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) { return frames.empty() ? 0.0 : frames[std::size_t(q * double(frames.size() - 1))]; };
    double mean = 0;
    for (double f : frames)
        mean += f / double(frames.size());
    std::printf("items %d: first screen %.1f ms, memory added %.1f MiB (after scrolling %.1f MiB), cells %zu; "
                "scroll frames %zu: mean %.2f ms, p95 %.2f ms, max %.2f ms\n",
        count, firstScreen, added, residentMiB() - before, detail->assetCollectionView()->nodes().size(), frames.size(),
        mean, at(0.95), at(1.0));
    return 0;
}
