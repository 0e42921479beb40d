/*
 * Runs the preference store against real files in temporary folders. Values set through one object
 * are read back through a second object on the same path, or straight from the property list on
 * disk, so a value that lived in memory alone would be noticed. Other cases fix how stored values
 * rank above registered ones, what absent keys and unusable files give, and that parallel writers
 * do not lose keys. The last case must set the container's home before it touches the process-wide
 * defaults.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using foundation::Dictionary;
using foundation::UserDefaults;
using foundation::Value;
using testsupport::TempDir;

namespace {

TEST(UserDefaults, ValuesPersistAcrossInstancesOnTheSameFile)
{
    TempDir dir;
    const std::string path = dir / "prefs.plist";
    {
        // The scope ends this object's life before `again` opens the path, so the values below
        // have to come from the file.
        UserDefaults defaults(path);
        defaults.setBool("SubtitlesEnabled", true);
        defaults.setInteger("count", -3);
        defaults.setDouble("volume", 42.5);
        defaults.setString("4Shared", "user@example.org");
        defaults.setObject("list", Value(foundation::Array { Value("a"), Value("b") }));
    }
    UserDefaults again(path);
    EXPECT_TRUE(again.boolForKey("SubtitlesEnabled"));
    EXPECT_EQ(again.integerForKey("count"), -3);
    EXPECT_DOUBLE_EQ(again.doubleForKey("volume"), 42.5);
    EXPECT_FLOAT_EQ(again.floatForKey("volume"), 42.5f);
    EXPECT_EQ(again.stringForKey("4Shared"), "user@example.org");
    EXPECT_EQ(again.objectForKey("list"), Value(foundation::Array { Value("a"), Value("b") }));

    // What is on disk is an XML plist holding the same dictionary.
    EXPECT_EQ(testsupport::readFile(path).rfind("<?xml", 0), 0u);
    auto onDisk = foundation::PropertyList::readFile(path);
    ASSERT_TRUE(onDisk);
    // Integers and reals of the same amount compare unequal, so this checks that the kind survived
    // the file as well as the number.
    EXPECT_EQ((*onDisk)["count"], Value(int64_t { -3 }));
}

TEST(UserDefaults, AbsentKeysReadAsZeroes)
{
    TempDir dir;
    UserDefaults defaults(dir / "prefs.plist");
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.integerForKey("missing"), 0);
    EXPECT_EQ(defaults.doubleForKey("missing"), 0.0);
    EXPECT_EQ(defaults.stringForKey("missing"), "");
    // Null tells an absent object from a stored one, which the zeroes and the empty string above
    // cannot do.
    EXPECT_TRUE(defaults.objectForKey("missing").isNull());
    EXPECT_FALSE(defaults.hasKey("missing"));
}

TEST(UserDefaults, StoredValuesConvertBetweenKinds)
{
    TempDir dir;
    UserDefaults defaults(dir / "prefs.plist");
    defaults.setString("yes", "YES");
    defaults.setString("number", "12");
    defaults.setInteger("int", 7);
    defaults.setObject("data", Value(foundation::Data { 1 }));
    EXPECT_TRUE(defaults.boolForKey("yes"));
    EXPECT_EQ(defaults.integerForKey("number"), 12);
    // Text holding a whole number other than zero reads as true, not just words such as YES.
    EXPECT_TRUE(defaults.boolForKey("number"));
    EXPECT_EQ(defaults.stringForKey("int"), "7");
    // Data has no text form, so a key that is present can still read as an empty string.
    EXPECT_EQ(defaults.stringForKey("data"), "");
}

TEST(UserDefaults, RegisteredDefaultsLieBelowStoredValuesAndAreNeverWritten)
{
    TempDir dir;
    const std::string path = dir / "prefs.plist";
    UserDefaults defaults(path);
    defaults.registerDefaults(
        Dictionary { { "volume", Value(50.0) }, { "ShowOSD", Value(true) }, { "OSDAutoHideTime", Value(5.0) } });
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("volume"), 50.0);
    EXPECT_TRUE(defaults.boolForKey("ShowOSD"));
    EXPECT_TRUE(defaults.hasKey("ShowOSD"));

    defaults.setDouble("volume", 20.0);
    defaults.setBool("ShowOSD", false);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("volume"), 20.0);
    EXPECT_FALSE(defaults.boolForKey("ShowOSD"));

    // Removing the stored value uncovers the registered one.
    defaults.removeObjectForKey("ShowOSD");
    EXPECT_TRUE(defaults.boolForKey("ShowOSD"));

    // Read while `defaults` is still alive, so the writes must reach the disk without waiting for
    // its destructor.
    auto onDisk = foundation::PropertyList::readFile(path);
    ASSERT_TRUE(onDisk && onDisk->dictionary());
    // The whole dictionary is compared: ShowOSD was removed and OSDAutoHideTime was merely
    // registered, so volume at 20.0 is all that may remain.
    EXPECT_EQ(*onDisk->dictionary(), (Dictionary { { "volume", Value(20.0) } }));
}

TEST(UserDefaults, UnreadableFileStartsEmptyAndFailedWritesAreReported)
{
    TempDir dir;
    testsupport::writeFile(dir / "garbage.plist", "not a plist");
    UserDefaults garbage(dir / "garbage.plist");
    EXPECT_FALSE(garbage.hasKey("anything"));

    UserDefaults nowhere(dir / "no/such/folder/prefs.plist");
    nowhere.setBool("kept", true); // kept in memory even though the file cannot be written
    EXPECT_TRUE(nowhere.boolForKey("kept"));
    EXPECT_FALSE(nowhere.synchronize());
    UserDefaults fine(dir / "ok.plist");
    EXPECT_TRUE(fine.synchronize());
}

TEST(UserDefaults, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    const std::string path = dir / "prefs.plist";
    constexpr int threads = 4;
    constexpr int keysPerThread = 25;
    {
        UserDefaults defaults(path);
        std::vector<std::thread> workers;
        // Each worker copies `t`, since the loop changes it while earlier workers run, and shares
        // `defaults` by reference.
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                for (int k = 0; k < keysPerThread; ++k) {
                    // The value names its writer and key: t = 2, k = 7 stores 2007 under k2_7, so
                    // a mixed-up write shows.
                    defaults.setInteger("k" + std::to_string(t) + "_" + std::to_string(k), t * 1000 + k);
                    (void)defaults.integerForKey("k0_0");
                }
            });
        // Joining comes before `defaults` goes out of scope, and destroying a thread that is still
        // joinable would end the process.
        for (auto& w : workers)
            w.join();
    }
    UserDefaults again(path);
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < keysPerThread; ++k)
            ASSERT_EQ(again.integerForKey("k" + std::to_string(t) + "_" + std::to_string(k)), t * 1000 + k);
}

TEST(UserDefaults, StandardDefaultsLiveInTheContainerPreferences)
{
    TempDir dir;
    // Has to come before the first use of the standard defaults below, whose file is expected
    // under this home.
    foundation::Container::initializeWithHome(dir.path());
    UserDefaults::standardUserDefaults().setString("DropBox", "someone");
    const std::string path = dir / "Library/Preferences/zvplayer.plist";
    auto onDisk = foundation::PropertyList::readFile(path);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["DropBox"], Value("someone"));
    EXPECT_EQ(UserDefaults(path).stringForKey("DropBox"), "someone");
}

} // namespace
