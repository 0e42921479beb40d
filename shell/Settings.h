#pragma once
// The settings store: user defaults and one accessor per key, read at call time.

#include <string>

inline constexpr const char* kTVOutEnabled = "TVOutEnabled";
inline constexpr const char* kPlayFromBeginningEnabled = "PlayFromBeginningEnabled";
inline constexpr const char* kPlayMp4Enabled = "PlayMp4Enabled";
inline constexpr const char* kSubtitlesEnabled = "SubtitlesEnabled"; // stored inverted: YES hides them
inline constexpr const char* kSpeedPriority = "speedPriority";
inline constexpr const char* kPGEnbled = "PGEnbled";
// Which renderer draws the movie picture: "auto" (by the GL), "cpu" or "shader".
inline constexpr const char* kVideoRenderer = "VideoRenderer";
inline constexpr const char* kVideoRendererAuto = "auto";
inline constexpr const char* kVideoRendererCPU = "cpu";
inline constexpr const char* kVideoRendererShader = "shader";

bool is_tv_out_enabled();
bool is_subtitles_enabled();
bool is_play_mp4_enabled();
bool is_play_from_beginning_enabled();
bool is_speed_priority();
bool is_private_folder_locked();
// The stored renderer choice; "auto" when none is stored.
std::string video_renderer_setting();

// Posted when the private folder's lock turns on: every screen that shows the folder's
// contents closes them.
inline constexpr const char* kPrivateFolderLockedNotification = "PrivateFolderLockedNotification";
// Stores the lock; turning it on posts kPrivateFolderLockedNotification.
void set_private_folder_locked(bool locked);

// Stores the subtitles switch: the key holds the negation of `shown`.
void set_subtitles_enabled(bool shown);
