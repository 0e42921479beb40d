/*
 * Checks that the settings accessors and the subtitles switch agree with the values kept in the
 * user defaults. A table pairs each accessor with its key and polarity, and the first two tests
 * walk it. The last test reads the defaults file through a separate object to see what was really
 * stored.
 */
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/Settings.h"
#include "tests/shell/ShellTestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shelltest::ShellTestHome;

struct Accessor {
    const char* key;
    bool (*read)();
    bool inverted; // the key holds the negation of what the accessor answers
};

const std::vector<Accessor> kAccessors = {
    { "TVOutEnabled", is_tv_out_enabled, false },
    { "SubtitlesEnabled", is_subtitles_enabled, true },
    { "PlayMp4Enabled", is_play_mp4_enabled, false },
    { "PlayFromBeginningEnabled", is_play_from_beginning_enabled, false },
    { "speedPriority", is_speed_priority, false },
    { "PGEnbled", is_private_folder_locked, false },
};

// What another process (the next launch) reads from the defaults file.
foundation::UserDefaults storedDefaults()
{
    return foundation::UserDefaults(foundation::Container::preferencesDirectory() + "/zvplayer.plist");
}

TEST(Settings, FreshInstallShowsSubtitlesAndLeavesEverythingElseOff)
{
    ShellTestHome home;
    for (const Accessor& accessor : kAccessors)
        EXPECT_EQ(accessor.read(), accessor.inverted) << accessor.key;
}

TEST(Settings, AccessorsReadTheirKeyAtEachCall)
{
    ShellTestHome home;
    auto& defaults = foundation::UserDefaults::standardUserDefaults();
    for (const Accessor& accessor : kAccessors) {
        SCOPED_TRACE(accessor.key);
        // Going true, false, true changes the value in both directions, so an accessor that
        // remembered its first answer would fail.
        for (bool stored : { true, false, true }) {
            defaults.setBool(accessor.key, stored);
            EXPECT_EQ(accessor.read(), stored != accessor.inverted);
        }
        // Only its own key moves an accessor.
        for (const Accessor& other : kAccessors) {
            if (other.key != accessor.key) {
                EXPECT_EQ(other.read(), other.inverted) << "moved by " << accessor.key;
            }
        }
        // Without this the key would still be set when the next accessor's turn expects all the
        // others at their defaults.
        defaults.removeObjectForKey(accessor.key);
    }
}

TEST(Settings, SwitchingSubtitlesStoresTheInvertedKey)
{
    ShellTestHome home;
    for (bool shown : { false, true, false }) {
        set_subtitles_enabled(shown);
        EXPECT_EQ(is_subtitles_enabled(), shown);
        // A missing key also reads as false, so the value alone would not prove that showing
        // subtitles stored anything.
        EXPECT_TRUE(storedDefaults().hasKey("SubtitlesEnabled"));
        EXPECT_EQ(storedDefaults().boolForKey("SubtitlesEnabled"), !shown);
    }
}

} // namespace
