#include "network/UI/ReplacingFile.h"

#include "network/UI/DiskReserve.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTemporaryNameAttempts = 16;
constexpr mode_t kFileMode = 0644;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

ReplacingFile::ReplacingFile(std::string target, std::string folder, int fd, std::string temporaryPath)
    : target_(std::move(target))
    , folder_(std::move(folder))
    , file_(fd)
    , temporaryPath_(std::move(temporaryPath))
{
}

std::unique_ptr<ReplacingFile> ReplacingFile::create(const std::string& target)
{
    std::string folder = folderOf(target);
    std::string temporaryPath;
    // An unnamed file vanishes by itself if the upload never completes, even after a crash.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        // File systems without unnamed files: a hidden temporary name instead.
        temporaryPath = folder + "/.upload-XXXXXX";
        fd = ::mkostemp(temporaryPath.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        ::fchmod(fd, kFileMode);
    }
    return std::unique_ptr<ReplacingFile>(new ReplacingFile(target, std::move(folder), fd, std::move(temporaryPath)));
}

ReplacingFile::~ReplacingFile()
{
    if (!committed_ && !temporaryPath_.empty()) {
        const int saved = errno;
        ::unlink(temporaryPath_.c_str());
        errno = saved;
    }
}

bool ReplacingFile::write(const char* data, size_t size)
{
    if (!diskreserve::hasRoomFor(file_.get(), size)) {
        errno = ENOSPC;
        return false;
    }
    return foundation::writeAll(file_.get(), data, size);
}

// A link cannot replace an existing file and a rename can, so the unnamed file gets a hidden
// name first and is renamed from there.
bool ReplacingFile::giveTemporaryName()
{
    if (!temporaryPath_.empty())
        return true;
    const std::string source = "/proc/self/fd/" + std::to_string(file_.get());
    std::mt19937_64 random(std::random_device {}());
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, "/.upload-%016llx", static_cast<unsigned long long>(random()));
        const std::string temporary = folder_ + suffix;
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporaryPath_ = temporary;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReplacingFile::commit()
{
    if (committed_ || !file_.isValid())
        return committed_;
    if (!giveTemporaryName())
        return false;
    // close reports a write that never reached the disk.
    if (!file_.close())
        return false;
    if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0)
        return false;
    committed_ = true;
    return true;
}
