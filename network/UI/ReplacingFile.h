#pragma once
// A file being received from a client: written without a name (or under a hidden temporary
// name) in its target's folder and put in place under its own name only once it is whole, in
// one step that replaces any older file. An upload that is cut off, fails or races another
// upload of the same name never leaves a partial or mixed file, and never loses the old one.

#include "platform/foundation/FileDescriptor.h"

#include <cstddef>
#include <memory>
#include <string>

class ReplacingFile {
public:
    // A new, empty file that will become `target` (its folder must exist). Nothing, with errno
    // set, when the folder cannot take a file.
    [[nodiscard]] static std::unique_ptr<ReplacingFile> create(const std::string& target);
    // Discards the file unless commit() succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const std::string& target() const { return target_; }
    int fd() const { return file_.get(); }
    // Appends; false with errno set when the write failed, ENOSPC when it would leave less
    // than the disk reserve free (see DiskReserve.h).
    [[nodiscard]] bool write(const char* data, size_t size);
    // Puts the file in place of its target; false with errno set (and nothing changed) when
    // the file could not be completed or named.
    [[nodiscard]] bool commit();

private:
    ReplacingFile(std::string target, std::string folder, int fd, std::string temporaryPath);
    bool giveTemporaryName();

    std::string target_;
    std::string folder_;
    foundation::FileDescriptor file_;
    std::string temporaryPath_; // the hidden name, once the file has one
    bool committed_ = false;
};
