/*
 * Runs one playback at a time on an engine thread and links that thread to the main thread, where
 * screens, subtitles and notifications live. playMediaFrom ends the former playback, stores the
 * new path and starts the thread; the engine then calls the free functions at the end, which post
 * tasks that look up the current controller and call it. Started and Stopped are posted without
 * waiting, while render requests block the engine until the main thread has handled them. That
 * wait lets the two sides share the render globals, and it is why a stop must keep running main
 * loop tasks until the engine has returned.
 */
#include "player/engine/CoreController.h"
#include "player/engine/EngineBridge.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "shell/AppGlobals.h"
#include "shell/Settings.h"

#include <chrono>
#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
}

const char* const ZvPlayOpenedNotification = "ZvPlayOpenedNotification";
const char* const ZvPlaylayStartedNotification = "ZvPlaylayStartedNotification";
const char* const ZvPlaylayStoppedNotification = "ZvPlaylayStoppedNotification";
const char* const ZvPlayFinalizedNotification = "ZvPlayFinalizedNotification";
const char* const ZvPlayOpenedURLKey = "ZvPlayOpenedURLKey";
const char* const ZvPlaylayStartedAudioOnlyKey = "ZvPlaylayStartedAudioOnlyKey";
// Set only when playback failed, holding the PlaybackFailure as an integer; playback_failure reads
// it back.
const char* const ZvPlayStoppedFailureKey = "ZvPlayStoppedFailureKey";

// The reverse of what playbackStopped writes: a missing entry means a normal end, and an entry
// that is not an integer is treated the same way.
PlaybackFailure playback_failure(const foundation::Notification& stopped)
{
    auto entry = stopped.userInfo.find(ZvPlayStoppedFailureKey);
    if (entry == stopped.userInfo.end() || !entry->second.isInteger())
        return PlaybackFailure::none;
    return static_cast<PlaybackFailure>(entry->second.integerValue());
}

// Atomic because engine threads read it in request_render and playback_subtitle_timing while the
// main thread may set or clear it.
std::atomic<CoreController*> core_controller_instance { nullptr };
StartRenderFormat start_render_format;
// Goes to 1 when the engine asks for rendering to start and back to 0 at each new play request;
// while it is 0, render draws nothing and request_render prepares nothing.
std::atomic<int> render_started { 0 };
std::atomic<int> render_picture_index { 0 };

namespace {

// Whether the picture of the last draw request reaches the screen later, and how many pictures
// have been seen there.
std::atomic<bool> render_shows_later { false };
// Runs on across playbacks without being reset, so only the difference between two readings tells
// how many pictures appeared in between.
std::atomic<unsigned> pictures_seen { 0 };
// The picture of the draw request when it comes as the decoder made it.
std::atomic<const AVFrame*> render_frame { nullptr };
// The picture subtitle of the draw request; written by the engine thread before it waits.
std::shared_ptr<const CoreSubtitleImage> render_subtitle;

} // namespace

namespace {

// How long a stop waits for the engine between stop requests.
constexpr std::chrono::duration<double> STOP_POLL = std::chrono::milliseconds(50);

std::chrono::steady_clock::time_point play_requested_at;

} // namespace

// Includes the time spent stopping the former playback, since the start point is taken before that
// stop. Until the first play request the start point is the clock's epoch, so the result has no
// meaning yet.
double seconds_since_play_request()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - play_requested_at).count();
}

// Makes itself its own delegate, so unless another is set, playbackOpened below posts the Opened
// notification. The controller created last is the one the bridge reaches.
CoreController::CoreController(CoreSubtitleTiming& subtitles)
    : subtitles_(subtitles)
    , delegate_(this)
{
    core_controller_instance = this;
}

CoreController::~CoreController()
{
    // From here on the engine's bridge reaches no controller, so a late Stopped goes nowhere.
    CoreController* self = this;
    // Clears the pointer only if it still names this controller, so destroying an old one does not
    // unregister a newer one.
    core_controller_instance.compare_exchange_strong(self, nullptr);
    if (!thread_.joinable())
        return;
    // The owner ends its playback while its screens live (stop_playback_and_wait). One still
    // running here ends without the main loop: only the tasks already posted run, so the
    // engine's waiting requests return (they find no controller) and no window event, timer
    // or notification reaches a screen that is being destroyed.
    while (!threadDone_) {
        player_request_quit();
        // The engine may be blocked in postSync and unable to see the quit request until its task
        // has run, so waiting without this call could last forever.
        foundation::RunLoop::main().runPostedTasks();
        std::unique_lock lock(doneMutex_);
        doneChanged_.wait_for(lock, STOP_POLL, [this] { return threadDone_.load(); });
    }
    thread_.join();
}

