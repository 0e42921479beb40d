#pragma once
// The music screen: plays the music library through the system music player and shows the
// visualiser above play/pause, a position slider, the times, title, artist and album. Opened
// modally over the whole window; Done closes it and stops the music. Landscape only.

#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/media/MediaPickerController.h"
#include "platform/media/MediaQuery.h"
#include "platform/media/MusicPlayerController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/ViewController.h"
#include "player/music/EAGLView3.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

// Shared with the visualiser, main thread only. 1 while the screen knows the music plays.
extern int music_playing_flag;
// 1 while the application is not active: the visualiser then draws nothing.
extern int music_in_background;

// Application life-cycle notifications of the default centre; the object is the application.
inline constexpr const char* ApplicationWillResignActiveNotification = "ApplicationWillResignActiveNotification";
inline constexpr const char* ApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";
// The audio output changed; userInfo carries kAudioRouteChangeReasonKey (an integer).
inline constexpr const char* AudioSessionRouteChangeNotification = "AudioSessionRouteChangeNotification";
inline constexpr const char* kAudioRouteChangeReasonKey = "OutputDeviceDidChange_Reason";
// The output in use went away (headphones pulled).
constexpr int kAudioRouteChangeReasonOldDeviceUnavailable = 2;

// Media keys and remote controls.
struct RemoteControlEvent {
    static constexpr int kTypeRemoteControl = 2;
    int type = kTypeRemoteControl;
    int subtype = 0;
};
enum RemoteControlSubtype {
    RemoteControlPlay = 100,
    RemoteControlPause = 101,
    RemoteControlStop = 102,
    RemoteControlTogglePlayPause = 103,
    RemoteControlNextTrack = 104,
    RemoteControlPreviousTrack = 105,
};

class MusicViewController : public ui::ViewController, public media::MediaPickerControllerDelegate {
public:
    static constexpr double kUpdateInterval = 0.5;
    static constexpr double kVisualizerStartInterval = 0.2;
    static constexpr unsigned kSupportedOrientations = 24; // landscape left and right

    // A new screen from the layout `nibName` ("Music").
    static std::shared_ptr<MusicViewController> initWithNibName(const std::string& nibName = "Music");
    MusicViewController();
    ~MusicViewController() override;

    // Actions.
    void playButtonPressed();
    void dismissController();
    void nextSong();
    void previousSong();
    void playPause();
    void shuffleSong();
    void showMediaPicker();
    void progressSliderMoved();

    // The media picker's answers.
    void mediaPickerDidPickMediaItems(media::MediaPickerController&, const media::MediaItemCollection&) override;
    void mediaPickerDidCancel(media::MediaPickerController&) override;
    void remoteControlReceivedWithEvent(const RemoteControlEvent& event);
    bool canBecomeFirstResponder() const override { return true; }

    // Displays.
    void handle_NowPlayingItemChanged();
    void handle_PlaybackStateChanged();
    void updateCurrentTime();
    void pausePlaybackForPlayer();
    void setInBackgroundFlag();
    void clearInBackgroundFlag();
    void audio_route_changed(const foundation::Dictionary& change);

    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override { return ui::isLandscape(o); }

    // State, for the layout and for tests.
    media::MusicPlayerController& musicPlayer() const { return *musicPlayer_; }
    const std::optional<media::MediaItemCollection>& musicCollections() const { return musicCollections_; }
    int index() const { return index_; }
    float ipodduration() const { return ipodduration_; }
    bool inBackground() const { return inBackground_; }
    bool isReceivingRemoteControlEvents() const { return remoteControlEvents_; }
    bool libraryQueryFinished() const { return queryFinished_; }
    const std::shared_ptr<foundation::Timer>& updateTimer() const { return updateTimer_; }
    ui::View* glview() const { return glview_.get(); }
    EAGLView3* glViewVis() const { return glViewVis_.get(); }
    ui::Slider* seekSlider() const { return seekSlider_.get(); }
    ui::Slider* vol() const { return vol_.get(); }
    ui::Label* time() const { return time_.get(); }
    ui::Label* duration() const { return duration_.get(); }
    ui::Label* titleLabel() const { return titleLabel_.get(); }
    ui::Label* artistLabel() const { return artistLabel_.get(); }
    ui::Label* albumLabel() const { return albumLabel_.get(); }
    ui::Button* playPauseButton() const { return playPauseButton_.get(); }
    ui::Button* doneButton() const { return doneButton_.get(); }
    ui::Button* nextButton() const { return nextButton_.get(); }
    ui::Button* previousButton() const { return previousButton_.get(); }
    ui::ActivityIndicatorView* activityIndicator() const { return activity_.get(); }
    // The picker while it is shown.
    media::MediaPickerController* mediaPicker() const { return picker_.get(); }
    // The image name the play/pause button shows ("play.png" or "pause.png").
    const std::string& playPauseImageName() const { return playPauseImage_; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void startTheBackgroundJob();
    void registerMediaPlayerNotifications();
    void registerForBackgroundNotifications();
    void startPlay();
    void updateViewForPlayerInfo();
    void updateCurrentTimeForPlayer();
    void setPlayPauseImage(const std::string& name);
    void clearVisualizerSource();

    media::MusicPlayerController* musicPlayer_ = nullptr;
    std::optional<media::MediaItemCollection> musicCollections_;
    int index_ = 0;
    float ipodduration_ = 0;
    bool isiPod_ = false;
    bool inBackground_ = false;
    bool remoteControlEvents_ = false;
    bool queryFinished_ = false;
    bool observingPlayer_ = false;
    std::string playPauseImage_;
    std::shared_ptr<foundation::Timer> updateTimer_;
    std::thread worker_;

    std::shared_ptr<ui::View> glview_;
    std::shared_ptr<EAGLView3> glViewVis_;
    std::shared_ptr<ui::Slider> seekSlider_;
    std::shared_ptr<ui::Slider> vol_;
    std::shared_ptr<ui::Label> time_, duration_, titleLabel_, artistLabel_, albumLabel_;
    std::shared_ptr<ui::Button> playPauseButton_, doneButton_, nextButton_, previousButton_, shuffleButton_,
        pickButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activity_;
    std::shared_ptr<media::MediaPickerController> picker_;
};
