#pragma once
// What a playback leaves when it ends: how long its media is, where it stood and what its
// streams are, for the record the screens keep of it. The engine takes it just before it tears
// the playback down, so every way out of a playback leaves one: a stop, the end of the media,
// a failing input, the application quitting.

#include <optional>
#include <string>

struct EndedPlayback {
    int duration = 0; // whole seconds, as PLAYER_CMD_DURATION answers
    int position = 0; // whole seconds, as PLAYER_CMD_POSITION answers
    std::string audio; // the stream descriptions of PLAYER_CMD_MEDIA_INFO
    std::string video;
};

// Main thread, once the playback's Stopped has come: what it left, handed out once. Nothing when
// it never showed where it stood: its input did not open, or it ended while the first picture,
// or the picture of a seek (a resume among them), was still awaited, so its position would be
// the start and not the place it was going to.
std::optional<EndedPlayback> take_ended_playback();
