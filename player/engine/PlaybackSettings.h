#pragma once
// What a playback takes from the application as it starts: the user's settings, and the place
// where the application keeps the item being played. Declared for the engine and defined by
// the shell, which owns both, so the engine includes no header of the shell.

struct PlaybackSettings {
    // Subtitle files beside the media are read and shown.
    bool subtitlesEnabled = false;
    // Decoding may cut corners to keep up.
    bool speedPriority = false;
    // A movie starts at its beginning, never where it was left.
    bool playFromBeginning = false;
};

// The settings as they are now.
PlaybackSettings playback_settings();
// Hands `path` (a path or URL) to the application as the item being played; false when the
// application cannot keep it whole, and the playback must not start.
[[nodiscard]] bool publish_playback_path(const char* path);
