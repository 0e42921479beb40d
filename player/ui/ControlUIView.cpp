/*
 * Runs the player's control bar: button and slider actions become player_command calls, and a
 * repeating timer asks the engine for position and duration and shows them on the time slider, the
 * labels and the on-screen messages. player_ui_state mirrors the playback and decides what the
 * play button and the timer do. Next and previous raise a flag and stop the playback;
 * playBackStopped then asks the host for the other item, and playBackStarted lowers the flags. The
 * time slider's maximum doubles as the known duration, with 0 meaning unknown.
 */
#include "player/ui/ControlUIView.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player/engine/CoreController.h"
#include "player/engine/EndedPlayback.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"
#include "player/ui/DetailPlaybackHost.h"
#include "player/ui/OsdText.h"
#include "player/ui/RootLayerView.h"
#include "player/video/TVOutManager.h"
#include "shell/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int player_ui_state = kPlayerUIStopped;
DetailPlaybackHost* detail_playback_host = nullptr;

namespace {

// Stretchable caps of the slider tracks, in points.
constexpr int kVolumeTrackCap = 9;
constexpr int kTimeMinimumTrackCap = 9;
constexpr int kTimeMaximumTrackCap = 5;

// Only the left cap is fixed, so the track stretches sideways. A missing image gives null.
std::shared_ptr<gfx::Image> stretchable(const char* name, int leftCap)
{
    auto image = ui::Image::imageNamed(name);
    return image ? image->stretchable(leftCap, 0) : nullptr;
}

std::string localized(const std::string& key)
{
    return foundation::Bundle::mainBundle().localizedString(key);
}

std::string describe(const ui::Screen* screen)
{
    char text[128];
    ui::Rect b = screen ? screen->bounds() : ui::Rect {};
    std::snprintf(text, sizeof text, "<Screen: %p; bounds = {{%g, %g}, {%g, %g}}>", static_cast<const void*>(screen),
        b.x(), b.y(), b.width(), b.height());
    return text;
}

void setImage(const std::shared_ptr<ui::Button>& button, const char* name)
{
    if (button)
        button->setImage(ui::Image::imageNamed(name));
}

} // namespace

// Registered values apply only where the user has none saved. The constructor runs this, so
// awakeFromNib reads a usable volume even on the first launch.
void ControlUIView::registerDefaults()
{
    foundation::Dictionary defaults;
    defaults[kVolumeDefault] = foundation::Value(kVolumeDefaultValue);
    defaults[kShowOSD] = foundation::Value(true);
    defaults[kTimeTextAltTotal] = foundation::Value(false);
    foundation::UserDefaults::standardUserDefaults().registerDefaults(defaults);
}

ControlUIView::ControlUIView(ui::Rect frame)
    : ui::View(frame)
    , ud_(foundation::UserDefaults::standardUserDefaults())
    , notifCenter_(foundation::NotificationCenter::defaultCenter())
{
    registerDefaults();
}

ControlUIView::~ControlUIView()
{
    // The observer blocks capture this bar as well, so they must be gone before it is.
    notifCenter_.removeObserver(this);
    // The timer's action points at this bar.
    if (positionTimer_)
        positionTimer_->invalidate();
}

