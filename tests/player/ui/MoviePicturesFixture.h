#pragma once
// The movie screen on the test's clock, playing clips that burn each picture's number into it,
// and reading the number back from the window. The engine's clock stands still unless a test
// steps it, and so does the toolkit's: no timer or animation redraws the window in the
// meantime, so each picture must have it drawn by itself.

#include "tests/player/ui/MovieScreenFixture.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/support/EngineClock.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace moviescreentest {

// 32 pictures a second: every time in the engine is then exact in binary.
constexpr int kRate = 32;
constexpr int64_t kStepMicros = 1'000'000 / kRate;
constexpr int kBits = 8;

// Picture n shows n in binary as eight bars side by side, the lowest bit on the left, light for
// 1; `seconds` long, a key picture every `keyEvery` pictures, and `tones` sound tracks.
inline std::string numberedClip(double seconds, int keyEvery, int tones = 0)
{
    char length[32];
    std::snprintf(length, sizeof length, "%g", seconds);
    std::string name = "numbered-" + std::string(length) + "s-key" + std::to_string(keyEvery) + "-tones"
        + std::to_string(tones) + ".mp4";
    std::string args = "-f lavfi -i \"nullsrc=s=256x144:r=" + std::to_string(kRate) + ":d=" + length
        + ",geq=lum='if(mod(floor(N/pow(2,floor(X*8/W))),2),235,16)':cb=128:cr=128\"";
    for (int i = 0; i < tones; i++)
        args += " -f lavfi -i sine=f=" + std::to_string(440 * (i + 1)) + ":d=" + length;
    args += " -map 0:v";
    for (int i = 0; i < tones; i++)
        args += " -map " + std::to_string(i + 1) + ":a";
    // Key pictures only where asked: an exact seek then has pictures to decode before its time.
    args += " -c:v libx264 -pix_fmt yuv420p -x264-params keyint=" + std::to_string(keyEvery)
        + ":min-keyint=" + std::to_string(keyEvery) + ":scenecut=0 -c:a aac";
    return testsupport::generatedMedia(name, args);
}

class MoviePictures : public MovieScreenTest {
protected:
    void SetUp() override
    {
        engineClock = std::make_unique<testsupport::EngineClock>();
        MovieScreenTest::SetUp();
    }
    void TearDown() override
    {
        MovieScreenTest::TearDown();
        engineClock.reset();
    }
    testsupport::UiHarness::Options options() override { return { .manualClock = true }; }

    // The number on the movie as the window shows it, or -1 while a bar is neither dark nor light.
    int shownNumber()
    {
        // The 16:9 picture fills the 1024-point width; a row a third of the way down it. The
        // external screen's window is filled by the picture.
        ui::Window& window = numbersFrom ? *numbersFrom : ui->window();
        if (numbersFrom)
            numbersFrom->display();
        const ui::Rect bounds = window.bounds();
        auto row = window.pictureOfRect(
            numbersFrom ? ui::Rect { 0, bounds.height() / 3, bounds.width(), 1 } : ui::Rect { 0, 250, 1024, 1 });
        if (!row)
            return -1;
        int n = 0;
        for (int bit = 0; bit < kBits; ++bit) {
            gfx::Color c = row->pixelAt(int(row->pixelWidth()) * (2 * bit + 1) / (2 * kBits), 0);
            float light = (c.red + c.green + c.blue) / 3;
            if (light > 0.3f && light < 0.7f)
                return -1;
            if (light >= 0.7f)
                n |= 1 << bit;
        }
        return n;
    }
    // Waits until the window shows a number that `wanted` takes; the last number read (-1: none
    // readable) when none comes.
    int numberShown(const std::function<bool(int)>& wanted)
    {
        int n = -1;
        ui->runUntil(
            [&] {
                n = shownNumber();
                return n >= 0 && wanted(n);
            },
            kWait);
        return n;
    }
    // Waits until the window shows a readable number other than `before`; -1 when none comes.
    int nextNumber(int before)
    {
        int n = numberShown([before](int shown) { return shown != before; });
        return n != before ? n : -1;
    }
    // Waits until the window shows a readable number; -1 when none comes.
    int readableNumber()
    {
        return numberShown([](int) { return true; });
    }
    DisplayLayer& display() { return *screen->rootView()->dispLayer(); }
    // Waits for the window to draw a picture after the `before`th.
    bool anotherPictureShown(int before)
    {
        return ui->runUntil([&] { return display().picturesShown() > before; }, kWait);
    }
    // Runs the control bar's position poll once; true once `polled` holds.
    bool pollPosition(const std::function<bool()>& polled)
    {
        foundation::advanceClock(0.5);
        return ui->runUntil(polled, kWait);
    }
    // Pauses a clip that plays with sound and shows the picture at `percent`, `picture`. A picture
    // handed over just before the pause may still be drawn after it; the seek's comes after that,
    // and then nothing moves.
    void pauseAt(int percent, int picture)
    {
        tapOn(*bar().playPauseButton());
        ASSERT_EQ(player_ui_state, kPlayerUIPaused);
        cmd_seek_percent(percent);
        int n = numberShown([picture](int shown) { return shown == picture; });
        ASSERT_EQ(n, picture) << "the picture at " << percent << " % is not shown";
    }
    void tapSegment(const ui::SegmentedControl& selector, int index)
    {
        ui::Rect segment = selector.rectForSegment(index);
        ui::Rect frame = selector.frameInWindow();
        ui->tap({ frame.x() + segment.midX(), frame.y() + segment.midY() });
    }
    // Stops the playback and waits until the screen has gone.
    void stopAndWaitDismissed()
    {
        cmd_stop();
        ASSERT_TRUE(ui->runUntil([&] { return !controller->isPlaying(); }, kWait));
        ui->settle();
        ASSERT_TRUE(dismissed());
    }
    // Waits end as soon as what they wait for has happened; this long only on a loaded machine.
    static constexpr double kWait = testsupport::UiHarness::kLoadedMachineSeconds;

    std::unique_ptr<testsupport::EngineClock> engineClock;
    // The window whose movie the numbers are read from (null: the device's).
    ui::Window* numbersFrom = nullptr;
};

} // namespace moviescreentest
