// The pictures of a clip as the window shows them. The engine runs on the test's clock, which
// stands still unless a test steps it, and so does the toolkit's: no timer or animation redraws
// the window in the meantime, so each picture must have it drawn by itself. The clips burn each
// picture's number into it, and the tests read it back from the window.

#include "tests/player/ui/MoviePicturesFixture.h"

#include <numeric>

using namespace moviescreentest;

namespace {

// Checked of a clip twice as long, so its end never closes the screen under the test.
constexpr int kChecked = 40;

TEST_F(MoviePictures, EveryPictureIsShownInOrderAtItsTimeAndOnce)
{
    std::string clip = numberedClip(2.5, 16);
    ASSERT_FALSE(clip.empty());
    open(clip);
    auto& display = *screen->rootView()->dispLayer();
    std::vector<int> shown;
    std::vector<int> counted;
    ASSERT_TRUE(ui->runUntil([&] { return shownNumber() >= 0; }, kWait)) << "the first picture never showed";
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
                kWait))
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

TEST_F(MoviePictures, AnAbsoluteSeekShowsThePictureOfTheTimeAsked)
{
    // Key pictures at 0 and 2.5 s only.
    std::string clip = numberedClip(4, 80);
    ASSERT_FALSE(clip.empty());
    open(clip);
    ASSERT_EQ(readableNumber(), 0) << "the first picture is the one at the start";
    struct Case {
        int percent, picture;
    };
    const Case cases[] = {
        { 50, 64 }, // 2 s: decoded on from the key picture at 0
        { 75, 96 }, // 3 s: past the key picture at 2.5 s
        { 25, 32 }, // back before a key picture
        { 0, 0 },
    };
    int shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // What the position slider sends.
        cmd_seek_percent(c.percent);
        shown = nextNumber(shown);
        EXPECT_EQ(shown, c.picture);
    }
}

TEST_F(MoviePictures, AResumeStartsAtThePictureOfItsTime)
{
    std::string clip = numberedClip(4, 80);
    ASSERT_FALSE(clip.empty());
    presentScreen();
    ui->settle();
    controller->playMediaFrom(clip, 40); // 1.6 s
    screen->rootView()->setupLayers();
    controller->setDispDelegate(screen->rootView().get());
    ASSERT_TRUE(anotherPictureShown(0));
    EXPECT_EQ(readableNumber(), 51) << "neither the first picture nor the key picture before the time";
    EXPECT_EQ(display().picturesShown(), 1);
}

TEST_F(MoviePictures, ASeekWhilePausedShowsThePictureAndTheTime)
{
    // With sound, whose clock runs on its own: paused, nothing moves but what the seek moves.
    std::string clip = numberedClip(8, 80, 1);
    ASSERT_FALSE(clip.empty());
    open(clip);
    ASSERT_TRUE(pollPosition([&] { return bar().timeSlider()->maximumValue() == 8; }));
    pauseAt(25, 64);
    ASSERT_FALSE(HasFatalFailure());

    // A tap at the middle of the slider: 50 %, 4 s.
    tapOn(*bar().timeSlider());
    EXPECT_EQ(nextNumber(64), 128) << "the picture of the new time shows while paused";
    EXPECT_TRUE(pollPosition([&] { return bar().timeText()->text() == "0:04"; }))
        << "and the time: " << bar().timeText()->text();
    EXPECT_EQ(cmd_position(), 4);

    tapOn(*bar().playPauseButton());
    ASSERT_EQ(player_ui_state, kPlayerUIPlaying);
    int after = nextNumber(128);
    EXPECT_GT(after, 128) << "playing goes on from there";
    EXPECT_LT(after, 200);
}

TEST_F(MoviePictures, ATrackSwitchKeepsThePictureShown)
{
    std::string clip = numberedClip(8, 80, 2);
    ASSERT_FALSE(clip.empty());
    open(clip);
    ui::SegmentedControl& audio = *screen->rootView()->SegmentedControl1();
    ASSERT_EQ(audio.numberOfSegments(), 2);
    pauseAt(25, 64);
    ASSERT_FALSE(HasFatalFailure());
    const int drawn = display().picturesShown();

    tapSegment(audio, 1);
    ASSERT_EQ(audio.selectedSegmentIndex(), 1);
    // The switch reads on from where the picture is: the same picture is drawn again.
    ASSERT_TRUE(anotherPictureShown(drawn)) << "no picture after the switch";
    EXPECT_EQ(readableNumber(), 64);
}

// A phone records its sensor's rows and says in the container how to turn them to be upright.
TEST_F(MoviePictures, ARotatedRecordingShowsUpright)
{
    // Stored 16:9 in quarters: red top left, green top right, blue bottom left, white bottom right.
    std::string stored = testsupport::generatedMedia("quarters.mp4",
        "-f lavfi -i "
        "\"nullsrc=s=160x90:r=32:d=1,format=rgb24,geq=r='if(lt(Y,45),if(lt(X,80),255,0),if(lt(X,80),0,255))'"
        ":g='if(lt(Y,45),if(lt(X,80),0,255),if(lt(X,80),0,255))':b='if(lt(Y,45),0,255)'\" -c:v libx264 "
        "-pix_fmt yuv420p");
    ASSERT_FALSE(stored.empty());
    using Pixel = testsupport::UiHarness::Pixel;
    const Pixel red { 255, 0, 0, 255 }, green { 0, 255, 0, 255 }, blue { 0, 0, 255, 255 }, white { 255, 255, 255, 255 };
    struct Case {
        int rotate; // the container's tag: degrees counterclockwise
        Pixel topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        { 90, green, white, red, blue },
        { 270, blue, red, white, green },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        std::string turned = testsupport::generatedMedia("quarters-rotate" + std::to_string(c.rotate) + ".mp4",
            "-i '" + stored + "' -c copy -metadata:s:v:0 rotate=" + std::to_string(c.rotate));
        ASSERT_FALSE(turned.empty());
        open(turned);
        ASSERT_TRUE(anotherPictureShown(0));
        // Upright 9:16 fits the 1024 x 768 window's height: 432 wide in the middle, black beside.
        struct Probe {
            int x, y;
            Pixel want;
        };
        const Probe probes[] = {
            { 404, 192, c.topLeft },
            { 620, 192, c.topRight },
            { 404, 576, c.bottomLeft },
            { 620, 576, c.bottomRight },
            { 150, 384, { 0, 0, 0, 255 } },
            { 874, 384, { 0, 0, 0, 255 } },
        };
        for (const Probe& p : probes) {
            Pixel got = ui->pixel(p.x, p.y);
            EXPECT_TRUE(testsupport::near(got, p.want.r, p.want.g, p.want.b, 40))
                << "at " << p.x << "," << p.y << ": " << got.r << "," << got.g << "," << got.b;
        }
        stopAndWaitDismissed();
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
