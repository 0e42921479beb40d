/*
 * Plays a movie through GStreamer's playbin and shows its pictures in an image view. play() builds
 * the pipeline and opens it paused; when it is ready, prerolled() seeks to the start time and sets
 * it playing. Bus messages arise on GStreamer's threads and are posted to the main run loop, where
 * handle() turns them into states and notifications. Pictures pass through a single slot, latest,
 * which the sink's thread fills and a main-thread timer empties. finish() reports the end once,
 * after which play() does nothing. Thumbnails use a separate pipeline.
 */
#include "platform/media/MoviePlayerController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Timer.h"
#include "platform/media/MoviePlayerControls.h"
#include "platform/ui/ImageView.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace media {

namespace {

// Must agree with the pixel format that imageFromSample() hands to the image.
constexpr const char* kPictureCaps = "video/x-raw,format=BGRA";
// playbin's flags: video, audio, and the conversions it inserts in front of our sinks.
constexpr unsigned kPlayFlagVideo = 1 << 0;
constexpr unsigned kPlayFlagAudio = 1 << 1;
constexpr unsigned kPlayFlagSoftVolume = 1 << 4;
// How long a thumbnail may take to open the movie and to seek.
constexpr GstClockTime kThumbnailTimeout = 5 * GST_SECOND;
// A time at or past the last picture has no frame: the picture just before it stands in.
constexpr double kThumbnailBackoffSeconds = 0.5;
// How often the main thread looks for a new picture. A timer rather than a queued task per
// picture: the main loop serves window events only when its queue is empty, and pictures that
// arrive faster than a slow machine shows them would keep it full.
constexpr double kFramePollInterval = 1.0 / 60;
// Resume times are whole seconds: one this close to the end is the end.
constexpr double kLastSecond = 1;

// Shared by all players; while it is empty, build() uses autoaudiosink.
std::string& audioSinkDescription()
{
    static std::string description;
    return description;
}

// GStreamer must be initialized before its other calls. Several threads may arrive here; call_once
// runs gst_init a single time and makes the others wait for it.
void ensureInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

double seconds(gint64 ns)
{
    return static_cast<double>(ns) / GST_SECOND;
}

// Rounds, because a product that falls just short of a whole nanosecond would otherwise be cut to
// the one below.
gint64 nanoseconds(double s)
{
    return static_cast<gint64>(std::llround(s * GST_SECOND));
}

// Codec descriptions as the demuxers tag them, to the short names the records use.
struct CodecLabel {
    // Looked for anywhere in the description, with case respected.
    const char* fragment;
    const char* label;
};
// The first match wins, so order matters: "E-AC-3" contains "AC-3" and has to come before it.
// "MPEG-4 AAC" passes both MPEG-4 entries, which ask for the word video too, and ends at AAC.
constexpr CodecLabel kCodecLabels[] = {
    { "H.264", "H.264" },
    { "H.265", "HEVC" },
    { "HEVC", "HEVC" },
    { "MPEG-4 Video", "MPEG-4" },
    { "MPEG-4 video", "MPEG-4" },
    { "VP8", "VP8" },
    { "VP9", "VP9" },
    { "AV1", "AV1" },
    { "JPEG", "MJPEG" },
    { "AAC", "AAC" },
    { "Layer 3", "MP3" },
    { "MP3", "MP3" },
    { "E-AC-3", "EAC3" },
    { "AC-3", "AC3" },
    { "Opus", "Opus" },
    { "Vorbis", "Vorbis" },
    { "FLAC", "FLAC" },
    { "ALAC", "ALAC" },
    { "PCM", "PCM" },
};

// "H.265 (Main Profile)" gives "HEVC"; a description that matches no entry comes back whole.
std::string codecLabel(const std::string& description)
{
    for (const CodecLabel& c : kCodecLabels)
        if (description.find(c.fragment) != std::string::npos)
            return c.label;
    return description;
}

// An opaque BGRA sample as an image; null when the sample holds no picture.
std::shared_ptr<gfx::Image> imageFromSample(GstSample* sample)
{
    GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    GstCaps* caps = sample ? gst_sample_get_caps(sample) : nullptr;
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps))
        return nullptr;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return nullptr;
    int width = GST_VIDEO_INFO_WIDTH(&info);
    int height = GST_VIDEO_INFO_HEIGHT(&info);
    int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    std::shared_ptr<gfx::Image> image;
    // All rows must be present: 640 x 480 with a stride of 2560 needs 1228800 bytes. A shorter
    // buffer gives null instead of a read past its end.
    if (map.size >= static_cast<gsize>(stride) * height)
        image = gfx::Image::fromPixels(map.data, width, height, stride, gfx::PixelFormat::BGRA8Premultiplied);
    // map.data is invalid from here on, so the image must no longer depend on it.
    gst_buffer_unmap(buffer, &map);
    return image;
}

