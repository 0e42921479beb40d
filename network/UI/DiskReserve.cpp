/*
 * Compares the free space that statvfs() or fstatvfs() reports with a reserve worked out from the
 * size of the file system.
 */
#include "network/UI/DiskReserve.h"

#include <sys/statvfs.h>

namespace diskreserve {

namespace {

bool leavesReserve(const struct statvfs& status, uint64_t bytes)
{
    const uint64_t unit = status.f_frsize ? status.f_frsize : status.f_bsize;
    const uint64_t total = static_cast<uint64_t>(status.f_blocks) * unit;
    // What an unprivileged writer may still use: root's own reserve does not count.
    const uint64_t available = static_cast<uint64_t>(status.f_bavail) * unit;
    const uint64_t reserve = reserveFor(total);
    // The first test keeps the unsigned subtraction from wrapping below zero; subtracting also
    // avoids an overflow of reserve + bytes.
    return available >= reserve && available - reserve >= bytes;
}

} // namespace

uint64_t reserveFor(uint64_t totalBytes)
{
    // Dividing first avoids overflowing totalBytes * 5, and the remainder keeps the result exact:
    // 250 bytes give 10 + 2 = 12.
    const uint64_t share = totalBytes / 100 * kReservedPercent + totalBytes % 100 * kReservedPercent / 100;
    return share < kLargestReserve ? share : kLargestReserve;
}

bool hasRoomAt(const std::string& path, uint64_t bytes)
{
    struct statvfs status { };
    return ::statvfs(path.c_str(), &status) != 0 || leavesReserve(status, bytes);
}

bool hasRoomFor(int fd, uint64_t bytes)
{
    struct statvfs status { };
    return ::fstatvfs(fd, &status) != 0 || leavesReserve(status, bytes);
}

} // namespace diskreserve
