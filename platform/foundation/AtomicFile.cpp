/*
 * Replaces a file in one step: the bytes go to a new temporary file beside the target, are
 * flushed, and only then renamed over it. A failure before the rename leaves the target as it was.
 */
#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

constexpr int nameAttempts = 100;

// "/a/b.txt" gives "/a/.b.txt.", eight random characters and ".tmp"; staying in the same folder
// keeps the rename within one file system.
std::string temporaryName(const std::string& path)
{
    static thread_local std::mt19937_64 generator { std::random_device {}() };
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    // The minus one leaves out the NUL that ends the alphabet.
    for (int i = 0; i < 8; ++i)
        suffix += alphabet[generator() % (sizeof alphabet - 1)];
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Hidden, so that folder listings do not show a write in progress.
    return folder + "." + name + "." + suffix + ".tmp";
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::optional<unsigned> permissions)
{
    if (path.empty() || path.back() == '/')
        return false;
    struct stat old;
    bool hadOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t createMode = permissions ? static_cast<mode_t>(*permissions) : (hadOld ? (old.st_mode & 07777) : 0666);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < nameAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(path);
        // O_EXCL makes open fail on an existing name instead of reusing that file; only this clash
        // is retried with a new name.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = true;
    // The umask may have narrowed the mode; an explicit or inherited mode is applied as is.
    if (permissions || hadOld)
        ok = ::fchmod(fd, createMode) == 0;
    ok = ok && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close stands first so that it runs even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // unlink may overwrite errno, so the value is kept for the caller.
        int code = errno;
        ::unlink(temporary.c_str());
        errno = code;
        return false;
    }
    // Make the rename itself durable.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // The new content is already in place, so a folder that cannot be opened or flushed does not
    // change the result.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace foundation
