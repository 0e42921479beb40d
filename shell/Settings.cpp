/*
 * Each getter here asks the standard user defaults afresh and keeps no copy, so a value stored by
 * a setter is what the next getter call returns. The lock setter also announces the change from
 * off to on.
 */
#include "shell/Settings.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

bool storedBool(const char* key)
{
    return foundation::UserDefaults::standardUserDefaults().boolForKey(key);
}

} // namespace

bool is_tv_out_enabled()
{
    return storedBool(kTVOutEnabled);
}

// The key is stored inverted, so a fresh install (no key) shows subtitles.
bool is_subtitles_enabled()
{
    return !storedBool(kSubtitlesEnabled);
}

bool is_play_mp4_enabled()
{
    return storedBool(kPlayMp4Enabled);
}

bool is_play_from_beginning_enabled()
{
    return storedBool(kPlayFromBeginningEnabled);
}

bool is_speed_priority()
{
    return storedBool(kSpeedPriority);
}

bool is_private_folder_locked()
{
    return storedBool(kPGEnbled);
}

// Registering supplies a fallback and stores nothing, so a choice already saved wins over "auto".
// The string is returned unchecked, so callers must cope with an unknown name.
std::string video_renderer_setting()
{
    foundation::Dictionary defaults;
    defaults[kVideoRenderer] = foundation::Value(std::string(kVideoRendererAuto));
    foundation::UserDefaults::standardUserDefaults().registerDefaults(defaults);
    return foundation::UserDefaults::standardUserDefaults().stringForKey(kVideoRenderer);
}

void set_private_folder_locked(bool locked)
{
    // Read before the write: locking an already locked folder must not post again.
    bool was = is_private_folder_locked();
    foundation::UserDefaults::standardUserDefaults().setBool(kPGEnbled, locked);
    if (locked && !was)
        foundation::NotificationCenter::defaultCenter().postNotification(kPrivateFolderLockedNotification);
}

void set_subtitles_enabled(bool shown)
{
    foundation::UserDefaults::standardUserDefaults().setBool(kSubtitlesEnabled, !shown);
}