// Needs the outlets to be connected. It may run again: the old timer, tap recognizer and observers
// are removed before new ones are added, so nothing fires twice.
void ControlUIView::awakeFromNib()
{
    for (size_t i = 0; i < kVolumeImages.size(); i++)
        volumeButtonImages_[i] = ui::Image::imageNamed(kVolumeImages[i]);

    if (positionTimer_)
        positionTimer_->invalidate();
    // Polling starts before any playback does; positionUpdate returns early until the state is
    // playing or paused. playBackStopped ends the timer.
    positionTimer_ = foundation::Timer::scheduledTimer(
        kPositionPollInterval, true, [this](foundation::Timer&) { positionUpdate(); });

    if (volumeSlider_) {
        volumeSlider_->setBackgroundColor(ui::Color::clear());
        volumeSlider_->setMinimumTrackImage(stretchable("whitetrack2.png", kVolumeTrackCap));
        volumeSlider_->setMaximumTrackImage(stretchable("whitetrack2.png", kVolumeTrackCap));
        auto thumb = ui::Image::imageNamed("volslider_normal.png");
        volumeSlider_->setThumbImage(thumb, ui::ControlStateNormal);
        volumeSlider_->setThumbImage(thumb, ui::ControlStateHighlighted);
        volumeSlider_->setValue(ud_.floatForKey(kVolumeDefault));
        // Setting the slider alone does not reach the engine, so this sends the saved volume on
        // and picks the matching button image.
        setVolume(nullptr);
    }

    if (timeSlider_) {
        timeSlider_->setBackgroundColor(ui::Color::clear());
        timeSlider_->setMinimumTrackImage(stretchable("bluetrack.png", kTimeMinimumTrackCap));
        timeSlider_->setMaximumTrackImage(stretchable("whitetrack.png", kTimeMaximumTrackCap));
        timeSlider_->setThumbImage(ui::Image::imageNamed("whiteslide.png"), ui::ControlStateNormal);
        timeSlider_->setThumbImage(ui::Image::imageNamed("whiteslide2.png"), ui::ControlStateHighlighted);
        gotSeekableState(false);
        // Must come before the value: it makes the range -1 to 0, which puts -1 at the left end of
        // the track.
        gotMediaLength(0);
        timeSlider_->setValue(-1);
        if (sliderTap_)
            timeSlider_->removeGestureRecognizer(sliderTap_.get());
        sliderTap_ = std::make_shared<ui::TapGestureRecognizer>(
            [this](ui::GestureRecognizer& recognizer) { sliderTapped(recognizer); });
        timeSlider_->addGestureRecognizer(sliderTap_);
    }
    for (const auto& label : { timeText_, timeTextAlt_, hintTime_ })
        if (label)
            label->setText(std::string());
    if (hintTime_)
        hintTime_->setAlpha(0);

    observeScreens();
}

void ControlUIView::observeScreens()
{
    // Drops every earlier registration of this bar, so a second call does not deliver each
    // notification twice.
    notifCenter_.removeObserver(this);
    notifCenter_.addObserver(this, ui::ScreenDidConnectNotification, [this](const foundation::Notification& note) {
        screenDidConnect(static_cast<const ui::Screen*>(note.object));
    });
    notifCenter_.addObserver(this, ui::ScreenDidDisconnectNotification, [this](const foundation::Notification& note) {
        screenDidDisconnect(static_cast<const ui::Screen*>(note.object));
    });
    notifCenter_.addObserver(this, ui::ScreenModeDidChangeNotification, [](const foundation::Notification&) {});
    // Each opening of a playback in this screen may show the on-screen messages.
    notifCenter_.addObserver(
        this, ZvPlayOpenedNotification, [this](const foundation::Notification& note) { playBackOpened(&note); });

    TVOutEnabled_ = false;
    if (tvoutButton_) {
        tvoutButton_->setSelected(false);
        // The list includes the device's own screen, so two entries mean that an external one is
        // attached.
        tvoutButton_->setHidden(!(ui::Screen::screens().size() >= 2 && is_tv_out_enabled()));
    }
}

void ControlUIView::screenDidConnect(const ui::Screen* screen)
{
    foundation::NSLog("2 Screen connected: %s", describe(screen).c_str());
    if (tvoutButton_ && is_tv_out_enabled())
        tvoutButton_->setHidden(false);
}

// Returns the button, the flag and the display view to the state without TV output, whether or not
// it was on. The screen itself is used only for the log.
void ControlUIView::screenDidDisconnect(const ui::Screen* screen)
{
    foundation::NSLog("2 Screen disconnected: %s", describe(screen).c_str());
    if (tvoutButton_) {
        tvoutButton_->setHidden(true);
        tvoutButton_->setSelected(false);
    }
    TVOutEnabled_ = false;
    if (dispView_)
        dispView_->toggleTVOut(false);
    if (TVOutManager::running())
        TVOutManager::sharedInstance().stopTVOut();
}

bool ControlUIView::isPolling() const
{
    return positionTimer_ && positionTimer_->isValid();
}

void ControlUIView::showStatus(const std::string& text)
{
    if (osd_)
        osd_->setStringValueOwnerUpdateTimer(localized(text), kOsdOwnerStatus, true);
}

// Gives position and total, or the position alone while the slider's maximum is 0 or less, which
// means that no duration is known yet.
std::string ControlUIView::positionMessage(double seconds) const
{
    std::string text = timeFormatter_.stringForObjectValue(seconds);
    float total = timeSlider_ ? timeSlider_->maximumValue() : 0;
    if (total > 0) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, " / %s", timeFormatter_.stringForObjectValue(total).c_str());
        text += suffix;
    }
    return text;
}

