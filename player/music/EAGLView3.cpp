/*
 * Draws a music visualization with projectM into an offscreen framebuffer and shows each frame as
 * the layer's contents. A non-zero player source starts a repeating timer, whose ticks feed
 * generated samples to the engine, render, and read the image back. Swipes only record a preset
 * step, which the next tick carries out instead of drawing. The engine and sample buffer are
 * globals, and the engine's life follows the animation: starting creates it, stopping deletes it.
 */
#include "player/music/EAGLView3.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "platform/ui/Transition.h"
#include "player/music/MusicViewController.h"
#include "player/music/OffscreenGLContext.h"
#include "player/music/VisualizerConfig.h"
#include "shell/PathTable.h"

#include <libprojectM/projectM.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

projectM* visualizer_engine = nullptr;
float visualizer_pcm_buffer[kVisualizerPcmSamples];

void visualizer_fill_pcm(float level)
{
    float sum = 0;
    visualizer_pcm_buffer[0] = 0;
    for (int i = 1; i < kVisualizerPcmSamples; ++i) {
        sum += (std::rand() % 200 - 100) * 0.002;
        visualizer_pcm_buffer[i] = sum;
    }
    for (float& sample : visualizer_pcm_buffer)
        sample *= level;
}

// Only the sign of step counts, and anything not negative moves forward. Both ends wrap: with 5
// presets, 4 goes forward to 0 and 0 goes back to 4.
unsigned visualizer_step_preset(unsigned current, unsigned count, int step)
{
    if (count == 0)
        return 0;
    if (current > count)
        current = 0;
    if (step < 0)
        return current == 0 ? count - 1 : current - 1;
    return current + 1 >= count ? 0 : current + 1;
}

std::shared_ptr<EAGLView3> EAGLView3::initWithFrame(ui::Rect frame)
{
    std::shared_ptr<EAGLView3> view(new EAGLView3(frame));
    view->context_ = OffscreenGLContext::create(view->backingWidth_, view->backingHeight_);
    // The view dropped here still runs stopAnimation in its destructor; the null engine set by the
    // constructor keeps that from using the missing context.
    if (!view->context_)
        return nullptr;
    return view;
}

EAGLView3::EAGLView3(ui::Rect frame)
    : ui::View(frame)
{
    setOpaque(true);
    setBackgroundColor(ui::Color::black());
    removeContentDrawer();
    layer().setContentsGravity(gfx::ContentsGravity::resize);
    // The framebuffer is made once, at the size the view has now.
    backingWidth_ = std::min(static_cast<int>(frame.size.width), kMaximumRenderSize);
    backingHeight_ = std::min(static_cast<int>(frame.size.height), kMaximumRenderSize);
    for (unsigned direction : { ui::SwipeGestureRecognizerDirectionLeft, ui::SwipeGestureRecognizerDirectionRight,
             ui::SwipeGestureRecognizerDirectionUp, ui::SwipeGestureRecognizerDirectionDown }) {
        // One recognizer per direction, because handleSwipeFrom chooses the transition and the
        // preset step from the recognizer's own direction.
        auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(
            [this](ui::GestureRecognizer& r) { handleSwipeFrom(static_cast<ui::SwipeGestureRecognizer&>(r)); });
        swipe->setDirection(direction);
        addGestureRecognizer(swipe);
    }
    std::memset(visualizer_pcm_buffer, 0, sizeof visualizer_pcm_buffer);
    visualizer_engine = nullptr;
}

EAGLView3::~EAGLView3()
{
    stopAnimation();
}

void EAGLView3::setAnimationInterval(double seconds)
{
    animationInterval_ = seconds;
    // A running timer keeps the interval it was scheduled with, so it has to be restarted. The
    // restart also rebuilds the engine, which brings the selection back to the first preset.
    if (animationTimer_) {
        stopAnimation();
        startAnimation();
    }
}

void EAGLView3::setupPM()
{
    if (visualizer_engine)
        return;
    chPreset_ = 0;
    const std::string config = foundation::Bundle::mainBundle().pathForResource("config", "inp");
    // The render size is a square of the framebuffer's height.
    const projectM::Settings settings = visualizer_settings(config, backingHeight_, backingHeight_, visualizer_dir);
    // The engine creates GL objects while it is constructed, so the context must be current first;
    // if it can't be, no engine is made and a later start tries again.
    OffscreenGLContext::Scope scope(*context_);
    if (!scope.isCurrent())
        return;
    visualizer_engine = new projectM(settings, projectM::FLAG_NONE);
    // The lock keeps projectM from switching presets by itself, leaving the choice to the swipes.
    visualizer_engine->setPresetLock(true);
    num_ = visualizer_engine->getPlaylistSize();
    // projectM asserts on an index out of range, so a bundle without presets selects none.
    if (num_ > 0)
        visualizer_engine->selectPreset(0);
}

