// engine_play seek FILE: plays FILE headless through the playback controller; after a second seeks
// to 75 %, 50 % and 25 % (exact seeks: the picture of that time) and +10 s (to a key picture),
// and prints the time from each command to the first picture of the new position.

#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "player/engine/CoreController.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

double now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Stands in for the movie view: takes the pictures, remembers which.
class Display : public CoreDisplayDelegate {
public:
    int coreControllerStartWithFormatBufferTotal(CoreController*, CoreDisplayFormat, void**, unsigned) override
    {
        return 0;
    }
    void coreControllerDraw(CoreController*, unsigned) override
    {
        draws++;
        if (VideoState* is = current_video_state)
            lastPts = is->video_current_pts;
    }
    void coreControllerStop(CoreController*) override { }

    long draws = 0;
    double lastPts = 0;
};

bool stopped = false;

// How far from its target a step of 10 s may land: it goes to a key picture (every 2 s in the clips).
constexpr double KEY_TOLERANCE = 2.5;
// An exact seek lands on the picture of its time: within one picture (30 a second) of it.
constexpr double EXACT_TOLERANCE = 1.0 / 30;

// Time from a command to the first picture within `tolerance` of `target` (seconds) and away from
// where it was.
double seekLatency(Display& display, int command, int argument, double target, double tolerance)
{
    double before = display.lastPts;
    double start = now();
    player_command(command, argument);
    bool landed = foundation::RunLoop::main().runUntil(
        [&] {
            return stopped
                || (std::fabs(display.lastPts - target) <= tolerance && std::fabs(display.lastPts - before) > 1);
        },
        10);
    return landed && !stopped ? (now() - start) * 1000 : -1;
}

// The duration of the playing input in seconds, exactly.
double durationSeconds()
{
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    AVFormatContext* ic = is ? is->ic.load() : nullptr;
    return ic && ic->duration > 0 ? ic->duration / double(AV_TIME_BASE) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || strcmp(argv[1], "seek") != 0) {
        fprintf(stderr, "usage: %s seek FILE\n", argv[0]);
        return 2;
    }
    foundation::RunLoop::main();
    std::string home = std::filesystem::temp_directory_path() / ("engine_play." + std::to_string(getpid()));
    foundation::Container::initializeWithHome(home);
    foundation::NotificationCenter::defaultCenter().addObserver(
        &stopped, ZvPlaylayStoppedNotification, [](const foundation::Notification&) { stopped = true; });

    Display display;
    int status = 0;
    {
        CoreController controller;
        controller.setDispDelegate(&display);
        controller.playMediaFrom(argv[2], 0);
        // From about 1 s to three quarters of the clip, half, a quarter, then +10 s from there.
        foundation::RunLoop::main().runUntil([&] { return display.draws > 0 && display.lastPts >= 1.0; }, 20);
        const double duration = durationSeconds();
        bool failed = duration <= 0;
        for (int percent : { 75, 50, 25 }) {
            double ms
                = seekLatency(display, PLAYER_CMD_SEEK_PERCENT, percent, duration * percent / 100, EXACT_TOLERANCE);
            printf("seek_exact_%dpct_ms %.1f\n", percent, ms);
            failed = failed || ms < 0;
            foundation::RunLoop::main().runUntil([] { return false; }, 0.5);
        }
        double plus10 = seekLatency(display, PLAYER_CMD_FORWARD_10, 0, display.lastPts + 10, KEY_TOLERANCE);
        printf("seek_plus10_ms %.1f\n", plus10);
        failed = failed || plus10 < 0;
        cmd_stop();
        foundation::RunLoop::main().runUntil([] { return stopped; }, 10);
        status = failed ? 1 : 0;
    }
    std::filesystem::remove_all(home);
    return status;
}
