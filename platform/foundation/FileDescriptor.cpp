/*
 * Gives a descriptor a single owner and adds loops that carry whole transfers over partial reads
 * and writes. Copying reads a chunk and passes it to the writing loop until the end of input.
 */
#include "platform/foundation/FileDescriptor.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace foundation {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        // Without the self-check above, this would close the very descriptor being kept.
        close();
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool FileDescriptor::close()
{
    if (fd_ < 0)
        return true;
    int result = ::close(fd_);
    // Forgotten even when close failed: the number may already belong to another file, and the
    // destructor must not close it again.
    fd_ = -1;
    return result == 0;
}

bool writeAll(int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked; go on with the rest.
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyAll(int from, int to, size_t chunk)
{
    std::vector<char> buffer(chunk);
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(to, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

} // namespace foundation