// Widens the stored width by the pixel aspect ratio and keeps the height: 720 x 576 with 16:15
// pixels gives 768 x 576. Callers take a width of 0 or less as not known yet.
ui::Size naturalSizeOf(GstCaps* caps)
{
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps))
        return {};
    double width = GST_VIDEO_INFO_WIDTH(&info);
    if (GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0)
        width = width * GST_VIDEO_INFO_PAR_N(&info) / GST_VIDEO_INFO_PAR_D(&info);
    return { static_cast<float>(width), static_cast<float>(GST_VIDEO_INFO_HEIGHT(&info)) };
}

// Turns pictures upright as the container's orientation tag says (a phone's upright recording),
// in front of a picture sink; null when the element is missing, and pictures then stay as stored.
GstElement* uprightFilter()
{
    GstElement* flip = gst_element_factory_make("videoflip", nullptr);
    if (flip)
        gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
    else
        foundation::NSLog("movie player: GStreamer's videoflip is missing; turned recordings show as stored");
    return flip;
}

// With sync the pictures come at the pace of the pipeline's clock, as playback needs; without it
// they come as soon as they are decoded, which suits thumbnails.
GstElement* pictureSink(bool sync)
{
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink)
        return nullptr;
    GstCaps* caps = gst_caps_from_string(kPictureCaps);
    // With drop set, a full queue of two loses its oldest picture, so a slow reader does not hold
    // up the stream.
    g_object_set(sink, "caps", caps, "sync", sync, "max-buffers", 2u, "drop", TRUE, "wait-on-eos", FALSE, nullptr);
    gst_caps_unref(caps);
    return sink;
}

} // namespace

// The state of one player, held by shared_ptr so that callbacks can keep weak references and
// notice when it is gone. GStreamer's threads touch just latest, under frameMutex, and
// showsPrerolls; the other fields have no lock and belong to the main thread.
struct MoviePlayerController::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(MoviePlayerController* owner, std::string url)
        : owner(owner)
        , url(std::move(url))
    {
        ensureInitialized();
    }
    ~Impl() { teardown(); }

    bool build();
    void teardown();
    void handle(GstMessage* message);
    void prerolled();
    void startOpenTimer();
    void stopOpenTimer();
    void showLatestFrame();
    void setState(MoviePlaybackState s);
    void finish(MovieFinishReason reason, const std::string& error = {});
    void userExited();
    double position();
    std::string codecName(const char* signal) const;

    // Not owned; it is the sender named in the notifications.
    MoviePlayerController* owner;
    std::string url;
    MovieSourceType sourceType = MovieSourceType::unknown;
    bool allowsAirPlay = false;
    double initialPlaybackTime = 0;
    MovieControlStyle controlStyle = MovieControlStyle::embedded;

    GstElement* playbin = nullptr;
    // Set by the first ASYNC_DONE and cleared by stop(). Position, duration and codec queries
    // reach the pipeline only while it is set.
    bool isPrerolled = false;
    // What the caller last asked for; prerolled() acts on it once the movie is open.
    bool wantPlaying = false;
    // Set by finish() and never cleared.
    bool finished = false;
    MoviePlaybackState state = MoviePlaybackState::stopped;
    // In seconds: the answer position() gives when the pipeline cannot supply one.
    double lastPosition = 0;
    double knownDuration = 0;
    // The stream said its duration changed: asked again, the old value stands until then.
    bool durationStale = false;
    ui::Size size;
    // Counts converted pictures, even when no view was there to show them.
    int frames = 0;

    std::shared_ptr<ui::View> view;
    std::shared_ptr<ui::ImageView> picture;
    // Over the view: made with it, gone before it.
    std::unique_ptr<MoviePlayerControls> controls;

    std::shared_ptr<foundation::Timer> frameTimer;
    std::shared_ptr<foundation::Timer> openTimer;
    // Filled by the video sink's streaming thread, taken on the main thread.
    std::mutex frameMutex; // guards latest
    // An owned reference or null; whoever replaces or takes the sample must release it.
    GstSample* latest = nullptr;
    // Set once the start time is sought: from then on a paused movie shows where it settles.
    std::atomic<bool> showsPrerolls = false;
};

