/*
 * Keeps a size-bounded folder of PDFs by deleting the ones used longest ago. The process-wide map
 * counts the live holds on each path; Use objects raise and lower the counts, and pruning skips a
 * path that has one. Last use is the file's modification time, so the order survives a restart
 * while the holds do not.
 */
#include "network/DocView/ConvertedDocumentCache.h"

#include "platform/foundation/SystemLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::mutex usesMutex; // guards uses
std::map<std::string, int> uses; // path -> how many Use objects hold it

// The caller must hold usesMutex, which is not recursive, so this does not lock it itself.
bool inUse(const std::string& path)
{
    return uses.count(path) != 0;
}

struct Entry {
    std::string path;
    std::uintmax_t size;
    struct timespec used;
};

// The path breaks ties, so files with equal times still go in a fixed order.
bool usedEarlier(const Entry& a, const Entry& b)
{
    return std::tie(a.used.tv_sec, a.used.tv_nsec, a.path) < std::tie(b.used.tv_sec, b.used.tv_nsec, b.path);
}

} // namespace

ConvertedDocumentCache::Use::Use(std::string path)
    : path_(std::move(path))
{
    // An empty path holds nothing, so release finds no entry for it.
    if (path_.empty())
        return;
    std::lock_guard lock(usesMutex);
    ++uses[path_];
}

ConvertedDocumentCache::Use::Use(const Use& other)
    : Use(other.path_)
{
}

// The copy takes its own hold; the one given up leaves with it.
ConvertedDocumentCache::Use& ConvertedDocumentCache::Use::operator=(Use other)
{
    std::swap(path_, other.path_);
    return *this;
}

ConvertedDocumentCache::Use::~Use()
{
    release();
}

void ConvertedDocumentCache::Use::release()
{
    std::lock_guard lock(usesMutex);
    auto it = uses.find(path_);
    // Entries go at zero, because inUse only tests whether the key exists.
    if (it != uses.end() && --it->second == 0)
        uses.erase(it);
}

void ConvertedDocumentCache::markUsed(const std::string& path)
{
    if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0)
        foundation::NSLog("documents: cannot mark %s as used: %s", path.c_str(), std::strerror(errno));
}

void ConvertedDocumentCache::prune(const std::string& folder, std::uintmax_t limit)
{
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        struct stat st;
        const std::string path = item.path().string();
        // lstat does not follow links, so a symbolic link named .pdf is left alone.
        if (item.path().extension() != ".pdf" || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        entries.push_back({ path, static_cast<std::uintmax_t>(st.st_size), st.st_mtim });
        total += static_cast<std::uintmax_t>(st.st_size);
    }
    if (error) {
        foundation::NSLog("documents: cannot list %s: %s", folder.c_str(), error.message().c_str());
        return;
    }
    std::sort(entries.begin(), entries.end(), usedEarlier);
    // With a limit of 100 and sizes 60, 50, 40 from the oldest, 150 drops to 90 and the loop
    // stops.
    for (const Entry& entry : entries) {
        if (total <= limit)
            break;
        // Checked and removed under the lock, so no Use can start on a file being removed.
        std::lock_guard lock(usesMutex);
        if (inUse(entry.path))
            continue;
        // A file that is already gone counts as removed; one that fails to go keeps its size in
        // the total, so the next is tried.
        if (::unlink(entry.path.c_str()) != 0 && errno != ENOENT) {
            foundation::NSLog("documents: cannot remove %s: %s", entry.path.c_str(), std::strerror(errno));
            continue;
        }
        total -= entry.size;
    }
}
