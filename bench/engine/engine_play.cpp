// engine_play seek FILE: plays FILE headless through the playback controller; after a second seeks
// to 50 %, then +10 s, and prints the time from each command to the first picture of the new
// position.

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

// How far from its target a seek may land: it goes to a key frame (every 2 s in the clips).
constexpr double SEEK_TOLERANCE = 2.5;

// Time from a command to the first picture near `target` (seconds) and away from where it was.
double seekLatency(Display& display, int command, int argument, double target)
{
    double before = display.lastPts;
    double start = now();
    player_command(command, argument);
    bool landed = foundation::RunLoop::main().runUntil(
        [&] {
            return stopped
                || (std::fabs(display.lastPts - target) < SEEK_TOLERANCE
                    && std::fabs(display.lastPts - before) > SEEK_TOLERANCE);
        },
        10);
    return landed && !stopped ? (now() - start) * 1000 : -1;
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
        // From about 1 s to half of the clip, then +10 s from there.
        foundation::RunLoop::main().runUntil([&] { return display.draws > 0 && display.lastPts >= 1.0; }, 20);
        double half = seekLatency(display, PLAYER_CMD_SEEK_PERCENT, 50, cmd_duration() / 2.0);
        foundation::RunLoop::main().runUntil([] { return false; }, 0.5);
        double plus10 = seekLatency(display, PLAYER_CMD_FORWARD_10, 0, display.lastPts + 10);
        printf("seek_plus10_ms %.1f\nseek_50pct_ms %.1f\n", plus10, half);
        cmd_stop();
        foundation::RunLoop::main().runUntil([] { return stopped; }, 10);
        status = plus10 < 0 || half < 0 ? 1 : 0;
    }
    std::filesystem::remove_all(home);
    return status;
}
