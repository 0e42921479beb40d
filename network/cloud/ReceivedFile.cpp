/*
 * Collects a reply in a private temporary file and moves it to its destination in one step at the
 * end. The order is open, any number of write calls, then place, which closes the file, chooses
 * between replaceDestination and appendToDestination, and discards the rest whether or not that
 * worked. The members fd_, path_ and folder_ tell discard what there is to remove, so it can run
 * at any stage and again from the destructor.
 */
#include "network/cloud/ReceivedFile.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using foundation::URLError;

const char* const kTempFolderPattern = "zvplayer-download-XXXXXX";
const char* const kTempFileName = "part";

URLError posixError(int code, const std::string& what)
{
    return URLError { ReceivedFile::kFileErrorDomain, code, what + ": " + std::strerror(code) };
}

std::string temporaryDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

} // namespace

int64_t file_size_at(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

ReceivedFile::ReceivedFile(std::string destination)
    : destination_(std::move(destination))
{
}

ReceivedFile::~ReceivedFile()
{
    discard();
}

bool ReceivedFile::open(URLError* error)
{
    // Opening again drops an earlier attempt, so the count restarts at 0.
    discard();
    std::string pattern = temporaryDirectory() + "/" + kTempFolderPattern;
    // mkdtemp replaces the X characters in the string itself, so pattern holds the real folder
    // name afterwards.
    if (!mkdtemp(pattern.data())) {
        // Saved first, because logging may change errno.
        int code = errno;
        foundation::NSLog("ReceivedFile: could not create a temporary folder in %s", temporaryDirectory().c_str());
        *error = posixError(code, "The temporary file could not be created");
        return false;
    }
    folder_ = pattern;
    path_ = folder_ + "/" + kTempFileName;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        int code = errno;
        foundation::NSLog("ReceivedFile: could not create %s", path_.c_str());
        *error = posixError(code, "The temporary file could not be created");
        discard();
        return false;
    }
    return true;
}

bool ReceivedFile::write(const void* data, std::size_t size, URLError* error)
{
    if (!foundation::writeAll(fd_, data, size)) {
        *error = posixError(errno, "The temporary file could not be written");
        return false;
    }
    // Counted only after the whole block is written; a failed write leaves the count unchanged.
    written_ += static_cast<int64_t>(size);
    return true;
}

void ReceivedFile::discard()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    // The file goes before its folder, since rmdir removes only an empty one. After a successful
    // rename there is no file left at path_, and the failing unlink is harmless.
    if (!path_.empty())
        unlink(path_.c_str());
    if (!folder_.empty())
        rmdir(folder_.c_str());
    path_.clear();
    folder_.clear();
    written_ = 0;
}

bool ReceivedFile::place(int64_t replyStart, bool partial, URLError* error)
{
    if (fd_ >= 0) {
        // Closing may report a write error that was delayed until now, so it comes before the
        // destination is touched. Clearing fd_ keeps discard from closing the same descriptor
        // twice.
        bool closed = foundation::FileDescriptor(fd_).close();
        fd_ = -1;
        if (!closed) {
            *error = posixError(errno, "The temporary file could not be written");
            discard();
            return false;
        }
    }
    bool ok = true;
    if (replyStart == 0) {
        // A reply cut short that is shorter than the file already there would only lose bytes.
        int64_t existing = file_size_at(destination_);
        // With 500 bytes in place and 300 received, a partial reply is dropped and the call still
        // succeeds; a complete reply of 300 bytes replaces the file.
        if (!(partial && existing > written_))
            ok = replaceDestination(error);
    } else if (written_ > 0) {
        ok = appendToDestination(replyStart, error);
    }
    discard();
    return ok;
}

bool ReceivedFile::replaceDestination(URLError* error)
{
    const std::string name = foundation::lastPathComponent(destination_);
    // Within one file system rename swaps the file in atomically, so readers see either the old or
    // the new content.
    if (rename(path_.c_str(), destination_.c_str()) == 0)
        return true;
    if (errno != EXDEV) {
        int code = errno;
        foundation::NSLog("error moving temp file to desired location: %s", std::strerror(code));
        *error = posixError(code, "The download could not be moved to " + name);
        return false;
    }
    // Another file system: copy beside the destination, then rename over it, so the
    // destination is never half written.
    std::string sibling = foundation::stringByAppendingPathComponent(
        foundation::stringByDeletingLastPathComponent(destination_), "." + name + ".XXXXXX");
    foundation::FileDescriptor to(mkostemp(sibling.data(), O_CLOEXEC));
    foundation::FileDescriptor from(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    // Each step runs only if the one before it succeeded. Closing the copy comes before the
    // rename, so an error reported by the close leaves the old destination in place.
    bool ok = to.isValid() && from.isValid() && foundation::copyAll(from.get(), to.get(), kAppendChunkBytes) && to.close()
        && rename(sibling.c_str(), destination_.c_str()) == 0;
    if (!ok) {
        int code = errno;
        if (to.isValid() || access(sibling.c_str(), F_OK) == 0)
            unlink(sibling.c_str());
        foundation::NSLog("error moving temp file to desired location: %s", std::strerror(code));
        *error = posixError(code, "The download could not be moved to " + name);
    }
    return ok;
}

bool ReceivedFile::appendToDestination(int64_t offset, URLError* error)
{
    const std::string name = foundation::lastPathComponent(destination_);
    // There is no O_CREAT here: a destination deleted meanwhile is an error, because the reply
    // holds only the rest of the file.
    foundation::FileDescriptor to(::open(destination_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    foundation::FileDescriptor from(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!to.isValid() || !from.isValid()) {
        *error = posixError(errno, "The download could not be added to " + name);
        return false;
    }
    struct stat st;
    // For a reply starting at byte 500 the file must still be 500 bytes long; at 499 there would
    // be a gap, at 501 a duplicated byte. The size is taken from the open descriptor, so it
    // belongs to the very file being appended to.
    if (fstat(to.get(), &st) != 0 || static_cast<int64_t>(st.st_size) != offset) {
        // The file changed while the rest was on its way: appending would misplace it.
        foundation::NSLog("ReceivedFile: %s changed size during the download", name.c_str());
        *error = URLError { kFileErrorDomain, ESTALE, name + " changed during the download" };
        return false;
    }
    if (!foundation::copyAll(from.get(), to.get(), kAppendChunkBytes) || !to.close()) {
        // Kept before truncate, which may overwrite errno, so the error names the failed append.
        // Cutting back to offset removes whatever part of the reply had been added.
        int code = errno;
        // Leave the partial file as it was rather than with a torn tail.
        if (truncate(destination_.c_str(), static_cast<off_t>(offset)) != 0)
            foundation::NSLog("ReceivedFile: could not restore %s", name.c_str());
        *error = posixError(code, "The download could not be added to " + name);
        return false;
    }
    return true;
}
