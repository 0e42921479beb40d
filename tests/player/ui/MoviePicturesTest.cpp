// Every picture of a clip reaches the window at its time, in order, and once: the engine runs on
// the test's clock, and each step of one picture's duration must bring the next picture. The
// toolkit's clock stands still, so no timer or animation redraws the window in the meantime: the
// picture alone must have it drawn.

#include "tests/player/ui/MovieScreenFixture.h"

#include "tests/support/EngineClock.h"

#include <memory>
#include <numeric>

using namespace moviescreentest;

namespace {

// 32 pictures a second: every time in the engine is then exact in binary.
constexpr int kRate = 32;
constexpr int64_t kStepMicros = 1'000'000 / kRate;
// Checked of a clip twice as long, so its end never closes the screen under the test.
constexpr int kChecked = 40;
constexpr int kBits = 8;

// Picture n shows n in binary as eight bars side by side, the lowest bit on the left, light for 1.
std::string numberedClip()
{
    return testsupport::generatedMedia("numbered-32fps.mp4",
        "-f lavfi -i \"nullsrc=s=256x144:r=" + std::to_string(kRate)
            + ":d=2.5,geq=lum='if(mod(floor(N/pow(2,floor(X*8/W))),2),235,16)':cb=128:cr=128\""
              " -c:v libx264 -pix_fmt yuv420p -g 16");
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
        // The 16:9 picture fills the 1024-point width; a row a third of the way down it.
        auto row = ui->window().pictureOfRect({ 0, 250, 1024, 1 });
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

    std::unique_ptr<testsupport::EngineClock> engineClock;
};

TEST_F(MoviePictures, EveryPictureIsShownInOrderAtItsTimeAndOnce)
{
    std::string clip = numberedClip();
    ASSERT_FALSE(clip.empty());
    open(clip);
    auto& display = *screen->rootView()->dispLayer();
    std::vector<int> shown;
    std::vector<int> counted;
    ASSERT_TRUE(ui->runUntil([&] { return shownNumber() >= 0; }, 10)) << "the first picture never showed";
    shown.push_back(shownNumber());
    counted.push_back(display.picturesShown());
    for (int i = 1; i < kChecked; ++i) {
        engineClock->advance(kStepMicros);
        int before = shown.back();
        if (!ui->runUntil(
                [&] {
                    int n = shownNumber();
                    return n >= 0 && n != before;
                },
                10))
            break;
        shown.push_back(shownNumber());
        counted.push_back(display.picturesShown());
    }
    std::vector<int> expected(kChecked);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(shown, expected) << "pictures missing, out of order or late";
    std::vector<int> once(kChecked);
    std::iota(once.begin(), once.end(), 1);
    EXPECT_EQ(counted, once) << "a picture was drawn more than once, or one was drawn unseen";
}

} // namespace
