/*
 * Turns the kernel's listing into one entry per mapping in a single pass. The first word of a line
 * decides its use: one without a trailing colon opens a new entry, and the counters that follow go
 * to the entry opened last. An unreadable listing gives an empty result.
 */
#include "platform/net/MemoryMappings.h"

#include <fstream>
#include <sstream>

namespace net {

std::vector<MemoryMapping> memoryMappings()
{
    std::ifstream smaps("/proc/self/smaps");
    std::vector<MemoryMapping> mappings;
    std::string line;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first))
            continue;
        if (first.back() != ':') {
            // A mapping's header: "start-end perms offset device inode [path]".
            MemoryMapping mapping;
            std::string offset, device, inode;
            fields >> mapping.permissions >> offset >> device >> inode >> mapping.path;
            const auto dash = first.find('-');
            // For "7f00-8f00" `dash` is 4, so the start is 0x7f00 and the end 0x8f00, one past the
            // last byte.
            mapping.start = std::stoull(first.substr(0, dash), nullptr, 16);
            mapping.end = std::stoull(first.substr(dash + 1), nullptr, 16);
            mappings.push_back(std::move(mapping));
        } else if (mappings.empty()) {
            continue;
        } else if (first == "Rss:") {
            fields >> mappings.back().residentKiB;
        } else if (first == "Anonymous:") {
            fields >> mappings.back().anonymousKiB;
        }
    }
    return mappings;
}

} // namespace net
