/*
 * Lays two bars and a clear tap area over the movie's picture and keeps them in step with the
 * player. A repeating timer calls update(), which pulls time, duration and state from the player;
 * presses and slider moves go the other way, to play(), pause() or a seek. The player is held by a
 * plain pointer that stop() clears, so the methods that use it check it first. What is visible
 * follows from two flags, one set by the control style and one flipped by taps. The callbacks
 * capture the object itself, so the destructor stops the timer and takes the views out of the
 * picture.
 */
#include "platform/media/MoviePlayerControls.h"

#include "platform/foundation/Timer.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>
#include <cstdio>

namespace media {

namespace {

constexpr double kUpdateInterval = 0.5;
constexpr float kBarHeight = 44;
constexpr float kMargin = 8;
constexpr float kTimeWidth = 64;
constexpr float kDoneWidth = 64;
constexpr float kButtonHeight = 30;
constexpr float kPanelWidth = 120;
constexpr float kPanelBottomMargin = 20;
constexpr float kTitleFontSize = 15;
constexpr float kBorderWidth = 1;
constexpr float kCornerRadius = 6;
// Light text on a dark, mostly opaque bar: readable over any picture.
const ui::Color kBarColor = ui::Color::gray(0.08f, 0.8f);
const ui::Color kButtonColor = ui::Color::gray(0.25f, 1.0f);
const ui::Color kButtonPressedColor = ui::Color::gray(0.45f, 1.0f);
constexpr const char* kPlayTitle = "Play";
constexpr const char* kPauseTitle = "Pause";

std::shared_ptr<ui::Button> makeButton(ui::Rect frame, const std::string& title)
{
    auto button = std::make_shared<ui::Button>(frame, ui::ButtonType::custom);
    button->setTitle(title);
    button->setTitleColor(ui::Color::white());
    button->setTitleColor(ui::Color::white(), ui::ControlStateHighlighted);
    button->titleLabel()->setFont(gfx::Font::boldSystemFont(kTitleFontSize));
    button->setBackgroundColor(kButtonColor);
    button->layer().setCornerRadius(kCornerRadius);
    button->layer().setBorderWidth(kBorderWidth);
    button->layer().setBorderColor(ui::Color::white());
    return button;
}

std::shared_ptr<ui::Label> makeTimeLabel(ui::Rect frame, gfx::TextAlignment alignment)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::white());
    label->setFont(gfx::Font::boldSystemFont(kTitleFontSize));
    label->setTextAlignment(alignment);
    return label;
}

} // namespace

// Rounds to whole seconds before choosing the format, so a carry shows properly: 59.6 becomes 60
// and prints "1:00", and 3599.7 becomes 3600 and prints "1:00:00". 3725 gives 3725 / 3600 = 1,
// 3725 / 60 % 60 = 2 and 3725 % 60 = 5, so "1:02:05".
std::string MoviePlayerControls::formatTime(double seconds)
{
    const bool negative = seconds < 0;
    // Infinity and NaN count as 0. The sign is kept apart and dropped when the rounded value is 0,
    // so -0.4 prints "0:00" and not "-0:00".
    long s = std::isfinite(seconds) ? std::lround(std::fabs(seconds)) : 0;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%s%ld:%02ld:%02ld", negative && s ? "-" : "", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%s%ld:%02ld", negative && s ? "-" : "", s / 60, s % 60);
    return text;
}

