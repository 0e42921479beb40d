#pragma once
// The settings store: boolean user defaults and one accessor per key, read at call time.

inline constexpr const char* kTVOutEnabled = "TVOutEnabled";
inline constexpr const char* kPlayFromBeginningEnabled = "PlayFromBeginningEnabled";
inline constexpr const char* kPlayMp4Enabled = "PlayMp4Enabled";
inline constexpr const char* kSubtitlesEnabled = "SubtitlesEnabled"; // stored inverted: YES hides them
inline constexpr const char* kSpeedPriority = "speedPriority";
inline constexpr const char* kPGEnbled = "PGEnbled";

bool is_tv_out_enabled();
bool is_subtitles_enabled();
bool is_play_mp4_enabled();
bool is_play_from_beginning_enabled();
bool is_speed_priority();
bool is_private_folder_locked();

// Posted when the private folder's lock turns on: every screen that shows the folder's
// contents closes them.
inline constexpr const char* kPrivateFolderLockedNotification = "PrivateFolderLockedNotification";
// Stores the lock; turning it on posts kPrivateFolderLockedNotification.
void set_private_folder_locked(bool locked);

// Stores the subtitles switch: the key holds the negation of `shown`.
void set_subtitles_enabled(bool shown);