namespace {

// Runs on whichever thread posted the message, so it leaves the work to handle() on the main
// thread. data points to a weak_ptr on the heap; the task carries a copy, and a message that comes
// up after the player is gone is ignored.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    std::weak_ptr<MoviePlayerController::Impl> weak = *static_cast<std::weak_ptr<MoviePlayerController::Impl>*>(data);
    gst_message_ref(message);
    foundation::RunLoop::main().post([weak, message] {
        if (auto self = weak.lock())
            self->handle(message);
        gst_message_unref(message);
    });
    return GST_BUS_DROP;
}

// Hands the newest picture to the main thread.
GstFlowReturn keepLatest(GstAppSink* sink, gpointer data, bool preroll)
{
    std::weak_ptr<MoviePlayerController::Impl> weak = *static_cast<std::weak_ptr<MoviePlayerController::Impl>*>(data);
    auto self = weak.lock();
    // Pulled before the tests below, so that an unwanted picture leaves the sink too.
    GstSample* sample = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    // A paused movie's picture (after a seek) shows too, but not the first one before the
    // seek to the start time.
    if (!self || !sample || (preroll && !self->showsPrerolls)) {
        if (sample)
            gst_sample_unref(sample);
        // A dropped picture is no failure; an error value here would stop the stream.
        return GST_FLOW_OK;
    }
    // Only the newest picture waits for the main thread.
    std::lock_guard lock(self->frameMutex);
    if (self->latest)
        gst_sample_unref(self->latest);
    self->latest = sample;
    return GST_FLOW_OK;
}

GstFlowReturn onNewSample(GstAppSink* sink, gpointer data)
{
    return keepLatest(sink, data, false);
}

// Called for the picture the sink holds while paused. The same picture comes again as an ordinary
// sample when playing starts.
GstFlowReturn onNewPreroll(GstAppSink* sink, gpointer data)
{
    return keepLatest(sink, data, true);
}

// GStreamer calls this when it lets go of the sink callbacks or the bus handler; each was given a
// weak_ptr of its own.
void deleteWeak(gpointer data)
{
    delete static_cast<std::weak_ptr<MoviePlayerController::Impl>*>(data);
}

} // namespace