// Rounds to whole seconds first and then picks the width of the minutes, so 599.6 becomes 600 and
// shows as 10:00. Minutes are never turned into hours: 3725 gives 62:05 and 6000 gives 100:00.
std::string ControlUIView::FormatTime(double seconds)
{
    // A time before the start (an unknown value) shows as the start.
    long s = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
    const char* format = s < 600 ? "%0.1ld:%0.2ld" : s < 6000 ? "%0.2ld:%0.2ld" : "%0.3ld:%0.2ld";
    char text[64];
    std::snprintf(text, sizeof text, format, s / 60, s % 60);
    return text;
}

void ControlUIView::togglePlayPause(const void*)
{
    // Next or previous is on its way: the item after the stop starts from the engine's report
    // alone, or two playbacks would run at once.
    if (player_ui_state == kPlayerUIStopped && (nextEP_ || prevEP_))
        return;
    // The command's result is not looked at. The new state follows from the old player_ui_state
    // alone, so that variable has to match the engine before the tap.
    player_command(PLAYER_CMD_TOGGLE_PAUSE, 0);
    switch (player_ui_state) {
    case kPlayerUIPaused:
        player_ui_state = kPlayerUIPlaying;
        setImage(playPauseButton_, "pause.png");
        showStatus(" ");
        break;
    case kPlayerUIPlaying:
        player_ui_state = kPlayerUIPaused;
        setImage(playPauseButton_, "play.png");
        showStatus("Paused");
        break;
    case kPlayerUIStopped:
        playBackStopped(nullptr);
        showStatus("Stopped");
        break;
    default:
        break;
    }
}

void ControlUIView::rewClick(const void*)
{
    player_command(PLAYER_CMD_BACK_10, 0);
}

void ControlUIView::fwdClick(const void*)
{
    player_command(PLAYER_CMD_FORWARD_10, 0);
}

// The engine's answer decides what is shown, not a flag kept here. The disabled slider is also the
// bar's record of the mute: setVolume does nothing while it is disabled, and playBackStarted looks
// at it to find a mute that has ended.
void ControlUIView::toggleMute(const void*)
{
    bool muted = player_command(PLAYER_CMD_TOGGLE_MUTE, 0) != 0;
    setImage(volumeButton_, muted ? "mute.png" : "vol_mid.png");
    if (volumeSlider_)
        volumeSlider_->setEnabled(!muted);
}

void ControlUIView::setVolume(const void*)
{
    if (!volumeSlider_ || !volumeSlider_->isEnabled())
        return;
    const float v = volumeSlider_->value();
    // The engine gets whole steps: 7.8 is sent as 7, while the slider, the saved default and the
    // message keep 7.8.
    player_command(PLAYER_CMD_SET_VOLUME, static_cast<int>(v));
    volumeSlider_->setValue(v);
    showVolumeImage(v);
    ud_.setFloat(kVolumeDefault, v);
    char text[64];
    // The translated text is itself the format, so every translation must keep exactly one
    // conversion that takes a double.
    std::snprintf(text, sizeof text, localized("Volume: %.1f").c_str(), double(v));
    if (osd_)
        osd_->setStringValueOwnerUpdateTimer(std::string(text), kOsdOwnerStatus, true);
}

// With a maximum of 10, a volume of 0 gives 9/10 and image 0, 3 gives 18/10 and image 1, 4 gives
// 21/10 and image 2, and 10 gives 39/10 and image 3.
void ControlUIView::showVolumeImage(float v)
{
    const float max = volumeSlider_ ? volumeSlider_->maximumValue() : 0;
    if (!volumeButton_ || max <= 0)
        return;
    // Silent below a third of a step, then low, middle and high by thirds of the range.
    int index = static_cast<int>(std::floor((3 * v + max - 1) / max));
    // Keeps a value outside the slider's range from indexing past the images.
    index = std::clamp(index, 0, int(volumeButtonImages_.size()) - 1);
    volumeButton_->setImage(volumeButtonImages_[size_t(index)]);
}

