/*
 * Runs one playback from start to end on the calling thread. player_main() prepares the settings
 * and libraries, publishes a new VideoState in current_video_state, starts the demux thread on it
 * and then serves the playback's events itself until a quit event arrives. The record's last data
 * is kept before teardown() joins the threads and frees it, and the stop is announced after that.
 * The shared pointer is set and cleared under player_lock(), so code holding the lock can use the
 * record without it being freed meanwhile.
 */
#include "player/engine/EngineBridge.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/EngineLog.h"
#include "player/engine/PlayerEngine.h"
#include "player/engine/StreamText.h"
#include "player/engine/UrlRedaction.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Decoder skip values with speed priority: non-reference frames, and the loop filter everywhere.
constexpr int SPEED_SKIP_FRAME = AVDISCARD_NONREF;
constexpr int SPEED_SKIP_LOOP = AVDISCARD_ALL;

// Read once per playback, before the demux thread starts. With the setting off every value is 0,
// which is the library's AVDISCARD_DEFAULT.
void apply_speed_priority()
{
    bool speed = player_speed_priority != 0;
    engine_settings.skip_frame = speed ? SPEED_SKIP_FRAME : 0;
    engine_settings.skip_idct = 0;
    engine_settings.skip_loop = speed ? SPEED_SKIP_LOOP : 0;
}

void start_libraries()
{
    engine_log_install();
    av_log_set_level(AV_LOG_INFO);
    avformat_network_init();
    // The application handles its own signals; the audio device is all the engine needs.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A failed audio start is only logged; the playback still goes on.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
        fprintf(stderr, "Could not initialize SDL - %s\n", SDL_GetError());
}

void stop_libraries()
{
    avformat_network_deinit();
    fputc('\n', stdout);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Stays quiet between playbacks; the next start_libraries() puts the level back to info.
    av_log_set_level(AV_LOG_QUIET);
    // SDL keeps per-thread state for threads it did not create; this one ends now.
    SDL_TLSCleanup();
}

// Ends the playback's threads and frees its record; why it ended early.
PlaybackFailure teardown(VideoState* is)
{
    // The flag goes up before the wake, so that a demux thread that wakes finds it set. A thread
    // that never started is not joinable and is passed over.
    is->abort_request = 1;
    wake_demux(is);
    if (is->read_tid.joinable())
        is->read_tid.join();
    if (is->refresh_tid.joinable())
        is->refresh_tid.join();
    {
        // A command that holds this lock finishes with the record first; later ones find null, so
        // the delete below cannot take it from under them.
        std::lock_guard lock(player_lock());
        current_video_state = nullptr;
        player_video_width = 0;
        player_video_height = 0;
    }
    // The only pictures left out are those the decoder drops as already late against the sound.
    if (is->frame_drops_early > 0)
        fprintf(stderr, "video: %d late pictures dropped by the decoder\n", is->frame_drops_early.load());
    for (VideoPicture& vp : is->pictq) {
        // Both calls accept null, so picture slots that were never filled need no test.
        av_freep(&vp.buffer);
        av_frame_free(&vp.frame);
    }
    // Copied out now because the record is gone after the delete.
    PlaybackFailure failure = is->failure;
    delete is;
    return failure;
}

void event_loop(VideoState* is)
{
    for (;;) {
        EngineEvent event = is->events.wait();
        switch (event.type) {
        case EV_ALLOC_PICTURE:
            alloc_picture(is);
            break;
        case EV_REFRESH:
            // The end of the media is looked for only when video_refresh() returns false. The
            // refresh flag drops after this work, not when the event is taken.
            if (!video_refresh(is))
                end_of_media_check(is);
            is->refresh = 0;
            break;
        case EV_SEEK_PERCENT:
        case EV_SEEK_BACK_10:
        case EV_SEEK_FWD_10:
        case EV_SEEK_BACK_60:
        case EV_SEEK_FWD_60:
        case EV_SEEK_BY:
        case EV_SEEK_TO:
            handle_seek_event(is, event);
            break;
        // Events still queued behind a quit are not served.
        case EV_QUIT:
        case EV_QUIT_LIBRARY:
            return;
        default:
            break;
        }
    }
}

} // namespace

int player_main(int count, char** arguments, int start_percent)
{
    player_audio_only = 0;
    apply_speed_priority();
    start_libraries();
    // A missing path becomes an empty string, so that strlen() and redact_url() get no null. Only
    // the printed text is redacted; the record takes the input as given.
    const char* input = count >= 2 && arguments[1] ? arguments[1] : "";
    printf("\nStart Playing %s\n", redact_url(input).c_str());

    {
        std::lock_guard lock(player_lock());
        current_video_state = nullptr;
    }
    player_video_height = 0;
    player_video_width = 0;
    player_muted = 0;
    reset_embedded_subtitles();
    forget_ended_playback();

    auto* is = new (std::nothrow) VideoState();
    // Both returns of this function go through notify_playback_stopped(), so a failed start is
    // reported like any other end.
    if (!is) {
        fprintf(stderr, "Failed to initialize VideoState!\n");
        stop_libraries();
        notify_playback_stopped(PlaybackFailure::unreadable);
        return 0;
    }
    copy_bounded(is->filename, sizeof is->filename, input, strlen(input));
    is->start_percent = start_percent;
    is->av_sync_type = 0;
    {
        std::lock_guard lock(player_lock());
        current_video_state = is;
    }
    try {
        // The fields above are set before the thread exists, so it sees them without a lock.
        is->read_tid = std::thread(demux_thread, is);
    } catch (const std::system_error&) {
        fprintf(stderr, "Failed to initialize VideoState!\n");
        is->failure = PlaybackFailure::unreadable;
        // There is no demux thread to report anything, so the quit is queued here; event_loop()
        // returns on reaching it and the normal teardown follows.
        push_event(is, EV_QUIT);
    }
    event_loop(is);
    // Needs the live record, so it comes before teardown(), after which the pointer must not be
    // used.
    keep_ended_playback(is);
    PlaybackFailure failure = teardown(is);
    stop_libraries();
    notify_playback_stopped(failure);
    return 0;
}