// Places everything from the view's size at this moment; the autoresizing masks carry later
// changes. In a 480-wide view, Done starts at 8, the time played at 80, the slider at 152 with a
// width of 480 - 152 - 64 - 16 = 248, and the time left at 408, which leaves 8 at the right edge.
MoviePlayerControls::MoviePlayerControls(MoviePlayerController& player, ui::View& view, std::function<void()> done)
    : player_(&player)
    , done_callback_(std::move(done))
{
    const float w = view.bounds().width(), h = view.bounds().height();
    top_ = std::make_shared<ui::View>(ui::Rect { 0, 0, w, kBarHeight });
    top_->setBackgroundColor(kBarColor);
    top_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    // Centres the 30-high controls in the 44-high bar: (44 - 30) / 2 = 7. The bottom panel has the
    // same height and uses the same offset.
    const float buttonY = (kBarHeight - kButtonHeight) / 2;
    done_ = makeButton({ kMargin, buttonY, kDoneWidth, kButtonHeight }, "Done");
    float x = kMargin + kDoneWidth + kMargin;
    played_ = makeTimeLabel({ x, buttonY, kTimeWidth, kButtonHeight }, gfx::TextAlignment::right);
    x += kTimeWidth + kMargin;
    // Held at 0 because a view narrower than 232 would give the slider a negative width.
    const float sliderWidth = std::max(0.0f, w - x - kTimeWidth - 2 * kMargin);
    position_ = std::make_shared<ui::Slider>(ui::Rect { x, buttonY, sliderWidth, kButtonHeight });
    position_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth);
    // Seeks where the thumb is let go, not at every step of a drag.
    position_->setContinuous(false);
    left_ = makeTimeLabel({ w - kTimeWidth - kMargin, buttonY, kTimeWidth, kButtonHeight }, gfx::TextAlignment::left);
    // The slider takes up a change of width, while this label keeps its size and its distance from
    // the right edge.
    left_->setAutoresizingMask(ui::ViewAutoresizingFlexibleLeftMargin);
    for (const std::shared_ptr<ui::View>& v :
        std::initializer_list<std::shared_ptr<ui::View>> { done_, played_, position_, left_ })
        top_->addSubview(v);

    // In a 480 by 320 view the panel sits at x = (480 - 120) / 2 = 180 and y = 320 - 44 - 20 =
    // 256, 20 above the bottom edge. The flexible left, right and top margins keep it centred and
    // near the bottom when the view changes size.
    bottom_ = std::make_shared<ui::View>(
        ui::Rect { (w - kPanelWidth) / 2, h - kBarHeight - kPanelBottomMargin, kPanelWidth, kBarHeight });
    bottom_->setBackgroundColor(kBarColor);
    bottom_->layer().setCornerRadius(kCornerRadius);
    bottom_->setAutoresizingMask(ui::ViewAutoresizingFlexibleLeftMargin | ui::ViewAutoresizingFlexibleRightMargin
        | ui::ViewAutoresizingFlexibleTopMargin);
    playPause_ = makeButton({ kMargin, buttonY, kPanelWidth - 2 * kMargin, kButtonHeight }, kPauseTitle);
    playPause_->setBackgroundColor(kButtonPressedColor);
    bottom_->addSubview(playPause_);
    // Taps on the picture land on a clear view beneath the bars, so a tap on a bar stays the bar's.
    tapArea_ = std::make_shared<ui::View>(view.bounds());
    tapArea_->setBackgroundColor(ui::Color::clear());
    tapArea_->setOpaque(false);
    tapArea_->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    view.addSubview(tapArea_);
    view.addSubview(top_);
    view.addSubview(bottom_);

    // Done does not depend on the player pointer, so it still reaches the callback after stop().
    done_->addTarget(
        [this](ui::Control&, const ui::Event*) {
            if (done_callback_)
                done_callback_();
        },
        ui::ControlEventTouchUpInside);
    playPause_->addTarget([this](ui::Control&, const ui::Event*) { togglePlayPause(); }, ui::ControlEventTouchUpInside);
    position_->addTarget([this](ui::Control&, const ui::Event*) { seekToSlider(); }, ui::ControlEventValueChanged);

    tapArea_->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { toggleShown(); }));

    // The timer repeats and its block holds a bare `this`, so it has to be invalidated before this
    // object goes; stop() does that.
    timer_ = foundation::Timer::scheduledTimer(kUpdateInterval, true, [this](foundation::Timer&) { update(); });
    // The enabled flag starts false, so both bars begin hidden until setEnabled(true). The
    // update() that follows fills in the texts now instead of at the first tick.
    applyVisibility();
    update();
}

MoviePlayerControls::~MoviePlayerControls()
{
    // Comes first so that the timer can't call update() while the object is being taken apart.
    stop();
    // The view may outlive the controls: nothing of theirs stays in it.
    tapArea_->removeFromSuperview();
    top_->removeFromSuperview();
    bottom_->removeFromSuperview();
}

// Can be called more than once: the timer is checked before use and both pointers end up null.
// Afterwards update(), the play/pause button and the slider return without doing anything.
void MoviePlayerControls::stop()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    player_ = nullptr;
}

// Also resets the flag that taps flip, so bars the user had hidden come back when the controls are
// enabled again.
void MoviePlayerControls::setEnabled(bool enabled)
{
    enabled_ = enabled;
    shown_ = true;
    applyVisibility();
}

void MoviePlayerControls::toggleShown()
{
    if (!enabled_)
        return;
    shown_ = !shown_;
    applyVisibility();
}

void MoviePlayerControls::applyVisibility()
{
    top_->setHidden(!isShown());
    bottom_->setHidden(!isShown());
}

// Reads the duration anew at each call because it is 0 until the player knows it. Until then the
// slider is disabled with a range of 0 and the time left is blank.
void MoviePlayerControls::update()
{
    if (!player_)
        return;
    const double duration = player_->duration();
    const double now = player_->currentPlaybackTime();
    played_->setText(formatTime(now));
    // The difference is negative while the movie runs, which gives the leading "-": 65 seconds
    // into 100 is -35, shown as "-0:35".
    left_->setText(duration > 0 ? formatTime(now - duration) : std::string());
    position_->setEnabled(duration > 0);
    position_->setMaximumValue(duration > 0 ? float(duration) : 0);
    // The thumb stays under the finger that drags it.
    if (!position_->isTracking())
        position_->setValue(float(now));
    playPause_->setTitle(player_->playbackState() == MoviePlaybackState::playing ? kPauseTitle : kPlayTitle);
}

// Any state other than playing, stopped and interrupted included, leads to play(). The state is
// read once, before the call, so the title set below can't depend on how soon the player changes
// it; the next update() sets the title from the player's real state.
void MoviePlayerControls::togglePlayPause()
{
    if (!player_)
        return;
    // The player tells its new state a little later; the button follows the press at once.
    const bool pausing = player_->playbackState() == MoviePlaybackState::playing;
    if (pausing)
        player_->pause();
    else
        player_->play();
    playPause_->setTitle(pausing ? kPlayTitle : kPauseTitle);
}

// Runs once per drag, since the slider is not continuous. The update() at the end shows the new
// time at once instead of up to half a second later.
void MoviePlayerControls::seekToSlider()
{
    if (!player_)
        return;
    player_->setCurrentPlaybackTime(position_->value());
    update();
}

} // namespace media
