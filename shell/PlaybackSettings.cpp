/*
 * Connects the player engine's interface to the shell: settings are queried on each call, and the
 * path setter's result is passed back.
 */
#include "player/engine/PlaybackSettings.h"

#include "shell/AppGlobals.h"
#include "shell/Settings.h"

PlaybackSettings playback_settings()
{
    return { is_subtitles_enabled(), is_speed_priority(), is_play_from_beginning_enabled() };
}

bool publish_playback_path(const char* path)
{
    return set_current_media_path(path);
}
