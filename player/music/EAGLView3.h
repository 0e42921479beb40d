#pragma once
// The music screen's animated picture: projectM fed a generated signal whose level follows
// music_playing_flag (the music player gives no access to its samples). projectM needs desktop
// OpenGL 3.3, so it draws into an offscreen context of its own and each frame is shown here as
// an image. Swipes step through the presets. Main thread only.

#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <limits>
#include <memory>

class projectM;
class OffscreenGLContext;

constexpr int kVisualizerPcmSamples = 512;
// The level source that stands for the system music player.
constexpr std::uintptr_t music_player_marker = 0x5050;

// One visualiser at a time: a second view would share and stop these.
extern projectM* visualizer_engine;
extern float visualizer_pcm_buffer[kVisualizerPcmSamples];

// Fills visualizer_pcm_buffer with a fresh random walk from rand(), scaled by `level`.
void visualizer_fill_pcm(float level);
// The preset index after a step of `step` (+1 or -1) from `current` among `count` presets.
unsigned visualizer_step_preset(unsigned current, unsigned count, int step);

class EAGLView3 : public ui::View {
public:
    static constexpr double kDefaultAnimationInterval = 0.1;
    static constexpr double kSwipeTransitionDuration = 0.5;
    // GL runs in software on these machines: a larger picture is drawn at this size and scaled.
    static constexpr int kMaximumRenderSize = 320;

    // Null when no GL context or framebuffer can be made (the screen then has no picture).
    static std::shared_ptr<EAGLView3> initWithFrame(ui::Rect frame);
    ~EAGLView3() override;

    double animationInterval() const { return animationInterval_; }
    void setAnimationInterval(double seconds);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animationTimer_ != nullptr; }
    // 0 for none, else the source of the level (music_player_marker).
    void setPlayer(std::uintptr_t source);
    std::uintptr_t player() const { return player_; }

    void drawView();
    void handleSwipeFrom(ui::SwipeGestureRecognizer& recognizer);
    void changePreset();

    int chPreset() const { return chPreset_; }
    unsigned num() const { return num_; }
    int backingWidth() const { return backingWidth_; }
    int backingHeight() const { return backingHeight_; }
    // The last frame shown, and how many frames projectM has drawn and how many were shown.
    std::shared_ptr<gfx::Image> currentFrame() const { return frame_; }
    int framesRendered() const { return framesRendered_; }
    int framesPresented() const { return framesPresented_; }

private:
    explicit EAGLView3(ui::Rect frame);
    void setupPM();

    std::unique_ptr<OffscreenGLContext> context_;
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    std::shared_ptr<foundation::Timer> animationTimer_;
    // On the toolkit's clock; none drawn yet.
    double lastFrameEnd_ = -std::numeric_limits<double>::infinity();
    double animationInterval_ = kDefaultAnimationInterval;
    std::uintptr_t player_ = 0;
    int chPreset_ = 0;
    unsigned num_ = 0;
    std::shared_ptr<gfx::Image> frame_;
    int framesRendered_ = 0;
    int framesPresented_ = 0;
};