// Connects playbin, the two sinks and the frame timer but does not start the pipeline; play() does
// that. On false, playbin is null again and nothing is left behind.
bool MoviePlayerController::Impl::build()
{
    playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* videoSink = pictureSink(true);
    std::string description = audioSinkDescription().empty() ? "autoaudiosink" : audioSinkDescription();
    GError* error = nullptr;
    // The description may name a chain of elements; TRUE gives the bin outer pads, so that playbin
    // can use it as a single sink.
    GstElement* audioSink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    // The error is just logged: the null test below decides whether build() fails.
    if (error) {
        foundation::NSLog("movie player: audio sink \"%s\": %s", description.c_str(), error->message);
        g_error_free(error);
    }
    if (!playbin || !videoSink || !audioSink) {
        foundation::NSLog("movie player: GStreamer's playbin or appsink is missing");
        // playbin has not taken over the sinks yet, so they are released one by one.
        for (GstElement* e : { playbin, videoSink, audioSink })
            if (e)
                gst_object_unref(e);
        playbin = nullptr;
        return false;
    }
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = onNewSample;
    callbacks.new_preroll = onNewPreroll;
    // These callbacks run on a streaming thread. The struct is copied, so a local one is enough.
    gst_app_sink_set_callbacks(
        GST_APP_SINK(videoSink), &callbacks, new std::weak_ptr<Impl>(weak_from_this()), deleteWeak);
    // playbin takes over the new sinks here, which is why they are not released afterwards.
    g_object_set(playbin, "uri", url.c_str(), "video-sink", videoSink, "audio-sink", audioSink, "flags",
        kPlayFlagVideo | kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
    if (GstElement* upright = uprightFilter())
        g_object_set(playbin, "video-filter", upright, nullptr);
    GstBus* bus = gst_element_get_bus(playbin);
    gst_bus_set_sync_handler(bus, onBusMessage, new std::weak_ptr<Impl>(weak_from_this()), deleteWeak);
    gst_object_unref(bus);
    // A strong reference in the repeating timer would keep Impl alive, and its destructor would
    // never stop the timer.
    std::weak_ptr<Impl> weak = weak_from_this();
    frameTimer = foundation::Timer::scheduledTimer(kFramePollInterval, true, [weak](foundation::Timer& timer) {
        if (auto self = weak.lock())
            self->showLatestFrame();
        else
            timer.invalidate();
    });
    return true;
}

// Both the owner's destructor and ~Impl come here. The timers, playbin and latest are cleared, so
// the second call finds none of them left to release.
void MoviePlayerController::Impl::teardown()
{
    if (controls)
        controls->stop();
    if (frameTimer) {
        frameTimer->invalidate();
        frameTimer.reset();
    }
    stopOpenTimer();
    if (playbin) {
        GstBus* bus = gst_element_get_bus(playbin);
        // Removed before the pipeline stops, so that stopping it posts no more tasks to the main
        // loop.
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        // Joins the streaming threads, so no callback runs after this.
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
        playbin = nullptr;
    }
    // Locked after the streaming threads have ended: holding the mutex while joining them would
    // deadlock with a callback waiting for it.
    std::lock_guard lock(frameMutex);
    if (latest)
        gst_sample_unref(latest);
    latest = nullptr;
}

// Runs on the main thread. Messages posted before a teardown or a finish can still come up
// afterwards, and the first test discards them.
void MoviePlayerController::Impl::handle(GstMessage* message)
{
    if (!playbin || finished)
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        // The message comes again after each flushing seek; the first one marks the opening.
        if (!isPrerolled)
            prerolled();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        durationStale = true;
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        // The elements inside playbin report their states too, and those are not the movie's.
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(playbin))
            break;
        GstState oldState, newState, pending;
        gst_message_parse_state_changed(message, &oldState, &newState, &pending);
        // Reaching PAUSED from below is part of opening and leaves the state alone; coming down
        // from PLAYING is a real pause.
        if (newState == GST_STATE_PLAYING)
            setState(MoviePlaybackState::playing);
        else if (newState == GST_STATE_PAUSED && oldState == GST_STATE_PLAYING)
            setState(MoviePlaybackState::paused);
        break;
    }
    case GST_MESSAGE_EOS: {
        double end = position();
        // The last position may fall a little short: 59.96 with a known duration of 60 is stored
        // as 60. knownDuration is 0 unless duration() has been asked.
        lastPosition = knownDuration > 0 ? std::max(end, knownDuration) : end;
        finish(MovieFinishReason::playbackEnded);
        break;
    }
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        std::string text = error ? error->message : "unknown error";
        foundation::NSLog("movie player: %s", text.c_str());
        if (error)
            g_error_free(error);
        g_free(debug);
        // Called for its effect on lastPosition, while the pipeline can still answer; once in NULL
        // it cannot.
        position();
        gst_element_set_state(playbin, GST_STATE_NULL);
        finish(MovieFinishReason::playbackError, text);
        break;
    }
    default:
        break;
    }
}

