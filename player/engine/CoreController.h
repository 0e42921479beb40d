#pragma once
// The screens' door into playback and the engine's way back to them: starts a playback,
// turns the engine's bridge calls into the playback notifications and display-delegate calls.

#include "player/engine/CoreSubtitleTiming.h"
#include "player/engine/PlaybackFailure.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
struct Notification;
}
struct AVFrame;

extern const char* const ZvPlayOpenedNotification;
extern const char* const ZvPlaylayStartedNotification;
extern const char* const ZvPlaylayStoppedNotification;
extern const char* const ZvPlayFinalizedNotification;
extern const char* const ZvPlayOpenedURLKey;
extern const char* const ZvPlaylayStartedAudioOnlyKey;
// In a Stopped notification's user info when the playback ended before its media did: the
// PlaybackFailure as an integer.
extern const char* const ZvPlayStoppedFailureKey;

// Why the playback of a Stopped notification ended early (none: it did not).
PlaybackFailure playback_failure(const foundation::Notification& stopped);

// The geometry of the pictures that follow (YV12: luma, then V, then U).
struct CoreDisplayFormat {
    uint32_t width2 = 0; // display width after the sample aspect ratio
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride[3] = {};
    uint32_t bytes = 0;
    uint32_t pixelFormat = 0;
    float aspect = 0;
    // Degrees counterclockwise the picture is turned to be seen upright: 0, 90, 180 or 270.
    int rotation = 0;
};

// The planes of a picture handed over as the decoder made it: Y, U, V, with their strides;
// chroma planes (height + 1) / 2 rows; the stream's colour tags as FFmpeg gives them (0 and 2:
// unspecified).
struct CorePicturePlanes {
    const uint8_t* data[3] = {};
    int stride[3] = {};
    int colorSpace = 2;
    int colorRange = 0;
};

// A picture subtitle as the display draws it over the picture: the rectangle (x, y, width,
// height) of a canvas that the whole picture spans (0 x 0: the picture's own size), its rows of
// premultiplied RGBA.
struct CoreSubtitleImage {
    int canvasWidth = 0, canvasHeight = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

class CoreController;

// Readies each picture for the display on the engine's thread, before the draw request that
// shows it, so the main thread only has to put it on screen. The planes (null: the picture is in
// the announced buffer entry `index`) are valid during the call only.
class CorePicturePreparer {
public:
    virtual ~CorePicturePreparer() = default;
    virtual void preparePicture(unsigned index, const CorePicturePlanes* decoded) = 0;
};

class CoreDisplayDelegate {
public:
    virtual ~CoreDisplayDelegate() = default;
    // The buffers stay valid until the next announcement or the end of the playback.
    virtual int coreControllerStartWithFormatBufferTotal(
        CoreController* controller, CoreDisplayFormat format, void** buffers, unsigned total)
        = 0;
    // The picture is in the announced buffer, unless the controller's drawnPicture gives its planes.
    virtual void coreControllerDraw(CoreController* controller, unsigned index) = 0;
    virtual void coreControllerStop(CoreController* controller) = 0;
    // Whether the picture just drawn reaches the screen later, and the delegate then calls
    // pictureOnScreen: the sound waits for the first picture, and for the first after a seek,
    // until it is seen.
    virtual bool coreControllerShowsLater(CoreController*) { return false; }
    // Asked with each format: what prepares the pictures that follow (null: nothing).
    virtual std::shared_ptr<CorePicturePreparer> coreControllerPreparer(CoreController*) { return nullptr; }
};

class CoreControllerDelegate {
public:
    virtual ~CoreControllerDelegate() = default;
    virtual void playbackOpened(CoreController* controller) = 0;
};

class CoreController : public CoreControllerDelegate {
public:
    // The subtitles are told about every playback; not owned, they outlive the controller.
    explicit CoreController(CoreSubtitleTiming& subtitles = subtitle_file_timing());
    ~CoreController() override;
    CoreController(const CoreController&) = delete;
    CoreController& operator=(const CoreController&) = delete;

    // Starts a playback of `path` (a path or URL); a movie resumes at `percent` of its duration
    // (0 or 100: from the start), unless the play-from-beginning setting is on.
    void playMediaFrom(const std::string& path, int percent);

    CoreDisplayDelegate* dispDelegate() const { return dispDelegate_.load(); }
    // Also forgets the old delegate's preparer.
    void setDispDelegate(CoreDisplayDelegate* delegate);
    CoreControllerDelegate* delegate() const { return delegate_.load(); }
    void setDelegate(CoreControllerDelegate* delegate) { delegate_ = delegate; }
    CoreSubtitleTiming& subtitleTiming() const { return subtitles_; }
    int state() const { return state_; }
    // The path or URL of the playback last started; its Stopped comes before the next one's start.
    const std::string& mediaPath() const { return mediaPath_; }

    // Ends a running playback and waits (serving the main queue) until its engine thread is gone.
    void performStop();
    // Whether an engine thread is running.
    bool isPlaying() const;
    // The display delegate's picture reached the screen.
    void pictureOnScreen();
    // On the engine's thread, before the draw request of `frame` (null: in the buffer entry
    // `index`): the display's preparer readies it.
    void preparePicture(unsigned index, const AVFrame* frame);
    // During coreControllerDraw: the planes of the picture when it was handed over as decoded
    // (not in the announced buffer).
    bool drawnPicture(CorePicturePlanes* planes) const;
    // During coreControllerDraw: the picture subtitle shown over that picture (null: none).
    std::shared_ptr<const CoreSubtitleImage> drawnSubtitle() const;

    // Performed on the main thread for the engine.
    void playbackStarted();
    void playbackStopped(PlaybackFailure failure);
    void render(int unused);
    void startrender();
    int startWithWidthWithHeightWithPixelFormatWithAspect(
        unsigned width, unsigned height, unsigned pixelFormat, float aspect);
    void playbackOpened(CoreController* controller) override;

private:
    void startEngineThread();

    CoreSubtitleTiming& subtitles_;
    std::atomic<CoreControllerDelegate*> delegate_;
    std::atomic<CoreDisplayDelegate*> dispDelegate_ { nullptr };
    // preparerLock_ guards preparer_, which the engine's thread uses while the main thread may
    // replace it; shared, so a display that goes meanwhile stays until the call returns.
    std::mutex preparerLock_;
    std::shared_ptr<CorePicturePreparer> preparer_;
    int state_ = 0;
    bool enableSubtitles_ = false;
    // Where the engine starts the movie, a share of its duration.
    int startPercent_ = 0;
    std::string mediaPath_;
    std::thread thread_;
    // doneMutex_ pairs threadDone_ with doneChanged_ for a wait that does not serve the main loop.
    std::mutex doneMutex_;
    std::condition_variable doneChanged_;
    std::atomic<bool> threadDone_ { true };
};

// Seconds since the last playMediaFrom, for the start-up figure in the log.
double seconds_since_play_request();

// The controller: set by its constructor, the target of every engine-to-main-thread call.
extern std::atomic<CoreController*> core_controller_instance;

// The format of the next announcement; written by the engine thread before it waits.
struct StartRenderFormat {
    int displayWidth = 0;
    int width = 0;
    int height = 0;
    int stride[3] = {};
    void* buffer = nullptr;
    int secondBuffer = 0;
    int rotation = 0;
};
extern StartRenderFormat start_render_format;
extern std::atomic<int> render_started;
extern std::atomic<int> render_picture_index;
