#pragma once
// The application's container and process facts: where Documents, Library/Caches and
// Library/Preferences live, the bundle folder, the command-line options of the platform.

#include <optional>
#include <string>
#include <vector>

namespace foundation {

enum class SearchPathDirectory { Documents, Caches, Library };

class Container {
public:
    // Reads the platform's options from the command line (`--home DIR`; the rest are kept
    // for the window system) and creates the container's folders. Called first by `main`.
    static void initialize(int argc, char** argv);
    // Sets the container's home directly (tests); creates its folders.
    static void initializeWithHome(const std::string& home);

    // The container's root: `--home DIR`, else $XDG_DATA_HOME/zvplayer, else ~/.local/share/zvplayer.
    static const std::string& home();
    // NSSearchPathForDirectoriesInDomains for the user domain, tilde expanded: one element.
    static std::vector<std::string> searchPathForDirectories(SearchPathDirectory directory);
    static std::string documentsDirectory();
    static std::string cachesDirectory();
    static std::string preferencesDirectory();
    static std::string libraryDirectory();

    // The value of `--NAME VALUE` or `--NAME=VALUE` on the command line.
    static std::optional<std::string> option(const std::string& name);
    static const std::vector<std::string>& arguments();
};

} // namespace foundation