// Settles the size, then the start time, then whether to play. Seeking while still paused keeps
// the opening moments from being played before the start time.
void MoviePlayerController::Impl::prerolled()
{
    isPrerolled = true;
    stopOpenTimer();
    // The size is known from the first picture decoded, before any is shown.
    if (size.width <= 0) {
        GstElement* sink = nullptr;
        // The property getter adds a reference, which is released below.
        g_object_get(playbin, "video-sink", &sink, nullptr);
        if (GstPad* pad = sink ? gst_element_get_static_pad(sink, "sink") : nullptr) {
            if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
                size = naturalSizeOf(caps);
                gst_caps_unref(caps);
            }
            gst_object_unref(pad);
        }
        if (sink)
            gst_object_unref(sink);
    }
    // A movie watched to the end is asked for at its end: it starts again instead of ending at once.
    gint64 ns = 0;
    // In a movie of 100 s, a start at 99.5 becomes 0, while 99 is still sought. When the duration
    // is unknown the start time stands.
    if (initialPlaybackTime > 0 && gst_element_query_duration(playbin, GST_FORMAT_TIME, &ns) && ns > 0
        && initialPlaybackTime > seconds(ns) - kLastSecond)
        initialPlaybackTime = 0;
    // Set before the seek, so that keepLatest() lets the picture at the start time through.
    showsPrerolls = true;
    if (initialPlaybackTime > 0) {
        // FLUSH throws away what is queued and prerolls again; ACCURATE lands on the time itself
        // and not on a nearby key frame.
        gst_element_seek_simple(playbin, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), nanoseconds(initialPlaybackTime));
        lastPosition = initialPlaybackTime;
    }
    // After a pause() during the opening this is false, and the movie stays paused at its start.
    if (wantPlaying)
        gst_element_set_state(playbin, GST_STATE_PLAYING);
}

// Ends an opening that neither prerolls nor reports an error, such as a server that never answers.
// prerolled(), finish(), stop() and teardown() cancel it.
void MoviePlayerController::Impl::startOpenTimer()
{
    std::weak_ptr<Impl> weak = weak_from_this();
    openTimer = foundation::Timer::scheduledTimer(kOpenTimeLimit, false, [weak](foundation::Timer&) {
        auto self = weak.lock();
        if (!self || !self->playbin)
            return;
        self->openTimer.reset();
        foundation::NSLog("movie player: the movie did not open within %g s", kOpenTimeLimit);
        gst_element_set_state(self->playbin, GST_STATE_NULL);
        self->finish(MovieFinishReason::playbackError, "the movie did not open");
    });
}

void MoviePlayerController::Impl::stopOpenTimer()
{
    if (openTimer) {
        openTimer->invalidate();
        openTimer.reset();
    }
}

// Takes the sample out of the slot under the lock and converts it after unlocking, so the
// streaming thread does not wait for the conversion.
void MoviePlayerController::Impl::showLatestFrame()
{
    GstSample* sample;
    {
        std::lock_guard lock(frameMutex);
        sample = latest;
        latest = nullptr;
    }
    if (!sample)
        return;
    if (auto image = imageFromSample(sample)) {
        // Covers the case where prerolled() found no caps on the sink.
        if (size.width <= 0)
            size = naturalSizeOf(gst_sample_get_caps(sample));
        if (picture)
            picture->setImage(std::move(image));
        ++frames;
    }
    gst_sample_unref(sample);
}

// Stores the state before posting, so an observer that asks for it reads the new one. Setting the
// same state again posts nothing.
void MoviePlayerController::Impl::setState(MoviePlaybackState s)
{
    if (state == s)
        return;
    state = s;
    foundation::NotificationCenter::defaultCenter().postNotification(
        MoviePlayerPlaybackStateDidChangeNotification, owner);
}

