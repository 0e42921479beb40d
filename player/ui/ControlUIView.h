#pragma once
// The control bar of the movie screen: turns its buttons and sliders into engine commands,
// polls the position twice a second, writes the on-screen messages, keeps the volume in the
// user defaults and offers the external-screen button. When the engine reports the end of a
// playback, whatever ended it, the bar hands the detail screen its record and a snapshot, and
// decides whether the screen closes or the next or previous item starts in it.
//
// Main thread only.

#include "platform/ui/View.h"
#include "player/ui/MovieControlBar.h"
#include "player/ui/TimeFormatter.h"

#include <array>
#include <memory>
#include <string>

namespace foundation {
class NotificationCenter;
class Timer;
class UserDefaults;
}
namespace gfx {
class Image;
}
namespace ui {
class Button;
class GestureRecognizer;
class Label;
class Screen;
class Slider;
}

class OsdText;
class RootLayerView;

// What the movie screen shows of the playback; shared with the playback controller.
inline constexpr int kPlayerUIStopped = 0;
inline constexpr int kPlayerUIPlaying = 256;
inline constexpr int kPlayerUIPaused = 257;
extern int player_ui_state;

// Registered user defaults of the bar.
inline constexpr const char* kVolumeDefault = "volume";
inline constexpr const char* kShowOSD = "ShowOSD";
inline constexpr const char* kTimeTextAltTotal = "TimeTextAltTotal";
inline constexpr double kVolumeDefaultValue = 50.0;

// How often the position and duration are polled, in seconds.
inline constexpr double kPositionPollInterval = 0.5;

// The fill button's image for each scaling mode (fit, fill, stretch).
inline constexpr std::array<const char*, 3> kFillScreenImages = { "normal.png", "enlarge2.png", "enlarge.png" };
// The volume button's images from silent to loud.
inline constexpr std::array<const char*, 4> kVolumeImages = { "vol_no", "vol_low", "vol_mid", "vol_high" };

class ControlUIView : public ui::View, public MovieControlBar {
public:
    explicit ControlUIView(ui::Rect frame = {});
    ~ControlUIView() override;

    // Registers "volume", "ShowOSD" and "TimeTextAltTotal" under the standard defaults.
    static void registerDefaults();

