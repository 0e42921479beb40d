// The music visualiser: its generated signal, its preset steps and projectM drawing offscreen.

#include "player/music/EAGLView3.h"
#include "player/music/MusicViewController.h"
#include "shell/PathTable.h"
#include "tests/support/UiHarness.h"

#include <libprojectM/projectM.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

TEST(VisualizerSignal, IsARandomWalkScaledByTheLevel)
{
    for (float level : { 0.0f, 1.0f }) {
        SCOPED_TRACE(level);
        std::srand(7);
        float expected[kVisualizerPcmSamples] = { 0 };
        float sum = 0;
        for (int i = 1; i < kVisualizerPcmSamples; ++i) {
            const int r = std::rand();
            sum += (r % 200 - 100) * 0.002;
            expected[i] = sum * level;
        }
        std::srand(7);
        visualizer_fill_pcm(level);
        EXPECT_EQ(visualizer_pcm_buffer[0], 0.0f);
        for (int i = 1; i < kVisualizerPcmSamples; ++i) {
            ASSERT_FLOAT_EQ(visualizer_pcm_buffer[i], expected[i]) << i;
            ASSERT_LE(std::fabs(visualizer_pcm_buffer[i] - visualizer_pcm_buffer[i - 1]), 0.2f + 1e-5f) << i;
        }
    }
}

TEST(VisualizerPresets, StepsWrapAtBothEnds)
{
    struct Case {
        unsigned current, count;
        int step;
        unsigned expected;
    };
    const Case cases[] = {
        { 0, 3, +1, 1 },
        { 2, 3, +1, 0 }, // past the last: the first
        { 0, 3, -1, 2 }, // before the first: the last
        { 1, 3, -1, 0 },
        { 7, 3, +1, 1 }, // an index out of range counts as 0
        { 7, 3, -1, 2 },
        { 0, 1, +1, 0 },
        { 0, 1, -1, 0 },
        { 0, 0, +1, 0 }, // no presets: nothing to select but 0
        { 0, 0, -1, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(visualizer_step_preset(c.current, c.count, c.step), c.expected)
            << c.current << " of " << c.count << " step " << c.step;
}

// projectM in its own OpenGL 3.3 context beside the window's GL ES one.
class VisualizerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::snprintf(visualizer_dir, sizeof visualizer_dir, "%s", testsupport::bundleDir().c_str());
        music_playing_flag = 0;
        music_in_background = 0;
        view = EAGLView3::initWithFrame(ui::Rect(0, 0, 96, 96));
        if (!view)
            GTEST_SKIP() << "no OpenGL 3.3 context can be made here";
        harness.rootView().addSubview(view);
    }
    void TearDown() override
    {
        if (view)
            view->removeFromSuperview();
    }
    // Lets the animation's timer tick `ticks` times.
    void tick(int ticks = 1)
    {
        harness.advance(ticks * view->animationInterval() + testsupport::UiHarness::kFrameSeconds);
    }
    // Lets the timer tick `frames` times; true when the view showed as many frames.
    bool runFrames(int frames)
    {
        const int target = view->framesPresented() + frames;
        tick(frames);
        return view->framesPresented() >= target;
    }
    void swipe(unsigned direction)
    {
        ui::SwipeGestureRecognizer recognizer;
        recognizer.setDirection(direction);
        view->handleSwipeFrom(recognizer);
    }
    unsigned selectedPreset() const
    {
        unsigned index = 99;
        visualizer_engine->selectedPresetIndex(index);
        return index;
    }

    // The animation's timer runs on the test's time.
    testsupport::UiHarness harness { testsupport::UiHarness::Options { .manualClock = true } };
    std::shared_ptr<EAGLView3> view;
};