void ControlUIView::toggleFillScreen(const void*)
{
    if (!dispView_)
        return;
    int mode = dispView_->toggleFillScreen();
    // A negative mode, or one without an image, leaves the button as it is.
    if (mode >= 0 && size_t(mode) < kFillScreenImages.size())
        setImage(fillScreenButton_, kFillScreenImages[size_t(mode)]);
}

void ControlUIView::toggleTVOut(const void*)
{
    TVOutEnabled_ = !TVOutEnabled_;
    if (tvoutButton_)
        tvoutButton_->setSelected(TVOutEnabled_);
    if (dispView_)
        dispView_->toggleTVOut(TVOutEnabled_);
}

// The flag must be up before the stop command, because playBackStopped reads it to tell a change
// of item from a real stop. The stopped state makes the timer skip its polls and lets
// togglePlayPause ignore taps until the other item starts.
void ControlUIView::playNext(const void*)
{
    nextEP_ = true;
    player_ui_state = kPlayerUIStopped;
    player_command(PLAYER_CMD_STOP, 0);
}

void ControlUIView::playPrev(const void*)
{
    prevEP_ = true;
    player_ui_state = kPlayerUIStopped;
    player_command(PLAYER_CMD_STOP, 0);
}

void ControlUIView::sliderTapped(ui::GestureRecognizer& recognizer)
{
    // A tap fails as soon as the touch moves, so a recognised tap is never a drag of the thumb.
    if (!timeSlider_)
        return;
    const float width = timeSlider_->bounds().width();
    if (width <= 0)
        return;
    const float x = recognizer.locationInView(timeSlider_.get()).x;
    const float min = timeSlider_->minimumValue(), max = timeSlider_->maximumValue();
    // Maps the touch linearly onto the range: x 50 on a 200 point wide slider running from 0 to
    // 600 gives 150. The seek is then made explicitly by seekEnd.
    timeSlider_->setValue(min + (x / width) * (max - min), true);
    seekEnd(timeSlider_.get());
}

// Seeks by whole percent, with the fraction cut off: 150 of 600 seconds sends 25, but 100 of 5400
// sends 1, which stands for 54 seconds. The longer the item, the coarser the seek.
void ControlUIView::seekEnd(const void*)
{
    if (!timeSlider_)
        return;
    const float v = timeSlider_->value();
    const float max = timeSlider_->maximumValue();
    // Before the first duration there is no range to seek in.
    if (max > 0)
        player_command(PLAYER_CMD_SEEK_PERCENT, static_cast<int>(v * 100 / max));
    if (osd_ && osd_->isActive() && v > 0)
        osd_->setStringValueOwnerUpdateTimer(positionMessage(v), kOsdOwnerPosition, true);
    if (hintTime_)
        hintTime_->setAlpha(0);
}

void ControlUIView::positionUpdate()
{
    // Paused too: a seek while paused moves the time.
    if (player_ui_state != kPlayerUIPlaying && player_ui_state != kPlayerUIPaused)
        return;
    // The position query is also where the engine ends a stream that ran past its duration.
    int position = player_command(PLAYER_CMD_POSITION, 0);
    int duration = player_command(PLAYER_CMD_DURATION, 0);
    // The time is shown against the maximum set by the previous poll. On the first poll of a new
    // bar that is still 0, so the labels stay empty until the next one.
    gotCurentTime(position);
    gotMediaLength(duration);
}

void ControlUIView::gotCurentTime(int seconds)
{
    if (!timeSlider_)
        return;
    const float max = timeSlider_->maximumValue();
    if (max > 0) {
        if (timeTextAlt_)
            timeTextAlt_->setText(FormatTime(max));
        if (timeText_)
            timeText_->setText(FormatTime(seconds));
    }
    // The thumb stays under the finger that drags it, so the release seeks where it was let go.
    if (!timeSlider_->isTracking())
        timeSlider_->setValue(float(seconds));
    if (osd_ && osd_->isActive() && seconds > 0)
        osd_->setStringValueOwnerUpdateTimer(positionMessage(seconds), kOsdOwnerPosition, false);
}

// A duration of 0 or less disables the slider and sets its maximum to 0, which positionMessage,
// seekEnd and gotCurentTime take as unknown.
void ControlUIView::gotMediaLength(int seconds)
{
    if (!timeSlider_)
        return;
    if (seconds > 0) {
        // Both branches order their two calls so that the minimum never exceeds the maximum: from
        // -1 to 0 the range passes through 0 to 0 on its way to 0 to 600, and the other branch
        // goes back the same way.
        timeSlider_->setMinimumValue(0);
        timeSlider_->setMaximumValue(float(seconds));
    } else {
        timeSlider_->setEnabled(false);
        timeSlider_->setMaximumValue(0);
        timeSlider_->setMinimumValue(-1);
    }
}

