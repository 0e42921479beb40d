/*
 * Resolves paths through the file system, then compares the resolved texts without touching the
 * disk again.
 */
#include "platform/foundation/PathConfinement.h"

#include <cstdlib>

namespace foundation {

std::optional<std::string> realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool isPathInside(const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;
    // The root already ends in the slash that the general test expects after the folder's name, so
    // "/a" would fail there.
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

} // namespace foundation