void EAGLView3::startAnimation()
{
    setupPM();
    if (animationTimer_)
        animationTimer_->invalidate();
    // The destructor invalidates the timer, so it never outlives the view.
    animationTimer_ = foundation::Timer::scheduledTimer(animationInterval_, true, [this](foundation::Timer&) {
        // Where a frame takes longer than the interval (GL in software), a tick right after it
        // is skipped, so that the loop gets to the window's input between frames.
        // The toolkit's time, as the timer's: a frame drawn while that time stood still skips none.
        if (foundation::clockNow() - lastFrameEnd_ < animationInterval_ / 2)
            return;
        drawView();
        // Taken after drawing, so the check above measures the idle time since the last frame, not
        // the time that frame took.
        lastFrameEnd_ = foundation::clockNow();
    });
}

// The timer goes first so that no tick follows the teardown, and the engine is deleted with its
// context current because it releases GL objects. Both pointers end up null, so a repeated call
// does nothing.
void EAGLView3::stopAnimation()
{
    if (animationTimer_) {
        animationTimer_->invalidate();
        animationTimer_ = nullptr;
    }
    if (visualizer_engine) {
        OffscreenGLContext::Scope scope(*context_);
        visualizer_engine->projectM_resetTextures();
        delete visualizer_engine;
        visualizer_engine = nullptr;
    }
}

void EAGLView3::setPlayer(std::uintptr_t source)
{
    animationInterval_ = kDefaultAnimationInterval;
    if (source) {
        // Changing from one non-zero source to another keeps the running timer and engine; only
        // the change from none starts them.
        const bool had = player_ != 0;
        player_ = source;
        if (!had)
            startAnimation();
    } else {
        stopAnimation();
        player_ = 0;
    }
}

void EAGLView3::drawView()
{
    // A pending preset change uses up this tick, and drawing resumes with the next one.
    if (chPreset_ == 1 || chPreset_ == -1) {
        changePreset();
        return;
    }
    if (player_)
        visualizer_fill_pcm(static_cast<float>(music_playing_flag));
    OffscreenGLContext::Scope scope(*context_);
    if (!scope.isCurrent())
        return;
    // In the background the engine rests, but the framebuffer is still read and presented, so
    // framesPresented_ can run ahead of framesRendered_.
    if (music_in_background == 0 && visualizer_engine) {
        visualizer_pcm_buffer[0] = 0;
        visualizer_engine->pcm()->addPCMfloat(visualizer_pcm_buffer, kVisualizerPcmSamples);
        visualizer_engine->renderFrame();
        ++framesRendered_;
    }
    frame_ = context_->readImage();
    ++framesPresented_;
    // The frame is the layer's content: the compositor scales it without a backing store.
    layer().setContents(frame_);
}

// Right and up ask for the next preset, left and down for the previous one. The transition is
// added at once, while the step waits for a tick; a second swipe before then replaces it.
void EAGLView3::handleSwipeFrom(ui::SwipeGestureRecognizer& recognizer)
{
    ui::Transition transition;
    transition.type = ui::TransitionType::reveal;
    transition.duration = kSwipeTransitionDuration;
    transition.curve = ui::AnimationCurve::linear;
    switch (recognizer.direction()) {
    case ui::SwipeGestureRecognizerDirectionRight:
        transition.subtype = ui::TransitionSubtype::fromLeft;
        chPreset_ = 1;
        break;
    case ui::SwipeGestureRecognizerDirectionLeft:
        transition.subtype = ui::TransitionSubtype::fromRight;
        chPreset_ = -1;
        break;
    case ui::SwipeGestureRecognizerDirectionUp:
        transition.subtype = ui::TransitionSubtype::fromTop;
        chPreset_ = 1;
        break;
    default:
        transition.subtype = ui::TransitionSubtype::fromBottom;
        chPreset_ = -1;
        break;
    }
    ui::addTransition(*this, transition);
}

void EAGLView3::changePreset()
{
    const int step = chPreset_;
    // Cleared before the early return below; otherwise, with no presets, each tick would come back
    // here and nothing would be drawn.
    chPreset_ = 0;
    if (!visualizer_engine || num_ == 0)
        return;
    unsigned index = 0;
    if (!visualizer_engine->selectedPresetIndex(index))
        index = 0;
    index = visualizer_step_preset(index, num_, step);
    std::printf("now index = %d %s\n", static_cast<int>(index), visualizer_engine->getPresetName(index).c_str());
    std::fflush(stdout);
    OffscreenGLContext::Scope scope(*context_);
    visualizer_engine->selectPreset(index);
}
