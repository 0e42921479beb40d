#pragma once
// The free space that uploads from the network must leave on their file system, so that no
// client can fill the disk that the system and the application need. Both transfer servers
// check it where an upload starts and before each piece of it is written.

#include <cstdint>
#include <string>

namespace diskreserve {

// The reserve: a share of the file system's size, but never more than a fixed amount.
constexpr unsigned kReservedPercent = 5;
constexpr uint64_t kLargestReserve = uint64_t(1) << 30;

// The reserve of a file system of `totalBytes`.
uint64_t reserveFor(uint64_t totalBytes);
// Whether `bytes` more can be written to the file system holding `path` (a file or a folder),
// or the open file `fd`, and leave the reserve free. A file system that cannot be asked is
// taken to have room: the write itself then reports a full disk.
[[nodiscard]] bool hasRoomAt(const std::string& path, uint64_t bytes);
[[nodiscard]] bool hasRoomFor(int fd, uint64_t bytes);

} // namespace diskreserve
