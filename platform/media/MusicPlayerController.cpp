/*
 * Plays the items of a queue one after another, each through a playbin of its own that is built
 * when the item starts and destroyed when it is replaced or stopped. The public methods drive the
 * pipeline and record the state they asked for. The end of an item or an error arrives on a
 * GStreamer thread, is handed to the main run loop, and there leads to the next item or to a stop.
 * A generation number ties such a message to the pipeline it came from. Notifications go out only
 * between the begin and end calls for them.
 */
#include "platform/media/MusicPlayerController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"

#include <gst/gst.h>

#include <algorithm>
#include <mutex>

namespace media {

namespace {

std::mutex sinkMutex; // guards sinkDescription
std::string sinkDescription;

// Returns a copy, so the lock is not held while GStreamer parses the description.
std::string currentSinkDescription()
{
    std::lock_guard lock(sinkMutex);
    return sinkDescription;
}

// How long a seek in a stopped player may wait for the file to open.
constexpr GstClockTime kPrerollTimeout = 2 * GST_SECOND;

} // namespace

// Held by a shared_ptr so that bus callbacks can keep a weak reference and find out on the main
// thread whether the player still exists.
struct MusicPlayerController::Impl : std::enable_shared_from_this<Impl> {
    MusicPlayerController* owner = nullptr;
    // Null when there is no pipeline. Otherwise this holds a reference of its own, given back in
    // destroyPipeline().
    GstElement* playbin = nullptr;
    MediaItemCollection queue;
    MediaItemPtr nowPlaying;
    // Equal to the queue's size when the current item is not in the queue.
    size_t position = 0; // of nowPlaying in the queue, when it is there
    MusicPlaybackState state = MusicPlaybackState::stopped;
    int shuffle = MusicShuffleModeDefault;
    int repeat = MusicRepeatModeDefault;
    float volume = 1.0f;
    bool generating = false;
    // Bus messages of an item that was replaced carry an older number and are dropped.
    unsigned generation = 0;

    ~Impl() { destroyPipeline(); }

    void post(const char* name)
    {
        if (generating)
            foundation::NotificationCenter::defaultCenter().postNotification(name, owner);
    }

    // Posts only on a real change, so moving from one playing item to the next sends no state
    // notification. The field is set before posting, so an observer that asks for the state gets
    // the new one.
    void setState(MusicPlaybackState s)
    {
        if (state == s)
            return;
        state = s;
        post(MusicPlayerControllerPlaybackStateDidChangeNotification);
    }

    // GStreamer requires an element to be in the NULL state before its last reference goes.
    // Replacing the sync handler with null also runs its destroy function, which frees the
    // BusContext. Does nothing without a pipeline, so callers need not check.
    void destroyPipeline()
    {
        if (!playbin)
            return;
        gst_element_set_state(playbin, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(playbin);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(playbin);
        playbin = nullptr;
    }

    // The reference is weak because Impl owns the playbin, which holds the bus and through it this
    // context; a strong one would be a cycle and keep the player alive.
    struct BusContext {
        std::weak_ptr<Impl> impl;
        unsigned generation;
    };

    // Runs on the thread that posted the message, often a streaming thread, so it touches no
    // player state and only posts work to the main loop. Returning GST_BUS_DROP keeps messages out
    // of the bus's queue.
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
    {
        auto* ctx = static_cast<BusContext*>(data);
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type != GST_MESSAGE_EOS && type != GST_MESSAGE_ERROR)
            return GST_BUS_DROP;
        std::string error;
        if (type == GST_MESSAGE_ERROR) {
            GError* err = nullptr;
            gst_message_parse_error(message, &err, nullptr);
            // An empty string stands for a normal end further down, so an error without details
            // still needs some text to be logged.
            error = err ? err->message : "unknown error";
            g_clear_error(&err);
        }
        // Copies the weak pointer and the number out of the context, since the context may be
        // freed along with its pipeline before the main loop gets to this.
        foundation::RunLoop::main().post([weak = ctx->impl, generation = ctx->generation, error] {
            auto impl = weak.lock();
            if (!impl || impl->generation != generation)
                return;
            if (!error.empty())
                foundation::NSLog("music player: %s", error.c_str());
            // An error is treated like an end, so an item that cannot be played does not hold up
            // the queue.
            impl->itemEnded();
        });
        return GST_BUS_DROP;
    }

