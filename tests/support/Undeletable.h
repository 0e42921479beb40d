#pragma once
// Makes a file impossible to remove or move, the way this process can: a read-only folder for
// an ordinary user, the immutable flag for root. Undone on destruction; ok() says whether the
// file system let it happen.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

class Undeletable {
public:
    explicit Undeletable(const std::string& file)
        : file_(file)
        , folder_(std::filesystem::path(file).parent_path().string())
    {
        if (::geteuid() != 0) {
            ok_ = ::chmod(folder_.c_str(), 0555) == 0;
            return;
        }
        ok_ = setImmutable(true);
    }
    ~Undeletable()
    {
        if (::geteuid() != 0)
            ::chmod(folder_.c_str(), 0755);
        else
            setImmutable(false);
    }
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;
    bool ok() const { return ok_; }

private:
    bool setImmutable(bool on)
    {
        int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = false;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string file_, folder_;
    bool ok_ = false;
};

} // namespace testsupport