// The first reason wins; later calls do nothing. finished is set before the notifications go out,
// so an observer that calls play() from one of them changes nothing.
void MoviePlayerController::Impl::finish(MovieFinishReason reason, const std::string& error)
{
    if (finished)
        return;
    finished = true;
    wantPlaying = false;
    stopOpenTimer();
    // On an exit the paused state that userExited() has just set remains.
    if (reason != MovieFinishReason::userExited)
        setState(MoviePlaybackState::stopped);
    foundation::Dictionary info { { MoviePlayerPlaybackDidFinishReasonUserInfoKey, static_cast<int>(reason) } };
    if (!error.empty())
        info[MoviePlayerPlaybackErrorUserInfoKey] = error;
    // The observer may free the player: keep this alive until the post returns.
    auto keep = shared_from_this();
    foundation::NotificationCenter::defaultCenter().postNotification(
        MoviePlayerPlaybackDidFinishNotification, owner, std::move(info));
}

// Run by the controls' callback. The pipeline is paused and not closed, so the position can still
// be asked for when the finish notification arrives.
void MoviePlayerController::Impl::userExited()
{
    if (finished)
        return;
    position();
    if (playbin && isPrerolled)
        gst_element_set_state(playbin, GST_STATE_PAUSED);
    setState(MoviePlaybackState::paused);
    finish(MovieFinishReason::userExited);
}

// Refreshes lastPosition when the pipeline answers. Before the opening, after stop() or after an
// error, the last known value is returned.
double MoviePlayerController::Impl::position()
{
    gint64 ns = 0;
    if (playbin && isPrerolled && gst_element_query_position(playbin, GST_FORMAT_TIME, &ns) && ns >= 0)
        lastPosition = seconds(ns);
    return lastPosition;
}

std::string MoviePlayerController::Impl::codecName(const char* signal) const
{
    if (!playbin || !isPrerolled)
        return {};
    GstTagList* tags = nullptr;
    // Asks playbin for the tags of stream 0; the list that comes back belongs to the caller.
    g_signal_emit_by_name(playbin, signal, 0, &tags);
    if (!tags)
        return {};
    gchar* description = nullptr;
    std::string name;
    // The signal's name also picks the tag to read, with the general codec tag as the second
    // choice.
    bool isVideo = std::strstr(signal, "video") != nullptr;
    if (gst_tag_list_get_string(tags, isVideo ? GST_TAG_VIDEO_CODEC : GST_TAG_AUDIO_CODEC, &description)
        || gst_tag_list_get_string(tags, GST_TAG_CODEC, &description))
        name = codecLabel(description);
    g_free(description);
    gst_tag_list_unref(tags);
    return name;
}

// Opens nothing yet: the first play() builds the pipeline, so the start time and style can be set
// before it.
MoviePlayerController::MoviePlayerController(std::string contentURL)
    : impl_(std::make_shared<Impl>(this, std::move(contentURL)))
{
}

MoviePlayerController::~MoviePlayerController()
{
    // A streaming callback may briefly hold a shared reference. Tearing down while impl_ still
    // holds one stops the pipeline here, and not from ~Impl on the very thread it has to join.
    impl_->teardown();
}

std::string MoviePlayerController::fileURLWithPath(const std::string& path)
{
    ensureInitialized();
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (error)
        g_error_free(error);
    std::string result = uri ? uri : "";
    g_free(uri);
    return result;
}

void MoviePlayerController::setAudioSinkDescription(std::string description)
{
    // Read in build(), so a player that already has its pipeline keeps its sink.
    audioSinkDescription() = std::move(description);
}

const std::string& MoviePlayerController::contentURL() const
{
    return impl_->url;
}
MovieSourceType MoviePlayerController::movieSourceType() const
{
    return impl_->sourceType;
}
void MoviePlayerController::setMovieSourceType(MovieSourceType type)
{
    impl_->sourceType = type;
}
bool MoviePlayerController::allowsAirPlay() const
{
    return impl_->allowsAirPlay;
}
void MoviePlayerController::setAllowsAirPlay(bool allows)
{
    impl_->allowsAirPlay = allows;
}
double MoviePlayerController::initialPlaybackTime() const
{
    return impl_->initialPlaybackTime;
}
void MoviePlayerController::setInitialPlaybackTime(double s)
{
    // Negative values, and NaN too, become 0. The time is used at preroll, so a later change does
    // not move an open movie.
    impl_->initialPlaybackTime = s > 0 ? s : 0;
}
MovieControlStyle MoviePlayerController::controlStyle() const
{
    return impl_->controlStyle;
}

