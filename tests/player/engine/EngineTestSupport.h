#pragma once
// Playback tests: a display delegate that records formats and the frames it is asked to draw,
// a log of the playback notifications, and the media the tests play (made by ffmpeg).

#include "player/engine/CoreController.h"
#include "player/subtitles/SubtitleTiming.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Failures by name in test messages.
void PrintTo(PlaybackFailure failure, std::ostream* os);

namespace enginetest {

struct Draw {
    double time; // seconds on the engine's clock since the playback was started
    int frame; // the frame number painted into the picture, -1 when unreadable
    unsigned width; // of the format in force
};

// Reads the frame number that counterClip paints into every picture.
class RecordingDisplay : public CoreDisplayDelegate {
public:
    int coreControllerStartWithFormatBufferTotal(
        CoreController*, CoreDisplayFormat format, void** buffers, unsigned total) override;
    void coreControllerDraw(CoreController* controller, unsigned index) override;
    void coreControllerStop(CoreController*) override { }
    bool coreControllerShowsLater(CoreController*) override { return showsLater; }

    // Set: the pictures reach the screen later, when the test calls pictureOnScreen.
    bool showsLater = false;
    std::vector<CoreDisplayFormat> formats;
    std::vector<Draw> draws;
    double startTime = 0;

private:
    uint8_t* buffer_ = nullptr;
};

// Records what the subtitle hand-off shows.
class RecordingSubtitles : public SubtitleDisplay {
public:
    void render_sub() override;
    void clear_sub() override { clears++; }
    std::vector<std::string> shown;
    int clears = 0;
};

// Standard output and error of the process go to a file while it lives.
class CapturedOutput {
public:
    explicit CapturedOutput(const std::string& path);
    ~CapturedOutput() { restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    // Ends the capture and returns what was written.
    std::string text();

private:
    void restore();
    std::string path_;
    int savedOut_ = -1, savedErr_ = -1;
};

// While it lives, the sound waits for the first picture to be seen however long that takes.
class LongPictureWait {
public:
    LongPictureWait();
    ~LongPictureWait();
    LongPictureWait(const LongPictureWait&) = delete;
    LongPictureWait& operator=(const LongPictureWait&) = delete;

private:
    int64_t saved_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a playback and waits until it stopped by itself; false on time-out.
    bool playToEnd(const std::string& path, int percent = 0, double timeout = 20);
    void start(const std::string& path, int percent = 0);
    bool waitFor(const std::function<bool()>& done, double timeout = 10);
    bool waitStopped(double timeout = 10);
    bool started() const;
    int count(const std::string& name) const;
    // Frame numbers drawn, in order.
    std::vector<int> frames() const;

    std::unique_ptr<testsupport::TempDir> home;
    std::string audioFile;
    RecordingDisplay display;
    std::unique_ptr<CoreController> controller;
    std::vector<std::string> notifications;
    // Why each Stopped's playback ended early.
    std::vector<PlaybackFailure> failures;
};

// Media made by ffmpeg once per build folder.
// A clip whose pictures carry their frame number (lossless H.264 160x120, 25 fps) with stereo AAC.
std::string counterClip(int seconds);
// The same pictures without audio.
std::string silentCounterClip(int seconds);
// Frame number painted into a picture: luma = (n mod 25) * 8, V = 16 + (n / 25) * 16.
int frameNumber(const uint8_t* y, const uint8_t* v);

} // namespace enginetest
