#pragma once
// What the screens use of the media engine: the numeric commands, the track functions and
// the globals that describe the running playback.

#include <atomic>
#include <cstddef>

enum PlayerCommand {
    PLAYER_CMD_STOP = 0,
    PLAYER_CMD_POSITION = 1,
    PLAYER_CMD_DURATION = 2,
    PLAYER_CMD_SEEK_PERCENT = 3,
    PLAYER_CMD_FORWARD_10 = 4,
    PLAYER_CMD_BACK_10 = 5,
    PLAYER_CMD_MEDIA_INFO = 6,
    PLAYER_CMD_TOGGLE_PAUSE = 7,
    PLAYER_CMD_VIDEO_WIDTH = 8,
    PLAYER_CMD_VIDEO_HEIGHT = 9,
    PLAYER_CMD_TOGGLE_MUTE = 10,
    PLAYER_CMD_SET_VOLUME = 11,
    PLAYER_CMD_SEEK_BY = 30,
    PLAYER_CMD_FORWARD_60 = 40,
    PLAYER_CMD_BACK_60 = 50,
};

// Track kinds of player_list_tracks / player_select_track.
constexpr int PLAYER_TRACK_SUBTITLE = 0;
constexpr int PLAYER_TRACK_AUDIO = 1;
// The callers' arrays: this many tracks, each name this many bytes with its NUL.
constexpr int PLAYER_MAX_TRACKS = 8;
constexpr size_t PLAYER_TRACK_NAME_SIZE = 128;
constexpr size_t MEDIA_INFO_SIZE = 512;

// Runs one command on the running playback (main thread); see PlayerCommand.
int player_command(int command, int argument);
// Lists the audio (kind 1) or subtitle (kind 0) streams: at most PLAYER_MAX_TRACKS entries.
// An entry's name is left as the caller put it when the stream has no usable metadata.
int player_list_tracks(int kind, int ids[], char names[][PLAYER_TRACK_NAME_SIZE]);
// Switches the audio or subtitle stream to the stream `index`.
void player_select_track(int kind, int index);

// The body of the engine thread: arguments {"", path or URL}. A movie starts at start_percent of
// its duration (1 to 99; else from its beginning). Returns when the playback ended.
int player_main(int count, char** arguments, int start_percent = 0);

// Read by the screens at any time; written by the engine.
extern std::atomic<int> player_audio_only;
extern std::atomic<int> player_video_width;
extern std::atomic<int> player_video_height;
extern std::atomic<int> player_muted;
// Output gain 0.0 to 1.0; kept across playbacks.
extern std::atomic<float> player_volume;
// Written by PLAYER_CMD_MEDIA_INFO on the main thread.
extern char media_info_audio[MEDIA_INFO_SIZE];
extern char media_info_video[MEDIA_INFO_SIZE];
// Copy of the speed-priority setting, taken by the controller at each playback start.
extern std::atomic<int> player_speed_priority;