    // Layout outlets. The movie view holds the bar among its subviews and outlives it.
    RootLayerView* dispView() const { return dispView_; }
    void setDispView(RootLayerView* view) { dispView_ = view; }
    const std::shared_ptr<ui::Button>& playPauseButton() const { return playPauseButton_; }
    void setPlayPauseButton(std::shared_ptr<ui::Button> b) { playPauseButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& volumeButton() const { return volumeButton_; }
    void setVolumeButton(std::shared_ptr<ui::Button> b) { volumeButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& fillScreenButton() const { return fillScreenButton_; }
    void setFillScreenButton(std::shared_ptr<ui::Button> b) { fillScreenButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& tvoutButton() const { return tvoutButton_; }
    void setTvoutButton(std::shared_ptr<ui::Button> b) { tvoutButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& stopButton() const { return stopButton_; }
    void setStopButton(std::shared_ptr<ui::Button> b) { stopButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& nextEPButton() const { return nextEPButton_; }
    void setNextEPButton(std::shared_ptr<ui::Button> b) { nextEPButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& prevEPButton() const { return prevEPButton_; }
    void setPrevEPButton(std::shared_ptr<ui::Button> b) { prevEPButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& fwdEPButton() const { return fwdEPButton_; }
    void setFwdEPButton(std::shared_ptr<ui::Button> b) { fwdEPButton_ = std::move(b); }
    const std::shared_ptr<ui::Button>& rewEPButton() const { return rewEPButton_; }
    void setRewEPButton(std::shared_ptr<ui::Button> b) { rewEPButton_ = std::move(b); }
    const std::shared_ptr<ui::Slider>& volumeSlider() const { return volumeSlider_; }
    void setVolumeSlider(std::shared_ptr<ui::Slider> s) { volumeSlider_ = std::move(s); }
    const std::shared_ptr<ui::Slider>& timeSlider() const { return timeSlider_; }
    void setTimeSlider(std::shared_ptr<ui::Slider> s) { timeSlider_ = std::move(s); }
    const std::shared_ptr<ui::Label>& timeText() const { return timeText_; }
    void setTimeText(std::shared_ptr<ui::Label> l) { timeText_ = std::move(l); }
    const std::shared_ptr<ui::Label>& timeTextAlt() const { return timeTextAlt_; }
    void setTimeTextAlt(std::shared_ptr<ui::Label> l) { timeTextAlt_ = std::move(l); }
    const std::shared_ptr<ui::Label>& hintTime() const { return hintTime_; }
    void setHintTime(std::shared_ptr<ui::Label> l) { hintTime_ = std::move(l); }
    const std::shared_ptr<OsdText>& osd() const { return osd_; }
    void setOsd(std::shared_ptr<OsdText> l) { osd_ = std::move(l); }

    // The layout has connected the outlets: starts the position poll, styles the sliders,
    // applies the saved volume, connects the actions and watches the screens.
    void awakeFromNib();

    // Layout actions.
    void stopPlay(const void* sender);
    void togglePlayPause(const void* sender);
    void rewClick(const void* sender);
    void fwdClick(const void* sender);
    void toggleMute(const void* sender);
    void setVolume(const void* sender);
    void seekEnd(const void* sender);
    void toggleTVOut(const void* sender);
    void toggleFillScreen(const void* sender) override;
    void playNext(const void* sender);
    void playPrev(const void* sender);
    void sliderTapped(ui::GestureRecognizer& recognizer);

    // The position poll's tick, and what it reports.
    void positionUpdate();
    void gotCurentTime(int seconds);
    void gotMediaLength(int seconds);
    void gotSeekableState(bool seekable);

    // Playback notifications.
    void playBackOpened(const foundation::Notification* notification);
    void playBackStarted(const foundation::Notification* notification) override;
    bool playBackStopped(const foundation::Notification* notification) override;
    // Hands the detail screen what the playback that ended left, with the picture shown last;
    // nothing when it never showed where it stood, so its earlier record stays.
    void keepPlaybackRecord() override;

    // Whole seconds as the time labels show them: "m:ss", "mm:ss" from ten minutes, "mmm:ss"
    // from a hundred; rounded to the nearest second.
    static std::string FormatTime(double seconds);

    bool nextEP() const { return nextEP_; }
    bool prevEP() const { return prevEP_; }
    bool TVOutEnabled() const { return TVOutEnabled_; }
    bool isPolling() const;

private:
    void screenDidConnect(const ui::Screen* screen);
    void screenDidDisconnect(const ui::Screen* screen);
    void observeScreens();
    // The volume button's image for volume `v` of the slider's range.
    void showVolumeImage(float v);
    // The on-screen message `key` (localised) from the bar, shown afresh.
    void showStatus(const std::string& text);
    // "t / total" for the on-screen label, or "t" while there is no duration.
    std::string positionMessage(double seconds) const;

    foundation::UserDefaults& ud_;
    foundation::NotificationCenter& notifCenter_;
    TimeFormatter timeFormatter_;
    std::array<std::shared_ptr<gfx::Image>, 4> volumeButtonImages_;
    std::shared_ptr<foundation::Timer> positionTimer_;

    RootLayerView* dispView_ = nullptr;
    std::shared_ptr<ui::Button> playPauseButton_, volumeButton_, fillScreenButton_, tvoutButton_, stopButton_,
        nextEPButton_, prevEPButton_, fwdEPButton_, rewEPButton_;
    std::shared_ptr<ui::Slider> volumeSlider_, timeSlider_;
    std::shared_ptr<ui::Label> timeText_, timeTextAlt_, hintTime_;
    std::shared_ptr<OsdText> osd_;
    std::shared_ptr<ui::GestureRecognizer> sliderTap_;

    bool nextEP_ = false;
    bool prevEP_ = false;
    bool TVOutEnabled_ = false;
};
