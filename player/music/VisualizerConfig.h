#pragma once
// The visualiser's settings from its configuration file: "key = value" lines, "#" comments,
// reading ends at "EndConfigFile". The window size and the preset and font paths are not the
// file's to choose.

#include <libprojectM/projectM.hpp>

#include <istream>
#include <map>
#include <string>

// The file's keys and values, trimmed; a later line wins over an earlier one.
std::map<std::string, std::string> read_visualizer_config(std::istream& in);

// Settings for a window of `width` x `height` pixels with presets and fonts under
// `visualizerDir`; absent keys take their defaults. Prints "configFile: <path>" to stdout.
// A missing file is logged and gives the defaults.
projectM::Settings visualizer_settings(
    const std::string& configPath, int width, int height, const std::string& visualizerDir);
projectM::Settings visualizer_settings(std::istream& config, int width, int height, const std::string& visualizerDir);
