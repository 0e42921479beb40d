/*
 * Gives the engine tests a player whose surroundings record what it does. `SetUp` makes a
 * temporary home, sends the sound to a file there and connects a `CoreController` to the recording
 * display; `start` then plays a clip, and the wait functions run the main loop until a condition
 * holds. Generated clips carry each picture's number in its colours, so a draw can be traced back
 * to its frame. Other helpers capture printed output and subtitles, or change an engine setting
 * for the length of a scope.
 */
#include "tests/player/engine/EngineTestSupport.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/PlayerEngine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void PrintTo(PlaybackFailure failure, std::ostream* os)
{
    // Indexed by the enum's numeric value, so the names must keep the enum's order and a new
    // failure needs its name here.
    static const char* const names[]
        = { "none", "unreadable", "notFound", "noAnswer", "unreachable", "unsupported", "connectionLost" };
    *os << names[static_cast<int>(failure)];
}

namespace enginetest {

namespace {

// The engine's own clock, so that a test that drives it sees the times the engine sees.
double now()
{
    return now_seconds();
}

const char* const kNames[] = { ZvPlayOpenedNotification, ZvPlaylayStartedNotification, ZvPlaylayStoppedNotification };

// Writes the picture's number N into flat colours at 25 pictures a second: luma holds N mod 25 in
// steps of 8, cr the whole seconds in steps of 16 from 16. Picture 60 gets luma 80 and cr 48.
// Beyond 15 seconds cr would pass 255, so longer clips could not be told apart.
std::string counterVideo(int seconds)
{
    char args[512];
    snprintf(args, sizeof args,
        "-f lavfi -i \"color=c=black:s=160x120:r=25:d=%d,format=yuv420p,"
        "geq=lum='mod(N\\,25)*8':cb=128:cr='16+floor(N/25)*16'\"",
        seconds);
    return args;
}

} // namespace

// Reverses counterVideo(): luma 80 and cr 48 give 10 and 2, hence 2 * 25 + 10 = 60. Rounding
// absorbs small errors in the samples. A luma that fits none of the 25 steps, or a cr well under
// 16, gives -1.
int frameNumber(const uint8_t* y, const uint8_t* v)
{
    int low = int(std::lround(*y / 8.0));
    int high = int(std::lround((*v - 16) / 16.0));
    if (low < 0 || low >= 25 || high < 0)
        return -1;
    return high * 25 + low;
}

// Encoded without loss (`-qp 0`), so the colours that carry the number survive, and with a key
// frame at least once a second. The length is part of the file name, which keeps clips of
// different lengths apart.
std::string counterClip(int seconds)
{
    return testsupport::generatedMedia("counter" + std::to_string(seconds) + ".mp4",
        counterVideo(seconds) + " -f lavfi -i \"sine=f=440:r=44100:d=" + std::to_string(seconds)
            + "\" -ac 2 -c:v libx264 -qp 0 -g 25 -c:a aac -shortest");
}

std::string silentCounterClip(int seconds)
{
    return testsupport::generatedMedia(
        "counter" + std::to_string(seconds) + "-video.mp4", counterVideo(seconds) + " -c:v libx264 -qp 0 -g 25");
}

int RecordingDisplay::coreControllerStartWithFormatBufferTotal(
    CoreController*, CoreDisplayFormat format, void** buffers, unsigned total)
{
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(buffers[1], nullptr);
    formats.push_back(format);
    // Kept as a pointer, not copied: coreControllerDraw() reads the pixels from it later.
    buffer_ = static_cast<uint8_t*>(buffers[0]);
    return 0;
}

void RecordingDisplay::coreControllerDraw(CoreController* controller, unsigned index)
{
    EXPECT_EQ(index, 0u);
    Draw d { now() - startTime, -1, formats.empty() ? 0 : formats.back().width };
    CorePicturePlanes decoded;
    // The decoded picture is preferred, and the display buffer is read when there is none. Either
    // way the centre pixel is sampled, with both coordinates halved for the chroma plane. For
    // 160x120 that is (80, 60) in luma and (40, 30) in chroma. Before a format is known the frame
    // stays -1.
    if (!formats.empty() && controller && controller->drawnPicture(&decoded)) {
        const CoreDisplayFormat& f = formats.back();
        unsigned cx = f.width / 2, cy = f.height / 2;
        d.frame = frameNumber(decoded.data[0] + size_t(cy) * size_t(decoded.stride[0]) + cx,
            decoded.data[2] + size_t(cy / 2) * size_t(decoded.stride[2]) + cx / 2);
    } else if (buffer_ && !formats.empty()) {
        const CoreDisplayFormat& f = formats.back();
        unsigned cx = f.width / 2, cy = f.height / 2;
        const uint8_t* y = buffer_ + size_t(cy) * f.stride[0] + cx;
        // In the buffer the plane read as V follows directly after the `stride[0] * height` bytes
        // of luma.
        const uint8_t* v = buffer_ + size_t(f.stride[0]) * f.height + size_t(cy / 2) * f.stride[1] + cx / 2;
        d.frame = frameNumber(y, v);
    }
    draws.push_back(d);
}

void RecordingSubtitles::render_sub()
{
    std::string text;
    // Joins the lines with "|", so two lines read "a|b". With no lines an empty string is
    // recorded, which lets a test see the subtitle being cleared.
    for (int i = 0; i < subtitle_line_count; i++)
        text += std::string(i ? "|" : "") + subtitle_lines[i];
    shown.push_back(text);
}

CapturedOutput::CapturedOutput(const std::string& path)
    : path_(path)
{
    // Text buffered so far belongs to the old output; unflushed, it would end up in the capture
    // file.
    fflush(stdout);
    fflush(stderr);
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
}

std::string CapturedOutput::text()
{
    // Restoring first flushes what is still buffered into the file, so the text read is complete.
    restore();
    return testsupport::readFile(path_);
}

void CapturedOutput::restore()
{
    // -1 marks the output as already restored, so a second call does not close the descriptors
    // twice.
    if (savedOut_ < 0)
        return;
    fflush(stdout);
    fflush(stderr);
    dup2(savedOut_, 1);
    dup2(savedErr_, 2);
    close(savedOut_);
    close(savedErr_);
    savedOut_ = savedErr_ = -1;
}

LongPictureWait::LongPictureWait()
    : saved_(engine_settings.picture_wait_limit_us)
{
    // Ten minutes in microseconds. The setting is shared by the whole process, so the destructor
    // puts the old value back.
    engine_settings.picture_wait_limit_us = 600'000'000;
}

LongPictureWait::~LongPictureWait()
{
    engine_settings.picture_wait_limit_us = saved_;
}

void EngineTest::SetUp()
{
    foundation::RunLoop::main();
    home = std::make_unique<testsupport::TempDir>();
    foundation::Container::initializeWithHome(home->path());
    audioFile = *home / "audio.raw";
    // Set before a playback opens the audio device, since SDL reads both variables when it sets up
    // its output.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
    controller = std::make_unique<CoreController>();
    controller->setDispDelegate(&display);
    for (const char* name : kNames)
        foundation::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const foundation::Notification& n) {
                notifications.push_back(n.name);
                // `failures` grows with each stop and nothing else, so its entries follow the
                // order of the stops.
                if (n.name == ZvPlaylayStoppedNotification)
                    failures.push_back(playback_failure(n));
            });
}

