#pragma once
// The movie player's full-screen controls over its picture: at the top a bar with Done, the time
// played, the position slider and the time left; at the bottom the play/pause button. A tap on
// the picture shows or hides them. They follow the player twice a second. Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace foundation {
class Timer;
}

namespace media {

class MoviePlayerController;

class MoviePlayerControls {
public:
    // Adds the controls to `view`, the picture of `player`; `done` ends the playback.
    MoviePlayerControls(MoviePlayerController& player, ui::View& view, std::function<void()> done);
    ~MoviePlayerControls();
    MoviePlayerControls(const MoviePlayerControls&) = delete;
    MoviePlayerControls& operator=(const MoviePlayerControls&) = delete;

    // Whether the control style offers controls at all; a tap then shows or hides them.
    void setEnabled(bool enabled);
    bool isShown() const { return enabled_ && shown_; }
    // Reads the player's time and state into the controls.
    void update();
    // The player is going away: nothing reads it any more.
    void stop();

    ui::Button* doneButton() const { return done_.get(); }
    ui::Button* playPauseButton() const { return playPause_.get(); }
    ui::Slider* positionSlider() const { return position_.get(); }
    ui::Label* timePlayed() const { return played_.get(); }
    ui::Label* timeLeft() const { return left_.get(); }

    // "1:05", or "1:02:05" from an hour on; negative times get a leading "-".
    static std::string formatTime(double seconds);

private:
    void togglePlayPause();
    void seekToSlider();
    void toggleShown();
    void applyVisibility();

    MoviePlayerController* player_;
    std::function<void()> done_callback_;
    std::shared_ptr<ui::View> tapArea_, top_, bottom_;
    std::shared_ptr<ui::Button> done_, playPause_;
    std::shared_ptr<ui::Slider> position_;
    std::shared_ptr<ui::Label> played_, left_;
    std::shared_ptr<foundation::Timer> timer_;
    bool enabled_ = false;
    bool shown_ = true;
};

} // namespace media
