/*
 * Turns configuration text into projectM settings in two steps: the text is parsed into a map of
 * strings, then each configurable setting is looked up there by key with its default beside it.
 * The typed readers treat a missing key and an empty value alike. Size and paths come from the
 * caller's arguments.
 */
#include "player/music/VisualizerConfig.h"

#include "platform/foundation/SystemLog.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Text that is not a number gives 0 from atoi, not the fallback: "abc" gives 0 and "12x" gives 12.
int intValue(const std::map<std::string, std::string>& values, const std::string& key, int fallback)
{
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? fallback : std::atoi(it->second.c_str());
}

float floatValue(const std::map<std::string, std::string>& values, const std::string& key, float fallback)
{
    auto it = values.find(key);
    return it == values.end() || it->second.empty() ? fallback : std::strtof(it->second.c_str(), nullptr);
}

bool boolValue(const std::map<std::string, std::string>& values, const std::string& key, bool fallback)
{
    auto it = values.find(key);
    if (it == values.end() || it->second.empty())
        return fallback;
    const std::string& v = it->second;
    if (v == "true" || v == "True" || v == "TRUE" || v == "yes")
        return true;
    if (v == "false" || v == "False" || v == "FALSE" || v == "no")
        return false;
    // Other text counts as a number, so "1" is true and "on", which atoi reads as 0, is false.
    return std::atoi(v.c_str()) != 0;
}

} // namespace

std::map<std::string, std::string> read_visualizer_config(std::istream& in)
{
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        // Cut before anything else looks at the line, so no key or value can contain '#', and the
        // end marker may have a comment after it.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line == "EndConfigFile")
            break;
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, eq));
        // An empty value is stored too and replaces an earlier one: "FPS = 30" followed by "FPS ="
        // ends up at the default 35.
        if (!key.empty())
            values[key] = trim(line.substr(eq + 1));
    }
    return values;
}

projectM::Settings visualizer_settings(std::istream& config, int width, int height, const std::string& visualizerDir)
{
    const auto values = read_visualizer_config(config);
    projectM::Settings s;
    s.meshX = intValue(values, "Mesh X", 32);
    s.meshY = intValue(values, "Mesh Y", 24);
    s.textureSize = intValue(values, "Texture Size", 512);
    s.fps = intValue(values, "FPS", 35);
    s.windowWidth = width;
    s.windowHeight = height;
    // Two keys are accepted: the second name counts when the first is absent or empty, and 10 when
    // both are.
    s.smoothPresetDuration
        = intValue(values, "Smooth Preset Duration", intValue(values, "Smooth Transition Duration", 10));
    s.presetDuration = intValue(values, "Preset Duration", 15);
    s.presetURL = visualizerDir + "/presets";
    s.titleFontURL = visualizerDir + "/fonts/Vera.ttf";
    s.menuFontURL = visualizerDir + "/fonts/VeraMono.ttf";
    s.shuffleEnabled = boolValue(values, "Shuffle Enabled", true);
    s.easterEgg = floatValue(values, "Easter Egg Parameter", 0.0f);
    s.beatSensitivity = floatValue(values, "Hard Cut Sensitivity", 10.0f);
    s.aspectCorrection = boolValue(values, "Aspect Correction", true);
    return s;
}

projectM::Settings visualizer_settings(
    const std::string& configPath, int width, int height, const std::string& visualizerDir)
{
    std::printf("configFile: %s\n", configPath.c_str());
    std::fflush(stdout);
    std::ifstream in(configPath);
    if (!in)
        foundation::NSLog("visualiser: cannot read %s; using the default settings", configPath.c_str());
    return visualizer_settings(in, width, height, visualizerDir);
}
