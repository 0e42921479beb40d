#pragma once
// POSIX file descriptors: one owner that closes, and writes that finish or fail whole.

#include <cstddef>

namespace foundation {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(other.release())
    {
    }
    // Closes the descriptor held so far.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes now; false when close reported an error (a write that did not reach the disk).
    bool close();

private:
    int fd_;
};

// Writes all of `size` bytes, retrying after signals; false with errno set on failure.
bool writeAll(int fd, const void* data, size_t size);
// Copies what is left to read of `from` into `to`, `chunk` bytes at a time; false with errno set.
bool copyAll(int from, int to, size_t chunk);

} // namespace foundation
