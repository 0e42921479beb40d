// The visualiser's configuration file.

#include "player/music/VisualizerConfig.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Rows below fill this struct by position, and the six numbers in a row are all int, so swapping
// two of them still compiles. Keep the member order and the rows in step when a setting is added.
struct ConfigCase {
    const char* name;
    const char* text;
    int meshX, meshY, textureSize, fps, smoothPresetDuration, presetDuration;
    bool shuffle;
    float easterEgg, beatSensitivity;
    bool aspectCorrection;
};

// The values from the empty row, such as 32, 24, 512 and 35, come back in later rows wherever a
// key is absent, so each of those rows also checks that its keys leave the other settings alone.
// In the row with odd lines, "FPS=20   # trailing" gives 20, while "Mesh X =" has no value and
// leaves 32.
const ConfigCase kCases[] = {
    { "empty file: every default", "", 32, 24, 512, 35, 10, 15, true, 0.0f, 10.0f, true },
    { "every key",
        "Mesh X = 16\nMesh Y = 12\nTexture Size = 256\nFPS = 10\nSmooth Transition Duration = 4\n"
        "Smooth Preset Duration = 2\nPreset Duration = 30\nShuffle Enabled = false\nEaster Egg Parameter = 1.5\n"
        "Hard Cut Sensitivity = 3.5\nAspect Correction = 0\n",
        16, 12, 256, 10, 2, 30, false, 1.5f, 3.5f, false },
    { "the preset blend falls back on the transition duration", "Smooth Transition Duration = 7\n", 32, 24, 512, 35, 7,
        15, true, 0.0f, 10.0f, true },
    { "comments, spaces and lines without a value",
        "# a comment\n  FPS=20   # trailing\nnonsense line\n= 5\nMesh X =\n", 32, 24, 512, 20, 10, 15, true, 0.0f,
        10.0f, true },
    { "nothing after EndConfigFile counts", "FPS = 12\nEndConfigFile\nFPS = 99\nMesh X = 1\n", 32, 24, 512, 12, 10, 15,
        true, 0.0f, 10.0f, true },
};

TEST(VisualizerConfig, ReadsKeysWithTheirDefaults)
{
    for (const ConfigCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        // The size and the folder passed here play no part in the expectations of this loop; the
        // next test checks them.
        const projectM::Settings s = visualizer_settings(in, 300, 200, "/vis");
        EXPECT_EQ(s.meshX, c.meshX);
        EXPECT_EQ(s.meshY, c.meshY);
        EXPECT_EQ(s.textureSize, c.textureSize);
        EXPECT_EQ(s.fps, c.fps);
        EXPECT_EQ(s.smoothPresetDuration, c.smoothPresetDuration);
        EXPECT_EQ(s.presetDuration, c.presetDuration);
        EXPECT_EQ(s.shuffleEnabled, c.shuffle);
        EXPECT_FLOAT_EQ(s.easterEgg, c.easterEgg);
        EXPECT_FLOAT_EQ(s.beatSensitivity, c.beatSensitivity);
        EXPECT_EQ(s.aspectCorrection, c.aspectCorrection);
    }
}

TEST(VisualizerConfig, TheFileHasNoSayOnSizeAndPaths)
{
    // Each value differs from the one built from the arguments, so a reader that obeyed the file
    // would show: 10 against 300, or /etc against /vis/presets.
    std::istringstream in("Window Width = 10\nWindow Height = 10\nPreset URL = /etc\nTitle Font URL = /x.ttf\n");
    const projectM::Settings s = visualizer_settings(in, 300, 200, "/vis");
    EXPECT_EQ(s.windowWidth, 300);
    EXPECT_EQ(s.windowHeight, 200);
    EXPECT_EQ(s.presetURL, "/vis/presets");
    EXPECT_EQ(s.titleFontURL, "/vis/fonts/Vera.ttf");
    EXPECT_EQ(s.menuFontURL, "/vis/fonts/VeraMono.ttf");
}

TEST(VisualizerConfig, TheBundledFileAndAMissingOne)
{
    // The reader prints the path it is given, so the capture has to start before the first call
    // and be fetched after the second. A path without a file is printed too.
    testing::internal::CaptureStdout();
    const auto bundled = visualizer_settings(testsupport::bundleDir() + "/config.inp", 64, 64, "/vis");
    const auto missing = visualizer_settings(testsupport::bundleDir() + "/absent.inp", 64, 64, "/vis");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("configFile: " + testsupport::bundleDir() + "/config.inp\n"), std::string::npos);
    EXPECT_NE(out.find("configFile: " + testsupport::bundleDir() + "/absent.inp\n"), std::string::npos);
    // The bundle asks for ten frames a second with presets that stay until a swipe.
    EXPECT_EQ(bundled.fps, 10);
    EXPECT_FALSE(bundled.shuffleEnabled);
    // A missing file gives the same defaults as an empty one. The bundled file differs from them
    // in both settings checked, which shows that it was really read.
    EXPECT_EQ(missing.fps, 35);
    EXPECT_TRUE(missing.shuffleEnabled);
}

} // namespace
