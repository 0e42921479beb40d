#pragma once
// The memory this process has mapped, as the kernel lists it in /proc/self/smaps: for each
// mapping its addresses, permissions, file and how much of it is resident.

#include <cstdint>
#include <string>
#include <vector>

namespace net {

struct MemoryMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // "r-xp" and the like.
    std::string permissions;
    // The file mapped; empty or "[heap]"-style for memory of no file.
    std::string path;
    long residentKiB = 0;
    // Resident pages of no file, or the process's own changed copies of a file's pages.
    long anonymousKiB = 0;
};

std::vector<MemoryMapping> memoryMappings();

} // namespace net