// Must finish stopping the old thread before starting another, because assigning to a std::thread
// that is still joinable terminates the program. That holds even for a playback that ended by
// itself, whose thread still has to be joined.
void CoreController::playMediaFrom(const std::string& path, int percent)
{
    enableSubtitles_ = is_subtitles_enabled();
    player_speed_priority = is_speed_priority() ? 1 : 0;
    startPercent_ = is_play_from_beginning_enabled() ? 0 : percent;
    render_started = 0;
    play_requested_at = std::chrono::steady_clock::now();
    if (state_ != 0)
        performStop();
    // Changed only after performStop has joined the former engine thread, as is the render format
    // below.
    bool fits = set_current_media_path(path.c_str());
    start_render_format.width = 0;
    start_render_format.height = 0;
    state_ = 1;
    mediaPath_ = path;
    if (fits) {
        startEngineThread();
    } else {
        // A path cut to fit would name something else: this playback ends at once.
        fprintf(stderr, "path too long to play (%zu bytes)\n", path.size());
        // Posted rather than called, so that Stopped comes after the playbackOpened call below, in
        // the same order as for a playback that did start.
        foundation::RunLoop::main().post([] {
            if (CoreController* controller = core_controller_instance)
                controller->playbackStopped(PlaybackFailure::unreadable);
        });
    }
    if (CoreControllerDelegate* d = delegate())
        d->playbackOpened(this);
}

void CoreController::startEngineThread()
{
    // Cleared before the thread exists; clearing it afterwards could overwrite the true set by an
    // engine that returned at once, and a stop would then wait forever.
    threadDone_ = false;
    // The path and percent are captured by value, so the engine does not read members that the
    // main thread may change. The arguments have the shape of a main function's: an empty program
    // name, the path, and a closing null.
    thread_ = std::thread([this, path = mediaPath_, percent = startPercent_] {
        char empty[] = "";
        std::string copy = path;
        char* arguments[] = { empty, copy.data(), nullptr };
        player_main(2, arguments, percent);
        {
            // Setting the flag under the mutex keeps the destructor from missing the notification
            // between testing the flag and going to sleep.
            std::lock_guard lock(doneMutex_);
            threadDone_ = true;
        }
        // Two wake-ups for two kinds of waiter: the condition variable for the destructor, the run
        // loop for performStop.
        doneChanged_.notify_all();
        foundation::RunLoop::main().wake();
    });
}

bool CoreController::isPlaying() const
{
    return !threadDone_;
}

// Returns at once when there is no thread to join, so it may be called again after a stop.
void CoreController::performStop()
{
    if (!thread_.joinable())
        return;
    while (!threadDone_) {
        player_request_quit();
        // Keeps the main loop working so that the engine's blocking requests can complete. The
        // limit is in seconds, 0.05 here, after which the quit request is repeated.
        foundation::RunLoop::main().runUntil([this] { return threadDone_.load(); }, STOP_POLL.count());
    }
    thread_.join();
    // Deliver what the ended playback posted (its Stopped) before anything of the next one.
    foundation::RunLoop::main().runOnce(0);
}

void stop_playback_and_wait()
{
    if (CoreController* controller = core_controller_instance)
        controller->performStop();
}

void CoreController::playbackStarted()
{
    // Opened before the notification goes out, so observers of Started find the subtitles already
    // requested.
    if (enableSubtitles_ && !mediaPath_.empty())
        subtitles_.subtitlesOpen(mediaPath_);
    foundation::Dictionary info;
    info[ZvPlaylayStartedAudioOnlyKey] = foundation::Value(true);
    foundation::NotificationCenter::defaultCenter().postNotification(ZvPlaylayStartedNotification, this, info);
}

void CoreController::playbackStopped(PlaybackFailure failure)
{
    if (enableSubtitles_)
        subtitles_.subtitlesClose();
    foundation::Dictionary info;
    if (failure != PlaybackFailure::none)
        info[ZvPlayStoppedFailureKey] = foundation::Value(static_cast<int>(failure));
    foundation::NotificationCenter::defaultCenter().postNotification(ZvPlaylayStoppedNotification, this, info);
}

// A return before the draw leaves render_shows_later at the false that request_render has set.
void CoreController::render(int)
{
    if (render_started != 1)
        return;
    if (CoreDisplayDelegate* d = dispDelegate()) {
        d->coreControllerDraw(this, unsigned(render_picture_index.load()));
        render_shows_later = d->coreControllerShowsLater(this);
    }
}

namespace {

// Copies pointers and strides, not pixels, so the planes are usable only as long as the frame is.
void planes_of(const AVFrame* frame, CorePicturePlanes* planes)
{
    for (int i = 0; i < 3; i++) {
        planes->data[i] = frame->data[i];
        planes->stride[i] = frame->linesize[i];
    }
    planes->colorSpace = frame->colorspace;
    planes->colorRange = frame->color_range;
}

} // namespace

void CoreController::setDispDelegate(CoreDisplayDelegate* delegate)
{
    dispDelegate_ = delegate;
    std::lock_guard lock(preparerLock_);
    // The preparer came from the former delegate. A new one is fetched at the next start of
    // rendering, and until then preparePicture does nothing.
    preparer_.reset();
}

