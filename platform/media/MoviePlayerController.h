#pragma once
// The system movie player, on GStreamer's playbin: pictures go through an appsink into an image
// view, sound to the desktop's audio output (or the sink set for tests). State, time and the
// finish are reported on the main thread through the notifications below, posted with the
// player as their object. Main thread only.

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace media {

inline constexpr const char* MoviePlayerPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* MoviePlayerPlaybackStateDidChangeNotification
    = "MoviePlayerPlaybackStateDidChangeNotification";
// In the finish notification's user info: the reason as a number (MovieFinishReason), and for
// an error the pipeline's message.
inline constexpr const char* MoviePlayerPlaybackDidFinishReasonUserInfoKey
    = "MoviePlayerPlaybackDidFinishReasonUserInfoKey";
inline constexpr const char* MoviePlayerPlaybackErrorUserInfoKey = "error";

class MoviePlayerControls;

enum class MovieSourceType { unknown, file, streaming };
enum class MovieControlStyle { none, embedded, fullscreen };
enum class MoviePlaybackState { stopped, playing, paused, interrupted };
enum class MovieFinishReason { playbackEnded = 0, playbackError = 1, userExited = 2 };
enum class MovieTimeOption { nearestKeyFrame, exact };

class MoviePlayerController {
public:
    // A movie that has not opened (its first picture ready to show) this many seconds after
    // play() ends with an error: a pipeline can stall without reporting why (GStreamer's
    // decoder bin drops a demuxer's error that arrives while it is still setting the demuxer up).
    static constexpr double kOpenTimeLimit = 15;

    // `contentURL`: a URL GStreamer reads ("file:///…", "http://…"); see fileURLWithPath.
    explicit MoviePlayerController(std::string contentURL);
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    // A file URL for a local path (relative paths are taken from the working folder).
    static std::string fileURLWithPath(const std::string& path);
    // Where sound goes: a GStreamer bin description ("fakesink", "audioconvert ! filesink …").
    // Empty means the desktop's output. Read when a player starts; kept for the process.
    static void setAudioSinkDescription(std::string description);

    const std::string& contentURL() const;
    MovieSourceType movieSourceType() const;
    void setMovieSourceType(MovieSourceType type);
    // There is no wireless output here: the value is kept and changes nothing.
    bool allowsAirPlay() const;
    void setAllowsAirPlay(bool allows);
    // Where play() starts, in seconds; 0 is the movie's own start, and so is a time within the
    // movie's last second or past its end (a movie watched to the end starts again).
    double initialPlaybackTime() const;
    void setInitialPlaybackTime(double seconds);
    MovieControlStyle controlStyle() const;
    void setControlStyle(MovieControlStyle style);

    // The picture and, in full-screen style, the controls over it (null before the view).
    std::shared_ptr<ui::View> view();
    ui::Button* doneButton() const;
    MoviePlayerControls* controls() const;

    void play();
    void pause();
    void stop();
    MoviePlaybackState playbackState() const;
    // Seconds; 0 before the movie has started.
    double currentPlaybackTime() const;
    // Seeks to the exact time.
    void setCurrentPlaybackTime(double seconds);
    // Seconds; 0 while unknown.
    double duration() const;
    // The picture's size with its pixel aspect applied; zero while unknown or without video.
    ui::Size naturalSize() const;
    // Short names of the codecs of the first video and audio streams ("H.264", "AAC"); empty
    // when the movie has no such stream or has not started.
    std::string videoCodecName() const;
    std::string audioCodecName() const;
    // Pictures that reached the view since play().
    int displayedFrameCount() const;

    // The picture at `seconds`, decoded by a pipeline of its own (the exact frame, or the key
    // frame before it). Null when the movie has no picture there. Blocks for a bounded time.
    std::shared_ptr<gfx::Image> thumbnailImageAtTime(double seconds, MovieTimeOption option);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// A screen around one player: its view is the player's view.
class MoviePlayerViewController : public ui::ViewController {
public:
    explicit MoviePlayerViewController(std::string contentURL);
    MoviePlayerController& moviePlayer() { return player_; }

protected:
    void loadView() override;

private:
    MoviePlayerController player_;
};

} // namespace media