void ControlUIView::gotSeekableState(bool seekable)
{
    if (timeSlider_)
        timeSlider_->setEnabled(seekable);
}

void ControlUIView::playBackOpened(const foundation::Notification*)
{
    // The setting is read at each opening, so a change made during a playback takes effect with
    // the next one.
    if (osd_)
        osd_->setActive(ud_.boolForKey(kShowOSD));
}

void ControlUIView::playBackStarted(const foundation::Notification*)
{
    // The host hears of a start only when it did not come from next or previous. The flags must
    // therefore be tested before they are cleared below.
    if (!nextEP_ && !prevEP_ && detail_playback_host)
        detail_playback_host->playStarted();
    nextEP_ = false;
    prevEP_ = false;
    player_ui_state = kPlayerUIPlaying;
    gotSeekableState(true);
    setImage(playPauseButton_, "pause.png");
    // The engine starts every playback unmuted: an item that follows a muted one in this
    // screen must not show a mute that no longer holds.
    if (player_muted.load() == 0 && volumeSlider_ && !volumeSlider_->isEnabled()) {
        // The slider is enabled again first, since setVolume refuses to work on a disabled one,
        // and the image then follows its value instead of the mute.
        volumeSlider_->setEnabled(true);
        showVolumeImage(volumeSlider_->value());
    }
}

// Returns false when the host takes on the next or previous item: the bar then stays as it is,
// with its timer running and the flag still up until playBackStarted. Returns true after a real
// stop, once the timer has ended and the controls are reset.
bool ControlUIView::playBackStopped(const foundation::Notification*)
{
    if (nextEP_) {
        if (detail_playback_host && detail_playback_host->nextEP())
            return false;
        // The host had no item to give, so the request is dropped and this becomes an ordinary
        // stop.
        nextEP_ = false;
    }
    if (prevEP_) {
        if (detail_playback_host && detail_playback_host->prevEP())
            return false;
        prevEP_ = false;
    }
    if (positionTimer_)
        positionTimer_->invalidate();
    if (detail_playback_host)
        detail_playback_host->playStopped();
    player_ui_state = kPlayerUIStopped;
    if (timeText_)
        timeText_->setText(std::string());
    if (timeTextAlt_)
        timeTextAlt_->setText(std::string());
    if (timeSlider_)
        timeSlider_->setValue(-1);
    if (volumeButton_)
        volumeButton_->setEnabled(true);
    // A playback that ended while muted left the slider disabled.
    if (volumeSlider_)
        volumeSlider_->setEnabled(true);
    return true;
}

// The ended playback is taken before the host is checked, so without a host its record is dropped
// here.
void ControlUIView::keepPlaybackRecord()
{
    std::optional<EndedPlayback> ended = take_ended_playback();
    if (!ended || !detail_playback_host)
        return;
    foundation::Dictionary record;
    record["acodec"] = foundation::Value(ended->audio);
    record["vcodec"] = foundation::Value(ended->video);
    record["dur"] = foundation::Value(int64_t(ended->duration));
    record["pos"] = foundation::Value(int64_t(ended->position));
    std::shared_ptr<gfx::Image> img = dispView_ ? dispView_->snapshot() : nullptr;
    // The image may be null when there is no display view. The host gets a plain pointer that this
    // function keeps alive only until it returns.
    detail_playback_host->writeSnapshotToFileImg(std::move(record), img.get());
}

void ControlUIView::stopPlay(const void*)
{
    player_ui_state = kPlayerUIPlaying;
    // With the flags down, playBackStopped treats this as a real stop and does not go on to
    // another item.
    nextEP_ = false;
    prevEP_ = false;
    // The record is kept as the playback ends, as it is for every other way it ends.
    if (player_command(PLAYER_CMD_STOP, 0) == 0)
        return;
    // No playback with an open input: one still opening ends too, and the screen closes.
    player_request_quit();
    // No ended playback will report this stop, so the bar announces it itself.
    notifCenter_.postNotification(ZvPlaylayStoppedNotification, this);
}
