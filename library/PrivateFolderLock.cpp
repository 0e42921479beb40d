/*
 * Answers whether a path is hidden by the lock by comparing whole path components, so a folder
 * named "PGs" does not count.
 */
#include "library/PrivateFolderLock.h"

#include "library/N4FileAccordionDatasourceManager.h"
#include "platform/foundation/FileManager.h"
#include "shell/PathTable.h"
#include "shell/Settings.h"

#include <algorithm>
#include <filesystem>

bool is_locked_away(const std::string& path, const std::string& base)
{
    if (path.empty() || !is_private_folder_locked())
        return false;
    const std::filesystem::path full = foundation::normalizedPath(path);
    const std::filesystem::path root = foundation::normalizedPath(base);
    auto [rootEnd, at] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end())
        return false;
    // The search starts after the base's own components: with base /a/PG, the path /a/PG/b is not
    // hidden.
    return std::find(at, full.end(), std::filesystem::path(kPrivateFolderName)) != full.end();
}

bool is_locked_away(const std::string& path)
{
    return is_locked_away(path, documents_dir);
}
