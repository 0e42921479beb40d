#pragma once
// The names in one folder, read from the file system a few at a time rather than gathered
// into a list, in the order the file system gives them; "." and ".." are left out.

#include <dirent.h>

#include <optional>
#include <string>

class FolderEntries {
public:
    // Not open() when the folder cannot be read.
    explicit FolderEntries(const std::string& folder);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    bool isOpen() const { return dir_ != nullptr; }
    // The next name; nothing at the end (or when the folder could not be read).
    std::optional<std::string> next();
    // From the first name again.
    void rewind();

    // How many entries `folder` holds; 0 when it cannot be read.
    static size_t count(const std::string& folder);

private:
    DIR* dir_ = nullptr;
};
