#pragma once
// What the FTP server's reading of a command line must hold for any bytes a client sends: the
// fuzz target traps when it does not, and the test suite replays the corpus through the same
// check. Paths are resolved in a small real tree that holds links leading in, out and round.
//
// Input: the first byte picks the current folder; the rest is what arrives on the control
// connection, cut into lines at CR LF as the server cuts it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include <glib.h>

#include "network/UI/FtpArguments.h"
#include "network/UI/FtpPaths.h"
#include "platform/foundation/PathConfinement.h"

namespace netfuzz {

// base/ holds a folder, a decomposed name, links into the tree, out of it, to a sibling whose
// name starts like the base ("Media2"), and a loop. Made once per process, removed at its end.
class ConfinementTree {
public:
    static const ConfinementTree& shared()
    {
        static ConfinementTree tree;
        return tree;
    }
    ~ConfinementTree() { std::filesystem::remove_all(root_); }

    std::string base;
    std::string folders[3];

private:
    ConfinementTree()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "ftp-paths-XXXXXX").string();
        root_ = fs::canonical(mkdtemp(pattern.data())).string();
        base = root_ + "/Media";
        fs::create_directories(base + "/Films/Deep");
        fs::create_directories(root_ + "/Media2/secret");
        fs::create_directories(root_ + "/outside");
        std::FILE* file = std::fopen((base + "/Cafe\xCC\x81.mkv").c_str(), "w");
        if (file)
            std::fclose(file);
        fs::create_directory_symlink("Films", base + "/in");
        fs::create_directory_symlink("../outside", base + "/out");
        fs::create_directory_symlink("../Media2", base + "/sibling");
        fs::create_symlink("loop", base + "/loop");
        fs::create_symlink("missing", base + "/dangling");
        folders[0] = base;
        folders[1] = base + "/Films";
        folders[2] = base + "/Films/Deep";
    }
    std::string root_;
};

// True when `path`, with every link in it resolved as far as it exists, stays inside `base`.
inline bool staysInside(const std::string& path, const std::string& base)
{
    std::error_code error;
    std::filesystem::path existing = path;
    while (!existing.empty() && !std::filesystem::exists(std::filesystem::symlink_status(existing, error)))
        existing = existing.parent_path();
    std::filesystem::path real = std::filesystem::weakly_canonical(existing, error);
    return !error && foundation::isPathInside(path, base) && foundation::isPathInside(real.string(), base);
}

inline bool commandLineIsSound(const std::string& line, const std::string& base, const std::string& current)
{
    std::optional<std::vector<std::string>> words = ftp::commandWords(line);
    if (!words)
        return !g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr);
    if (words->empty())
        return false;
    const std::string name = ftp::fileNameFromArgs(*words);
    if (name.size() > line.size())
        return false;
    for (auto portOf : { ftp::portOfPortArgument, ftp::portOfEprtArgument, ftp::portOfLprtArgument }) {
        std::optional<uint16_t> port = portOf(*words);
        if (port && *port == 0)
            return false;
    }
    for (bool followFinalLink : { true, false }) {
        std::optional<std::string> path = ftp::rootedPath(base, current, name, followFinalLink);
        std::string checked = path.value_or(base);
        // A final link named as itself is a name in the tree, wherever it points.
        std::error_code error;
        if (!followFinalLink && std::filesystem::is_symlink(std::filesystem::symlink_status(checked, error)))
            checked = ftp::parentOf(checked);
        if (!staysInside(checked, base))
            return false;
    }
    return true;
}

inline bool ftpCommandsAreSound(const uint8_t* data, size_t size)
{
    if (size < 1)
        return true;
    const ConfinementTree& tree = ConfinementTree::shared();
    const std::string& current = tree.folders[data[0] % 3];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        if (!commandLineIsSound(std::string(rest.substr(0, end)), tree.base, current))
            return false;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 2);
    }
    return true;
}

} // namespace netfuzz
