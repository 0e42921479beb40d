#pragma once
// Globals that the application delegate publishes for every subsystem.

#include <atomic>
#include <cstddef>

class app;

constexpr size_t CURRENT_MEDIA_PATH_SIZE = 1024;

extern app* app_delegate;
extern int screen_width;
extern int screen_height;
extern int initial_split_position;
// Read by the renderer on the engine's threads.
extern std::atomic<int> app_in_background;
// Path or URL of the item last started; written on the main thread, copied by the playback
// controller before the engine reads it.
extern char current_media_path[CURRENT_MEDIA_PATH_SIZE];

// Copies `path` into current_media_path; refuses (false) a path that does not fit.
[[nodiscard]] bool set_current_media_path(const char* path);
