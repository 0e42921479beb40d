#include "shell/AppGlobals.h"

#include <cstring>

app* app_delegate = nullptr;
int screen_width = 0;
int screen_height = 0;
int initial_split_position = 0;
std::atomic<int> app_in_background { 0 };
char current_media_path[CURRENT_MEDIA_PATH_SIZE];

bool set_current_media_path(const char* path)
{
    if (!path)
        return false;
    // A cut path or URL would name something else: keep the old value instead.
    const size_t length = strnlen(path, CURRENT_MEDIA_PATH_SIZE);
    if (length >= CURRENT_MEDIA_PATH_SIZE)
        return false;
    memcpy(current_media_path, path, length + 1);
    return true;
}
