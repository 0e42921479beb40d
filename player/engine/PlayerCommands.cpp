/*
 * Gives each screen command a function of its own that forwards a PLAYER_CMD_ number to
 * player_command and returns its result unchanged; only seek and volume pass on a percentage,
 * unclamped here, the others send 0.
 */
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"

int cmd_stop()
{
    return player_command(PLAYER_CMD_STOP, 0);
}
int cmd_toggle_pause()
{
    return player_command(PLAYER_CMD_TOGGLE_PAUSE, 0);
}
int cmd_seek_percent(int percent)
{
    return player_command(PLAYER_CMD_SEEK_PERCENT, percent);
}
int cmd_media_info()
{
    return player_command(PLAYER_CMD_MEDIA_INFO, 0);
}
int cmd_position()
{
    return player_command(PLAYER_CMD_POSITION, 0);
}
int cmd_duration()
{
    return player_command(PLAYER_CMD_DURATION, 0);
}
int cmd_toggle_mute()
{
    return player_command(PLAYER_CMD_TOGGLE_MUTE, 0);
}
int cmd_set_volume(int percent)
{
    return player_command(PLAYER_CMD_SET_VOLUME, percent);
}