TEST_F(VisualizerViewTest, DrawsFramesThatMoveWithTheMusic)
{
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(visualizer_engine, nullptr);
    view->setAnimationInterval(0.2);
    view->setPlayer(music_player_marker);
    EXPECT_EQ(view->animationInterval(), 0.1);
    ASSERT_TRUE(view->isAnimating());
    ASSERT_NE(visualizer_engine, nullptr);
    EXPECT_EQ(view->num(), 3u);

    music_playing_flag = 1;
    ASSERT_TRUE(runFrames(3));
    auto before = view->currentFrame();
    ASSERT_TRUE(runFrames(3));
    auto after = view->currentFrame();
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->pixelWidth(), 96);
    EXPECT_NE(before->rgbaPixels(), after->rgbaPixels()) << "the picture stood still while the music played";
    float loudest = 0;
    for (float s : visualizer_pcm_buffer)
        loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.0f);

    // Paused through the screen: projectM hears silence.
    music_playing_flag = 0;
    ASSERT_TRUE(runFrames(1));
    for (float s : visualizer_pcm_buffer)
        ASSERT_EQ(s, 0.0f);

    // The window's own GL ES drawing still works beside the visualiser's context.
    harness.rootView().setBackgroundColor(ui::Color(0, 0, 1, 1));
    harness.settle();
    EXPECT_TRUE(testsupport::near(harness.pixel(500, 500), 0, 0, 255));
}

TEST_F(VisualizerViewTest, InTheBackgroundFramesArePresentedButNotDrawn)
{
    view->setPlayer(music_player_marker);
    music_playing_flag = 1;
    ASSERT_TRUE(runFrames(2));
    music_in_background = 1;
    const int drawn = view->framesRendered();
    ASSERT_TRUE(runFrames(3));
    EXPECT_EQ(view->framesRendered(), drawn);
    music_in_background = 0;
    ASSERT_TRUE(runFrames(2));
    EXPECT_GT(view->framesRendered(), drawn);
}

TEST_F(VisualizerViewTest, SwipesStepThePresetOncePerFrame)
{
    view->setPlayer(music_player_marker);
    ASSERT_EQ(selectedPreset(), 0u);
    struct Step {
        unsigned direction;
        unsigned expected;
    };
    const Step steps[] = {
        { ui::SwipeGestureRecognizerDirectionLeft, 2 }, // before the first: the last
        { ui::SwipeGestureRecognizerDirectionUp, 0 }, // past the last: the first
        { ui::SwipeGestureRecognizerDirectionRight, 1 },
        { ui::SwipeGestureRecognizerDirectionDown, 0 },
    };
    for (const Step& s : steps) {
        swipe(s.direction);
        EXPECT_NE(view->chPreset(), 0);
        // The next tick steps the preset instead of drawing.
        tick();
        EXPECT_EQ(view->chPreset(), 0);
        EXPECT_EQ(selectedPreset(), s.expected) << "direction " << s.direction;
    }
    // Two swipes before a tick: the second replaces the first.
    swipe(ui::SwipeGestureRecognizerDirectionRight);
    swipe(ui::SwipeGestureRecognizerDirectionRight);
    tick();
    EXPECT_EQ(view->chPreset(), 0);
    EXPECT_EQ(selectedPreset(), 1u);
}

TEST_F(VisualizerViewTest, TheLevelSourceStartsAndStopsTheAnimation)
{
    view->setPlayer(music_player_marker);
    projectM* engine = visualizer_engine;
    ASSERT_NE(engine, nullptr);
    // A second source while one is set: the same instance goes on.
    view->setPlayer(music_player_marker + 1);
    EXPECT_EQ(visualizer_engine, engine);
    EXPECT_TRUE(view->isAnimating());

    view->setPlayer(0);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(visualizer_engine, nullptr);
    const int shown = view->framesPresented();
    harness.advance(4 * view->animationInterval());
    EXPECT_EQ(view->framesPresented(), shown) << "a stopped visualiser drew";

    view->setPlayer(music_player_marker);
    EXPECT_TRUE(view->isAnimating());
    EXPECT_NE(visualizer_engine, nullptr);
}

} // namespace