void CoreController::preparePicture(unsigned index, const AVFrame* frame)
{
    std::shared_ptr<CorePicturePreparer> preparer;
    {
        // Only the copy is made under the lock. The preparer then works without blocking
        // setDispDelegate, and the copy keeps it alive if it is replaced meanwhile.
        std::lock_guard lock(preparerLock_);
        preparer = preparer_;
    }
    if (!preparer)
        return;
    CorePicturePlanes planes;
    if (frame)
        planes_of(frame, &planes);
    preparer->preparePicture(index, frame ? &planes : nullptr);
}

// Gives a picture only while request_render is waiting and was passed a frame; otherwise it
// returns false and leaves the planes untouched.
bool CoreController::drawnPicture(CorePicturePlanes* planes) const
{
    const AVFrame* frame = render_frame.load();
    if (!frame)
        return false;
    planes_of(frame, planes);
    return true;
}

// Reads the shared pointer without a lock, so call it on the main thread during a draw, while the
// engine waits. The returned copy keeps the image alive afterwards.
std::shared_ptr<const CoreSubtitleImage> CoreController::drawnSubtitle() const
{
    return render_subtitle;
}

void CoreController::pictureOnScreen()
{
    pictures_seen += 1;
}

void CoreController::startrender()
{
    unsigned w = unsigned(start_render_format.width);
    unsigned h = unsigned(start_render_format.height);
    // A 1920 by 1080 picture gives an aspect of about 1.78; a height of zero gives 0 instead of a
    // division by zero.
    startWithWidthWithHeightWithPixelFormatWithAspect(w, h, 0, h ? float(w) / float(h) : 0.0f);
}

int CoreController::startWithWidthWithHeightWithPixelFormatWithAspect(
    unsigned width, unsigned height, unsigned, float aspect)
{
    // Set even when there is no display delegate, so one attached later gets the next pictures
    // without a new start.
    render_started = 1;
    CoreDisplayDelegate* d = dispDelegate();
    if (!d)
        return 1;
    CoreDisplayFormat format;
    format.width2 = uint32_t(start_render_format.displayWidth);
    format.width = width;
    format.height = height;
    for (int i = 0; i < 3; i++)
        format.stride[i] = uint32_t(start_render_format.stride[i]);
    format.bytes = 0;
    format.pixelFormat = 0;
    format.aspect = aspect;
    format.rotation = start_render_format.rotation;
    void* buffers[2] = { start_render_format.buffer, nullptr };
    {
        std::lock_guard lock(preparerLock_);
        preparer_ = d->coreControllerPreparer(this);
    }
    return d->coreControllerStartWithFormatBufferTotal(this, format, buffers, 2);
}

void CoreController::playbackOpened(CoreController*)
{
    foundation::NotificationCenter::defaultCenter().postNotification(ZvPlayOpenedNotification, this);
}

// The bridge: the engine's threads reach the controller only on the main thread.

void notify_playback_started()
{
    // The controller is looked up when the task runs, not when it is posted, since it may be
    // destroyed in between.
    foundation::RunLoop::main().post([] {
        if (CoreController* controller = core_controller_instance)
            controller->playbackStarted();
    });
}

void notify_playback_stopped(PlaybackFailure failure)
{
    foundation::RunLoop::main().post([failure] {
        if (CoreController* controller = core_controller_instance)
            controller->playbackStopped(failure);
    });
}

bool request_render(int index, const AVFrame* frame, std::shared_ptr<const CoreSubtitleImage> subtitle)
{
    // Readied here so the main thread only shows it.
    if (CoreController* controller = core_controller_instance; controller && render_started == 1)
        controller->preparePicture(unsigned(index), frame);
    // These globals are filled before postSync and cleared after it, so the main thread sees one
    // consistent request. Resetting render_shows_later makes the answer false when no controller
    // draws.
    render_picture_index = index;
    render_shows_later = false;
    render_frame = frame;
    render_subtitle = std::move(subtitle);
    foundation::RunLoop::main().postSync([] {
        if (CoreController* controller = core_controller_instance)
            controller->render(0);
    });
    // The frame belongs to the caller, which may reuse it after this returns, so no pointer to it
    // is left behind.
    render_frame = nullptr;
    render_subtitle.reset();
    return render_shows_later;
}

CoreSubtitleTiming& playback_subtitle_timing()
{
    CoreController* controller = core_controller_instance;
    // With no controller, timing comes from the subtitle file functions, so the engine gets a
    // usable object either way.
    return controller ? controller->subtitleTiming() : subtitle_file_timing();
}

unsigned pictures_on_screen()
{
    return pictures_seen;
}

void request_start_render(
    int display_width, int width, int height, const int strides[3], void* buffer, int second_buffer, int rotation)
{
    start_render_format.displayWidth = display_width;
    start_render_format.width = width;
    start_render_format.height = height;
    for (int i = 0; i < 3; i++)
        start_render_format.stride[i] = strides[i];
    start_render_format.buffer = buffer;
    start_render_format.secondBuffer = second_buffer;
    start_render_format.rotation = rotation;
    // Blocks until startrender has run, so the format is not rewritten by this thread while the
    // main thread reads it.
    foundation::RunLoop::main().postSync([] {
        if (CoreController* controller = core_controller_instance)
            controller->startrender();
    });
}
