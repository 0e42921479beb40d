#pragma once
// The screens' commands to the running playback; each returns player_command's result.

#include "shell/LifecycleHooks.h" // cmd_stop

int cmd_toggle_pause();
int cmd_seek_percent(int percent);
int cmd_media_info();
int cmd_position();
int cmd_duration();
int cmd_toggle_mute();
int cmd_set_volume(int percent);

// Ends the running playback even while its input is still opening.
void player_request_quit();
