/*
 * Turns document names into paths and moves the bytes through them. writeTempFile puts the data
 * into a private folder, and saveToFolder later copies that file out under a free name, so a save
 * needs the temporary copy written first under the same name. Names are cut to their last
 * component before being joined to a folder, so slashes in a name cannot lead elsewhere.
 */
#include "network/DocView/SavedDocument.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace {

constexpr const char* kOctetStream = "application/octet-stream";
constexpr std::size_t kCopyBufferSize = 64 * 1024;

struct MimeEntry {
    const char* extension;
    const char* type;
};

// Extensions are lower case and keep their dot, since the lookup compares them whole with text cut
// from the name at its last dot.
constexpr MimeEntry kMimeTable[] = {
    { ".png", "image/png" },
    { ".jpeg", "image/jpg" },
    { ".jpg", "image/jpg" },
    { ".gif", "image/gif" },
    { ".doc", "application/msword" },
    { ".docx", "application/msword" },
    { ".xls", "application/msexcel" },
    { ".xlsx", "application/msexcel" },
    { ".ppt", "application/mspowerpoint" },
    { ".pptx", "application/mspowerpoint" },
    { ".xml", "text/xml" },
    { ".txt", "text/plain" },
    { ".pdf", "application/pdf" },
    { ".zip", "application/zip" },
    { ".mp3", "audio/x-mpeg" },
    { ".wav", "audio/x-wav" },
    { ".html", "text/html" },
    { ".htm", "text/html" },
    { ".tif", "image/tiff" },
    { ".tiff", "image/tiff" },
};

// The private folder lives as long as the process.
struct TemporaryFolder {
    // Empty until the folder is made, so the destructor then has nothing to remove.
    std::string path;
    ~TemporaryFolder()
    {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

// Copies `from` into a new file `to`; false when `to` exists (errno EEXIST) or on any failure.
bool copyToNewFile(const std::string& from, const std::string& to)
{
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        // close() may change errno, and saveToFolder reads it to tell a taken name from a real
        // failure.
        int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = foundation::copyAll(in, out, kCopyBufferSize);
    ::close(in);
    // Closing comes first in the expression so that it happens even after a failed copy; it can
    // also report a late write error.
    ok = (::close(out) == 0) && ok;
    if (!ok) {
        ::unlink(to.c_str());
        // A fixed code that is not EEXIST, so a copy broken off midway ends the save instead of
        // moving on to the next name.
        errno = EIO;
    }
    return ok;
}

} // namespace

std::string SavedDocument::safeFileName(const std::string& name)
{
    std::string n = name;
    // Trailing slashes go first: "a/b/" gives "b", while "///" ends up empty and is refused below.
    while (!n.empty() && n.back() == '/')
        n.pop_back();
    auto slash = n.find_last_of('/');
    if (slash != std::string::npos)
        n = n.substr(slash + 1);
    // A zero byte would cut the path short in the system calls, which take C strings.
    if (n.empty() || n == "." || n == ".." || n.find('\0') != std::string::npos)
        return {};
    return n;
}

std::string SavedDocument::temporaryFolder()
{
    static TemporaryFolder folder;
    static std::mutex lock;
    std::lock_guard guard(lock);
    // Tested under the lock, so two threads cannot make two folders. After a failure the path
    // stays empty and the next call tries again.
    if (folder.path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvdocs-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable buffer with a
        // terminator.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()))
            folder.path = buf.data();
        else
            foundation::NSLog("document viewer: cannot create a temporary folder");
    }
    return folder.path;
}

std::string SavedDocument::pathToTempFile(const std::string& name)
{
    std::string safe = safeFileName(name);
    std::string folder = temporaryFolder();
    if (safe.empty() || folder.empty())
        return {};
    return folder + "/" + safe;
}

std::string SavedDocument::pathToSavedFile(const std::string& name)
{
    std::string path
        = foundation::stringByAppendingPathComponent(foundation::Container::documentsDirectory(), safeFileName(name));
    foundation::NSLog("path: %s", path.c_str());
    return path;
}

std::string SavedDocument::writeTempFile(const std::string& name, const std::vector<std::uint8_t>& data)
{
    std::string path = pathToTempFile(name);
    if (path.empty())
        return {};
    // The folder is ours alone, so removing the old copy first cannot be raced; O_EXCL and
    // O_NOFOLLOW still refuse anything that appeared in its place.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return {};
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    bool ok = foundation::writeAll(fd, data.data(), data.size());
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

std::string SavedDocument::saveToFolder(const std::string& name, const std::string& folder)
{
    std::string safe = safeFileName(name);
    std::string source = pathToTempFile(safe);
    if (source.empty() || folder.empty())
        return {};
    std::string stem = foundation::stringByDeletingPathExtension(safe);
    std::string extension = foundation::pathExtension(safe);
    if (stem.empty()) { // ".profile"
        stem = safe;
        extension.clear();
    }
    // Creating the file is itself the test for a free name, which leaves no gap between check and
    // use. With "a.txt" taken, the second round tries "a (2).txt"; the last name tried carries
    // 1000.
    for (int n = 1; n <= kMaxSaveNames; ++n) {
        std::string candidate = n == 1 ? safe : stem + " (" + std::to_string(n) + ")";
        if (n > 1 && !extension.empty())
            candidate += "." + extension;
        std::string target = foundation::stringByAppendingPathComponent(folder, candidate);
        if (copyToNewFile(source, target))
            return target;
        // Other errors, such as a missing source or a full disk, would only repeat for each
        // further name.
        if (errno != EEXIST) {
            foundation::NSLog("document viewer: cannot save %s", safe.c_str());
            return {};
        }
    }
    return {};
}

std::string SavedDocument::save(const std::string& name)
{
    // Only the folder part of this path is used; saveToFolder works out the file name again and
    // refuses an unusable one.
    std::string target = pathToSavedFile(name);
    return saveToFolder(name, foundation::stringByDeletingLastPathComponent(target));
}

std::string SavedDocument::mimeTypeForFilename(const std::string& name)
{
    auto dot = name.find_last_of('.');
    // The last dot counts: "notes.v2.PDF" gives ".pdf" after lowercasing.
    if (dot == std::string::npos)
        return kOctetStream;
    const std::string extension = foundation::asciiLowercase(name.substr(dot));
    for (const auto& entry : kMimeTable)
        if (extension == entry.extension)
            return entry.type;
    return kOctetStream;
}
