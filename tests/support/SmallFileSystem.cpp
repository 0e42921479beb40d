/*
 * Mounts a size-limited tmpfs over a folder in the constructor, which checks for a single thread,
 * enters a mount namespace, makes the mounts there private and only then mounts. The first step
 * that fails leaves its reason in error_ and mounted_ false; nothing is thrown for it. The
 * destructor and the size queries work on the stored folder path.
 */
#include "tests/support/SmallFileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool onlyThread()
{
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return !error && std::distance(tasks, std::filesystem::directory_iterator()) == 1;
}

bool writeText(const char* path, const std::string& text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel takes an id map in a single write, so a short write counts as failure and is not
    // continued.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A mount namespace of this process's own: as root directly, otherwise inside a user namespace
// where this process is root. Empty on success, else why not.
std::string enterOwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) == 0)
        return "";
    // Read before unshare: inside the new user namespace the ids stay unmapped until the maps are
    // written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("cannot make a user and mount namespace: ") + std::strerror(errno);
    // An unprivileged process may write gid_map only after setgroups is denied. For uid 1000 the
    // map is "0 1000 1": one id, root inside, 1000 outside.
    if (!writeText("/proc/self/setgroups", "deny")
        || !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        || !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return std::string("cannot map this user in its namespace: ") + std::strerror(errno);
    return "";
}

uint64_t statistic(const std::string& folder, bool available)
{
    struct statvfs status { };
    if (::statvfs(folder.c_str(), &status) != 0)
        return 0;
    // Block counts are in units of f_frsize: 256 blocks of 4096 bytes give 1048576.
    return static_cast<uint64_t>(available ? status.f_bavail : status.f_blocks) * status.f_frsize;
}

} // namespace

SmallFileSystem::SmallFileSystem(const std::string& folder, uint64_t bytes)
    : folder_(folder)
{
    if (!onlyThread()) {
        error_ = "the process already runs several threads: it cannot take a mount namespace";
        return;
    }
    error_ = enterOwnMountNamespace();
    if (!error_.empty())
        return;
    // Nothing mounted from here on reaches the namespace this one was copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        error_ = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("zvtest", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        error_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // Detaching succeeds even while files in the mount are still open.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

uint64_t SmallFileSystem::freeBytes() const
{
    // Without a mount this measures the file system that holds the folder.
    return statistic(folder_, true);
}

uint64_t SmallFileSystem::totalBytes() const
{
    return statistic(folder_, false);
}

} // namespace testsupport
