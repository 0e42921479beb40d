/*
 * Wraps one directory stream that is opened by the constructor, stepped by next() and closed by
 * the destructor.
 */
#include "network/UI/FolderEntries.h"

#include <cstring>

FolderEntries::FolderEntries(const std::string& folder)
    : dir_(::opendir(folder.c_str()))
{
}

FolderEntries::~FolderEntries()
{
    if (dir_)
        ::closedir(dir_);
}

std::optional<std::string> FolderEntries::next()
{
    if (!dir_)
        return std::nullopt;
    // readdir() returns null on an error as well as at the end, so a failed read simply ends the
    // names.
    while (const dirent* entry = ::readdir(dir_)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            return std::string(entry->d_name);
    }
    return std::nullopt;
}

void FolderEntries::rewind()
{
    if (dir_)
        ::rewinddir(dir_);
}

size_t FolderEntries::count(const std::string& folder)
{
    FolderEntries entries(folder);
    size_t total = 0;
    while (entries.next())
        ++total;
    return total;
}
