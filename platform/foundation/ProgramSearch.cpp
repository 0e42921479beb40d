/*
 * Tries the folders of PATH from left to right and returns the first regular file that this user
 * may execute.
 */
#include "platform/foundation/ProgramSearch.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

std::string findProgramOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string all = path;
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        std::string dir = all.substr(start, end - start);
        // An empty entry is skipped and not taken as the current folder: "/bin::/opt" tries two
        // folders.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            // A folder of that name is no program, whatever its permissions.
            struct stat st;
            // stat follows links, so a link to a program counts as one.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace foundation
