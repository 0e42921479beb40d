#pragma once
// A folder of many entries for the listing tests of the transfer servers: files of varied
// (sparse) sizes with long names, and a sub-folder every so often.

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

constexpr int kLargeFolderEntries = 20'000;
constexpr int kLargeFolderSubfolderEvery = 500;

// Fills the existing `folder`; false when an entry cannot be made.
inline bool fillLargeFolder(const std::string& folder)
{
    for (int i = 0; i < kLargeFolderEntries; ++i) {
        char name[160];
        std::snprintf(name, sizeof name,
            "%s/clip %05d of a holiday, as long as the names cameras and downloads give.mkv", folder.c_str(), i);
        if (i % kLargeFolderSubfolderEvery == 0) {
            if (::mkdir(name, 0755) != 0)
                return false;
            continue;
        }
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool sized = ::ftruncate(fd, static_cast<off_t>(i) * 1031) == 0;
        ::close(fd);
        if (!sized)
            return false;
    }
    return true;
}

} // namespace testsupport