void MoviePlayerController::setControlStyle(MovieControlStyle style)
{
    impl_->controlStyle = style;
    // Before view() has made the controls the style is just stored, and view() applies it.
    if (impl_->controls)
        impl_->controls->setEnabled(style == MovieControlStyle::fullscreen);
}

// Builds the view on the first call and returns the same one from then on. It starts at the size
// of the screen and follows its parent by autoresizing.
std::shared_ptr<ui::View> MoviePlayerController::view()
{
    Impl& d = *impl_;
    if (d.view)
        return d.view;
    ui::Rect frame { {}, ui::Screen::mainScreen().bounds().size };
    d.view = std::make_shared<ui::View>(frame);
    d.view->setBackgroundColor(ui::Color::black());
    d.view->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    d.picture = std::make_shared<ui::ImageView>(ui::Rect { {}, frame.size });
    // The picture keeps its proportions, and the black view behind it fills the rest.
    d.picture->setContentMode(ui::ContentMode::scaleAspectFit);
    d.picture->setAutoresizingMask(ui::ViewAutoresizingFlexibleWidth | ui::ViewAutoresizingFlexibleHeight);
    d.view->addSubview(d.picture);
    // Impl owns the controls, so a strong reference in their callback would form a cycle and
    // neither would be freed.
    std::weak_ptr<Impl> weak = impl_;
    d.controls = std::make_unique<MoviePlayerControls>(*this, *d.view, [weak] {
        if (auto self = weak.lock())
            self->userExited();
    });
    d.controls->setEnabled(d.controlStyle == MovieControlStyle::fullscreen);
    return d.view;
}

// Null until view() has made the controls.
ui::Button* MoviePlayerController::doneButton() const
{
    return impl_->controls ? impl_->controls->doneButton() : nullptr;
}

MoviePlayerControls* MoviePlayerController::controls() const
{
    return impl_->controls.get();
}