void EngineTest::TearDown()
{
    // The controller goes first, while the observer is still registered, so a stop it causes is
    // still recorded. The observer captures `this` and must be gone before the fixture is. The
    // globals checked next show that no playback outlived its controller.
    controller.reset();
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(current_video_state.load(), nullptr);
    EXPECT_EQ(player_video_width.load(), 0);
}

void EngineTest::start(const std::string& path, int percent)
{
    display.startTime = now();
    controller->playMediaFrom(path, percent);
}

bool EngineTest::playToEnd(const std::string& path, int percent, double timeout)
{
    start(path, percent);
    return waitStopped(timeout);
}

bool EngineTest::waitFor(const std::function<bool()>& done, double timeout)
{
    return foundation::RunLoop::main().runUntil(done, timeout);
}

bool EngineTest::waitStopped(double timeout)
{
    // Waits for as many stops as openings recorded so far: after two openings and one stop it
    // waits for the second. With no opening recorded yet the condition already holds, so the
    // opening must have been notified before this call.
    int before = 0;
    for (const auto& n : notifications)
        before += n == ZvPlayOpenedNotification;
    return waitFor([this, before] { return count(ZvPlaylayStoppedNotification) >= before; }, timeout);
}

bool EngineTest::started() const
{
    return count(ZvPlaylayStartedNotification) > 0;
}

int EngineTest::count(const std::string& name) const
{
    int n = 0;
    for (const auto& s : notifications)
        n += s == name;
    return n;
}

std::vector<int> EngineTest::frames() const
{
    std::vector<int> out;
    for (const Draw& d : display.draws)
        out.push_back(d.frame);
    return out;
}

} // namespace enginetest