    // Drops the old pipeline and takes a new generation number before anything can fail. On
    // success the new playbin has not been started: the caller chooses between PAUSED and PLAYING.
    bool buildPipeline()
    {
        destroyPipeline();
        ++generation;
        if (!nowPlaying)
            return false;
        playbin = gst_element_factory_make("playbin", nullptr);
        if (!playbin) {
            foundation::NSLog("music player: GStreamer's playbin is missing");
            return false;
        }
        // A new element comes with a floating reference; this turns it into an owned one, which
        // the unref in destroyPipeline() balances.
        gst_object_ref_sink(playbin);
        const std::string description = currentSinkDescription();
        GstElement* audioSink = nullptr;
        if (!description.empty()) {
            GError* err = nullptr;
            // TRUE gives the bin ghost pads for its unlinked pads, so that playbin can link to it
            // as a sink. If parsing fails, the error is logged and playbin falls back to its
            // default audio output.
            audioSink = gst_parse_bin_from_description(description.c_str(), TRUE, &err);
            if (!audioSink) {
                foundation::NSLog("music player: audio sink \"%s\": %s", description.c_str(), err ? err->message : "");
                g_clear_error(&err);
            }
        }
        // The library's video items play their sound only: the screen has no picture for them.
        GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
        gchar* uri = gst_filename_to_uri(nowPlaying->path.c_str(), nullptr);
        // The volume is set on each build because a new playbin knows nothing of the value used
        // for the item before.
        g_object_set(playbin, "uri", uri, "volume", static_cast<double>(volume), nullptr);
        g_free(uri);
        if (audioSink)
            g_object_set(playbin, "audio-sink", audioSink, nullptr);
        if (videoSink)
            g_object_set(playbin, "video-sink", videoSink, nullptr);
        GstBus* bus = gst_element_get_bus(playbin);
        // The function passed last deletes the context when the handler is replaced or the bus is
        // freed.
        gst_bus_set_sync_handler(bus, onBusMessage, new BusContext { weak_from_this(), generation },
            [](gpointer p) { delete static_cast<BusContext*>(p); });
        gst_object_unref(bus);
        return true;
    }

    // The end of an item, or an item that cannot play: the next of the queue, or stop.
    void itemEnded()
    {
        const auto& items = queue.items();
        // The queue may have been replaced since the item started, so the index counts only if the
        // same item is still there. With three items and position 1, the item at 2 starts next; at
        // position 2, 2 + 1 is not below 3 and playback stops.
        const bool inQueue = position < items.size() && items[position] == nowPlaying;
        if (repeat == MusicRepeatModeOne) {
            startItem(nowPlaying, position);
            return;
        }
        if (inQueue && position + 1 < items.size()) {
            startItem(items[position + 1], position + 1);
            return;
        }
        // The current item is kept, so a later play() starts it again from its beginning.
        destroyPipeline();
        setState(MusicPlaybackState::stopped);
    }

