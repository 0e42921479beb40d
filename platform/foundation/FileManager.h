#pragma once
// File-system operations with the platform file manager's rules: moves never replace an
// existing target, recursive removal does not follow links, failures carry a description,
// a reason and a suggestion.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

struct FileError {
    int code = 0; // errno
    std::string description;
    std::string reason;
    std::string suggestion;
};

enum class FileType { Regular, Directory, SymbolicLink, Other };

struct FileAttributes {
    FileType type = FileType::Other;
    uint64_t size = 0;
    double modificationDate = 0; // seconds since 1970
    unsigned posixPermissions = 0;
    std::string ownerAccountName;
    std::string groupOwnerAccountName;
};

class FileManager {
public:
    static FileManager& defaultManager();

    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, FileError* error = nullptr);
    // Copies a file or a whole folder; fails when `to` exists.
    bool copyItemAtPath(const std::string& from, const std::string& to, FileError* error = nullptr);
    // Renames without ever replacing an existing `to`; across file systems it copies, then
    // removes the source.
    bool moveItemAtPath(const std::string& from, const std::string& to, FileError* error = nullptr);
    // Removes a file, a link (not what it points at) or a folder with everything in it.
    bool removeItemAtPath(const std::string& path, FileError* error = nullptr);
    std::optional<FileAttributes> attributesOfItemAtPath(const std::string& path, FileError* error = nullptr) const;
    // Names in the folder (without "." and ".."), in directory order.
    std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(
        const std::string& path, FileError* error = nullptr) const;
    // A regular file's whole content.
    std::optional<std::string> contentsAtPath(const std::string& path) const;
    bool createFileAtPath(const std::string& path, const std::string& contents);
    // Makes a folder (0700) or a file (0600) of this user private to them; a link, something
    // missing or someone else's item is left alone. False when the mode could not be set.
    bool restrictToOwner(const std::string& path);
};

// Path helpers in the manner of the platform's string methods.
// Strips trailing slashes, keeping a lone "/": "/a/b/" and "/a/b" name the same entry.
std::string withoutTrailingSlashes(const std::string& path);
// The same folder or file however it is spelt: links resolved as far as the path exists, "."
// and ".." and doubled or trailing slashes gone (taken as written when it cannot be resolved).
std::string normalizedPath(const std::string& path);
std::string lastPathComponent(const std::string& path);
std::string stringByDeletingLastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);
// The extension in ASCII lower case, as file types are told apart.
std::string lowercasePathExtension(const std::string& path);
// The same of a URL's path: the query, the fragment and the host take no part, so
// "http://host/item.mp3?id=1" is an mp3 and "http://host.mp3" has none. A text without "://"
// is taken as a path.
std::string lowercaseURLPathExtension(const std::string& url);
std::string stringByDeletingPathExtension(const std::string& path);
std::string stringByAppendingPathComponent(const std::string& path, const std::string& component);

} // namespace foundation
