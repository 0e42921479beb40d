#pragma once
// Items named on the command line (`zvplayer FILE`, `zvplayer URL`) reach the application's
// URL entry as outside URLs: a file path becomes a file URL, a network URL goes behind
// "zvp://", and "zvp:" and "file:" URLs stay as they are. The URL entry checks them all.

#include <string>
#include <vector>

// argv with each item to open spelled as such a URL. argv[0], the options (`--NAME VALUE`,
// `--NAME=VALUE`) and everything before them stay in place; after "--" every argument is an
// item.
std::vector<std::string> arguments_with_open_urls(int argc, char** argv);

// "file://" and the path made absolute against the working folder, percent-encoded.
std::string file_url_for_path(const std::string& path);
