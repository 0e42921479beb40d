#include "library/PrivateFolderLock.h"

#include "library/N4FileAccordionDatasourceManager.h"
#include "shell/PathTable.h"
#include "shell/Settings.h"

#include <algorithm>
#include <filesystem>

namespace {

std::filesystem::path canonical(const std::string& path)
{
    std::error_code error;
    std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path).lexically_normal() : result;
}

} // namespace

bool is_locked_away(const std::string& path, const std::string& base)
{
    if (path.empty() || !is_private_folder_locked())
        return false;
    const std::filesystem::path full = canonical(path);
    std::filesystem::path root = canonical(base);
    if (!root.has_filename())
        root = root.parent_path();
    auto [rootEnd, at] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (rootEnd != root.end())
        return false;
    return std::find(at, full.end(), std::filesystem::path(kPrivateFolderName)) != full.end();
}

bool is_locked_away(const std::string& path)
{
    return is_locked_away(path, documents_dir);
}