// The first call builds and opens the movie, and prerolled() starts it. A call during the opening
// just records the wish.
void MoviePlayerController::play()
{
    Impl& d = *impl_;
    if (d.finished)
        return;
    d.wantPlaying = true;
    if (!d.playbin) {
        if (!d.build()) {
            d.finish(MovieFinishReason::playbackError, "no movie player");
            return;
        }
        // Plays once prerolled, after the seek to the initial time.
        if (gst_element_set_state(d.playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
            foundation::NSLog("movie player: cannot open the movie");
        // Started even when the state change failed: an error message on the bus or this timer
        // then leads to finish().
        d.startOpenTimer();
        return;
    }
    if (d.isPrerolled)
        gst_element_set_state(d.playbin, GST_STATE_PLAYING);
}

// During the opening the pipeline is paused already, and clearing wantPlaying is what keeps
// prerolled() from starting it.
void MoviePlayerController::pause()
{
    Impl& d = *impl_;
    d.wantPlaying = false;
    if (d.playbin && !d.finished)
        gst_element_set_state(d.playbin, GST_STATE_PAUSED);
}

// Reads the position first, because closing the pipeline and clearing isPrerolled both end the
// queries. Unlike finish(), it posts no finish notification.
void MoviePlayerController::stop()
{
    Impl& d = *impl_;
    d.wantPlaying = false;
    d.stopOpenTimer();
    d.position();
    if (d.playbin)
        gst_element_set_state(d.playbin, GST_STATE_NULL);
    d.isPrerolled = false;
    d.setState(MoviePlaybackState::stopped);
}

MoviePlaybackState MoviePlayerController::playbackState() const
{
    return impl_->state;
}

double MoviePlayerController::currentPlaybackTime() const
{
    return impl_->position();
}

// Ignored until the movie is open; the initial time serves before that. Negative times become 0.
void MoviePlayerController::setCurrentPlaybackTime(double s)
{
    Impl& d = *impl_;
    if (!d.playbin || !d.isPrerolled)
        return;
    gst_element_seek_simple(d.playbin, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), nanoseconds(std::max(0.0, s)));
    // Stored at once, so that a query failing during the seek does not return the old position.
    d.lastPosition = std::max(0.0, s);
}

// Asks the pipeline while the value is unknown or marked stale, and keeps the old one when the
// query fails. 0 means not known.
double MoviePlayerController::duration() const
{
    Impl& d = *impl_;
    gint64 ns = 0;
    if ((d.knownDuration <= 0 || d.durationStale) && d.playbin && d.isPrerolled
        && gst_element_query_duration(d.playbin, GST_FORMAT_TIME, &ns) && ns > 0) {
        d.knownDuration = seconds(ns);
        d.durationStale = false;
    }
    return d.knownDuration;
}

ui::Size MoviePlayerController::naturalSize() const
{
    return impl_->size;
}

std::string MoviePlayerController::videoCodecName() const
{
    return impl_->codecName("get-video-tags");
}

std::string MoviePlayerController::audioCodecName() const
{
    return impl_->codecName("get-audio-tags");
}

int MoviePlayerController::displayedFrameCount() const
{
    return impl_->frames;
}

// Blocks the caller while a second pipeline, with video alone, opens the movie and seeks. The
// waits for the opening, the seek and one retry are 5 s each, 15 s at worst. The player's own
// playback is not touched.
std::shared_ptr<gfx::Image> MoviePlayerController::thumbnailImageAtTime(double at, MovieTimeOption option)
{
    ensureInitialized();
    GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = pictureSink(false);
    if (!pipeline || !sink) {
        if (pipeline)
            gst_object_unref(pipeline);
        if (sink)
            gst_object_unref(sink);
        return nullptr;
    }
    // playbin owns the sink from here on; the plain pointer is good for as long as the pipeline.
    g_object_set(pipeline, "uri", impl_->url.c_str(), "video-sink", sink, "flags", kPlayFlagVideo, nullptr);
    if (GstElement* upright = uprightFilter())
        g_object_set(pipeline, "video-filter", upright, nullptr);
    // An exact request decodes up to the time asked for; otherwise the key frame before it will
    // do, which is quicker.
    GstSeekFlags flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH
        | (option == MovieTimeOption::exact ? GST_SEEK_FLAG_ACCURATE
                                            : GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE));
    auto pictureAt = [&](double s) -> std::shared_ptr<gfx::Image> {
        if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, flags, nanoseconds(std::max(0.0, s))))
            return nullptr;
        // A wait that runs out is not a failure value and passes; the pull below, which does not
        // wait, then finds no picture.
        if (gst_element_get_state(pipeline, nullptr, nullptr, kThumbnailTimeout) == GST_STATE_CHANGE_FAILURE)
            return nullptr;
        GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 0);
        auto image = imageFromSample(sample);
        if (sample)
            gst_sample_unref(sample);
        return image;
    };
    std::shared_ptr<gfx::Image> image;
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE
        && gst_element_get_state(pipeline, nullptr, nullptr, kThumbnailTimeout) == GST_STATE_CHANGE_SUCCESS) {
        image = pictureAt(at);
        // Asked for 60 s of a 60 s movie, it tries again at 59.5. Times up to 0.5 get no second
        // try.
        if (!image && at > kThumbnailBackoffSeconds)
            image = pictureAt(at - kThumbnailBackoffSeconds);
    }
    // An element has to be in the NULL state before its last reference goes. The sink is freed
    // with the pipeline.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return image;
}

MoviePlayerViewController::MoviePlayerViewController(std::string contentURL)
    : player_(std::move(contentURL))
{
}

void MoviePlayerViewController::loadView()
{
    // The player's view becomes the screen's own, bringing the picture and the controls with it.
    setView(player_.view());
}

} // namespace media
