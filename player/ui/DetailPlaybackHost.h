#pragma once
// What the movie screen's control bar asks of the detail screen, which started the playback:
// store the record of a stop, step to the next or previous item, and hear that a playback
// started or ended. The detail screen implements it and publishes itself in
// detail_playback_host; the player never includes a header of the library.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace gfx {
class Image;
}

class DetailPlaybackHost {
public:
    virtual ~DetailPlaybackHost() = default;
    // Stores `record` ("acodec", "vcodec", "dur", "pos") and the thumbnail `img` (may be null)
    // for the item last started.
    virtual void writeSnapshotToFileImg(foundation::Dictionary record, const gfx::Image* img) = 0;
    // A playback started that was not a next or previous step.
    virtual void playStarted() = 0;
    // A playback ended for good (the movie screen closes).
    virtual void playStopped() = 0;
    // Starts the next (previous) item in the screen already showing: the path or URL now
    // playing, or nullopt when there is none and the screen is to close.
    virtual std::optional<std::string> nextEP() = 0;
    virtual std::optional<std::string> prevEP() = 0;
};

// The detail screen, or null before its view has loaded (main thread only).
extern DetailPlaybackHost* detail_playback_host;