    // Records the item and its index before posting, and announces the item before the state.
    // Starting the same item again, as repeat-one does, sends no item notification.
    void startItem(MediaItemPtr item, size_t pos)
    {
        const bool changed = item != nowPlaying;
        nowPlaying = std::move(item);
        position = pos;
        if (changed)
            post(MusicPlayerControllerNowPlayingItemDidChangeNotification);
        // A change to PLAYING usually completes later and returns ASYNC, which counts as started
        // here. A failure after that arrives as an error on the bus.
        if (buildPipeline() && gst_element_set_state(playbin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
            setState(MusicPlaybackState::playing);
        else
            setState(MusicPlaybackState::stopped);
    }

    // Opens the current item paused so that it can be sought; false when it cannot.
    bool preroll()
    {
        if (!playbin && !buildPipeline())
            return false;
        if (gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            return false;
        // Waits at most 2 seconds. If the time runs out the result is ASYNC, not SUCCESS, and the
        // caller is told false.
        return gst_element_get_state(playbin, nullptr, nullptr, kPrerollTimeout) == GST_STATE_CHANGE_SUCCESS;
    }
};

MusicPlayerController& MusicPlayerController::iPodMusicPlayer()
{
    static MusicPlayerController* shared = new MusicPlayerController; // lives as long as the process
    return *shared;
}

MusicPlayerController::MusicPlayerController()
    : impl_(std::make_shared<Impl>())
{
    static std::once_flag once;
    // GStreamer is initialised once per process, by whichever controller is created first.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
    impl_->owner = this;
}

MusicPlayerController::~MusicPlayerController() = default;

// Read when a pipeline is built, so the current item keeps its sink and the next build picks up
// the change.
void MusicPlayerController::setAudioSinkDescription(const std::string& description)
{
    std::lock_guard lock(sinkMutex);
    sinkDescription = description;
}

MusicPlaybackState MusicPlayerController::playbackState() const
{
    return impl_->state;
}
int MusicPlayerController::shuffleMode() const
{
    return impl_->shuffle;
}
void MusicPlayerController::setShuffleMode(int mode)
{
    impl_->shuffle = mode;
}
int MusicPlayerController::repeatMode() const
{
    return impl_->repeat;
}
void MusicPlayerController::setRepeatMode(int mode)
{
    impl_->repeat = mode;
}
const MediaItemCollection& MusicPlayerController::queue() const
{
    return impl_->queue;
}
MediaItemPtr MusicPlayerController::nowPlayingItem() const
{
    return impl_->nowPlaying;
}

// Leaves the current item and its sound alone and only looks up its place again. If it is at index
// 2 of the new queue, index 3 follows it; if it is absent, the position becomes the queue's size
// and playback stops after it. For an item that occurs twice, the first place counts.
void MusicPlayerController::setQueueWithItemCollection(const MediaItemCollection& collection)
{
    impl_->queue = collection;
    const auto& items = impl_->queue.items();
    auto it = std::find(items.begin(), items.end(), impl_->nowPlaying);
    impl_->position = it == items.end() ? items.size() : static_cast<size_t>(it - items.begin());
}

// Setting the current item again does nothing, not even a restart. While playing, the new item
// starts at once; a paused player becomes stopped, because its pipeline belonged to the old item.
// Null while playing also ends in stopped, since buildPipeline() refuses to build without an item.
void MusicPlayerController::setNowPlayingItem(MediaItemPtr item)
{
    if (item == impl_->nowPlaying)
        return;
    const auto& items = impl_->queue.items();
    auto it = std::find(items.begin(), items.end(), item);
    const size_t pos = it == items.end() ? items.size() : static_cast<size_t>(it - items.begin());
    if (impl_->state == MusicPlaybackState::playing) {
        impl_->startItem(std::move(item), pos);
        return;
    }
    impl_->nowPlaying = std::move(item);
    impl_->position = pos;
    impl_->destroyPipeline();
    impl_->post(MusicPlayerControllerNowPlayingItemDidChangeNotification);
    if (impl_->state == MusicPlaybackState::paused)
        impl_->setState(MusicPlaybackState::stopped);
}

// With no current item, starts from the front of the queue, and does nothing if that is empty. A
// paused player still has its pipeline and continues where it was; after stop() a new one is built
// and starts at the beginning.
void MusicPlayerController::play()
{
    if (!impl_->nowPlaying) {
        if (impl_->queue.count() == 0)
            return;
        impl_->nowPlaying = impl_->queue.items().front();
        impl_->position = 0;
        impl_->post(MusicPlayerControllerNowPlayingItemDidChangeNotification);
    }
    if (impl_->state == MusicPlaybackState::playing)
        return;
    if (!impl_->playbin && !impl_->buildPipeline())
        return;
    if (gst_element_set_state(impl_->playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        foundation::NSLog("music player: cannot play %s", impl_->nowPlaying->path.c_str());
        impl_->destroyPipeline();
        impl_->setState(MusicPlaybackState::stopped);
        return;
    }
    impl_->setState(MusicPlaybackState::playing);
}

// Works only from playing, so a stopped player does not turn into a paused one.
void MusicPlayerController::pause()
{
    if (impl_->state != MusicPlaybackState::playing || !impl_->playbin)
        return;
    gst_element_set_state(impl_->playbin, GST_STATE_PAUSED);
    impl_->setState(MusicPlaybackState::paused);
}

// Keeps the queue and the current item; only the pipeline, and with it the position, is lost.
void MusicPlayerController::stop()
{
    impl_->destroyPipeline();
    impl_->setState(MusicPlaybackState::stopped);
}

// GStreamer counts in nanoseconds, so 1,500,000,000 gives 1.5. A query fails while the pipeline
// has no position yet, and the answer is then 0.
double MusicPlayerController::currentPlaybackTime() const
{
    gint64 position = 0;
    if (impl_->playbin && gst_element_query_position(impl_->playbin, GST_FORMAT_TIME, &position) && position > 0)
        return static_cast<double>(position) / GST_SECOND;
    return 0;
}

// Seeking in a stopped player opens the item and leaves it paused, so that the next play() reuses
// this pipeline and starts from the chosen time. Blocks the caller, with each wait limited to 2
// seconds.
void MusicPlayerController::setCurrentPlaybackTime(double seconds)
{
    if (!impl_->nowPlaying)
        return;
    if (!impl_->playbin || impl_->state == MusicPlaybackState::stopped) {
        if (!impl_->preroll())
            return;
        if (impl_->state == MusicPlaybackState::stopped)
            impl_->setState(MusicPlaybackState::paused);
    }
    // A seek before the file has opened is lost.
    gst_element_get_state(impl_->playbin, nullptr, nullptr, kPrerollTimeout);
    // Negative times become 0; there is no upper limit here.
    const double clamped = std::max(0.0, seconds);
    // FLUSH throws away data already queued so that the jump happens at once, and ACCURATE asks
    // for the exact time instead of a convenient point nearby. 2.5 seconds is passed as
    // 2,500,000,000.
    gst_element_seek_simple(impl_->playbin, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        static_cast<gint64>(clamped * GST_SECOND));
    // The position reads right only once the seek has settled.
    gst_element_get_state(impl_->playbin, nullptr, nullptr, kPrerollTimeout);
}

float MusicPlayerController::volume() const
{
    return impl_->volume;
}

void MusicPlayerController::setVolume(float v)
{
    // Clamped before the comparison, so asking for 1.7 when the volume is already 1.0 changes
    // nothing and posts nothing. Without a pipeline the value is kept for the next build.
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == impl_->volume)
        return;
    impl_->volume = v;
    if (impl_->playbin)
        g_object_set(impl_->playbin, "volume", static_cast<double>(v), nullptr);
    impl_->post(MusicPlayerControllerVolumeDidChangeNotification);
}

// A plain flag, not a count: one end call cancels any number of begin calls. Changes made while it
// is off are not announced later.
void MusicPlayerController::beginGeneratingPlaybackNotifications()
{
    impl_->generating = true;
}
void MusicPlayerController::endGeneratingPlaybackNotifications()
{
    impl_->generating = false;
}

} // namespace media
