#pragma once
// The full-screen screen around the system movie player, for "mp4" and "mov" items when the
// "PlayMp4Enabled" setting is on. It starts the item at its resume time and, when the movie
// finishes, hands the detail screen the playback record and a picture of the stop, closes,
// and tells the detail screen that the playback stopped.

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

// What this screen asks of the detail screen once it has closed. The detail screen implements
// it; the screen reaches it through `detail_screen`.
class Mp4PlaybackHost {
public:
    virtual ~Mp4PlaybackHost() = default;
    // Starts the next or previous item, or refreshes the finished one.
    virtual void playStopped() = 0;
};

// The texts shown when a movie cannot be played.
inline constexpr const char* kMp4UnplayableTitle = "Cannot Play Movie";
inline constexpr const char* kMp4UnplayableMessage = "This movie cannot be played.";

class Mp4PlayerController : public ui::ViewController {
public:
    // `url`: a local path, or a URL when it contains "://"; `startAt`: the resume time in seconds.
    Mp4PlayerController(std::string url, int startAt);
    ~Mp4PlayerController() override;

    const std::string& url() const { return url_; }
    double startAt() const { return startAt_; }
    // Null until the view has loaded.
    media::MoviePlayerController* movieControl() const { return movieControl_; }
    media::MoviePlayerViewController* moviePlayerViewController() const { return playerViewController_.get(); }

    // The end of playback, whatever ended it (the movie's end, the Done button, an error).
    void moviePlayBackDidFinish(const foundation::Notification& notification);
    // Ends the playback from outside (the lock, the application ending) as the Done button does,
    // and closes at once.
    void endPlayback();
    void playbackStateChanged() { }

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }

protected:
    void viewDidLoad() override;

private:
    // The finish sequence: the record, the status bar, the close, the detail screen told.
    void finish(media::MovieFinishReason reason, bool animated);

    std::string url_;
    double startAt_;
    std::shared_ptr<media::MoviePlayerViewController> playerViewController_;
    media::MoviePlayerController* movieControl_ = nullptr;
    ui::InterfaceOrientation savedOrientation_ = ui::InterfaceOrientation::landscapeLeft;
    int savedStatusBarStyle_ = 0;
    bool finished_ = false;
};
