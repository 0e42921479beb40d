/*
 * Carries out file operations on POSIX calls and holds the path string helpers that the rest of
 * the foundation builds on. Public operations check their arguments, hand the work to
 * errno-returning helpers and turn a failing code into a user-readable FileError through one
 * function. Copying and moving refuse an existing destination, and a move falls back to copy and
 * remove when the two paths lie on different file systems. The path helpers mostly work on text
 * alone, and many of them first collapse repeated slashes and drop trailing ones.
 */
#include "platform/foundation/FileManager.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PathConfinement.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

constexpr size_t copyChunk = 1 << 16;
constexpr mode_t newFolderMode = 0777; // narrowed by the umask

std::string errnoText(int code)
{
    return std::strerror(code);
}

std::string suggestionFor(int code)
{
    switch (code) {
    case EEXIST:
    case ENOTEMPTY:
        return "Choose another name, or move the existing item away first.";
    case ENOENT:
        return "Check that the item and the folder it is in still exist.";
    case ENOSPC:
    case EDQUOT:
        return "Free some space and try again.";
    case ENOTDIR:
        return "Check that every folder in the path is a folder and not a file.";
    case EISDIR:
        return "Choose a file, not a folder.";
    default:
        return "Check that the folder exists and is writable.";
    }
}

// Fills `error` when the caller gave one and returns false, so that a failing method can return
// this call directly.
bool fail(FileError* error, int code, const std::string& verb, const std::string& path)
{
    if (error) {
        error->code = code;
        std::string name = lastPathComponent(path);
        error->description = "“" + name + "” couldn’t be " + verb + ". (" + errnoText(code) + ")";
        error->reason = errnoText(code);
        error->suggestion = suggestionFor(code);
    }
    // Set last, since building the texts above may change errno.
    errno = code;
    return false;
}

// Removes `name` in the folder `dirFd` and, when it is a real folder (never a link), all it
// holds. Works on descriptors so that a link swapped in mid-way is not followed.
int removeAt(int dirFd, const char* name)
{
    // Try it as a plain item first: this also removes a link without touching its target. A folder
    // is refused with EISDIR on Linux, or EPERM as POSIX has it, and goes on below.
    if (::unlinkat(dirFd, name, 0) == 0)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW refuses a link put in the folder's place; that is reported as not being a folder.
    if (fd < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    // On success the stream owns `fd`, and closedir closes it. Only when this fails must it be
    // closed by hand. One descriptor stays open per level of nesting.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        int code = errno;
        ::close(fd);
        return code;
    }
    int result = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // A failing child does not stop the loop: its siblings are still removed, and the first
        // error is the one reported.
        int code = removeAt(fd, entry->d_name);
        if (code != 0 && result == 0)
            result = code;
    }
    ::closedir(dir);
    if (result != 0)
        return result;
    // Reached only when every child was removed without an error, since only an empty folder can
    // be taken away.
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0)
        return errno;
    return 0;
}

// Copies `from` (not following a final link) to the new item `to`; 0 or an errno.
int copyItem(const std::string& from, const std::string& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode)) {
        // readlink adds no terminator and returns the length, to which the text is cut below. The
        // link is recreated with the same target text, so a relative link now counts from its new
        // place.
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        target.resize(static_cast<size_t>(n));
        return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) {
        // The owner gets full access while the folder is being filled, otherwise the copy of a
        // read-only folder could not take its contents. A source of mode 0555 is created as 0755
        // less the umask, and the chmod after the loop brings it back to 0555.
        if (::mkdir(to.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
            return errno;
        DIR* dir = ::opendir(from.c_str());
        if (!dir)
            return errno;
        int result = 0;
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // Unlike removal, copying stops at the first failure.
            result = copyItem(from + "/" + entry->d_name, to + "/" + entry->d_name);
            if (result != 0)
                break;
        }
        ::closedir(dir);
        ::chmod(to.c_str(), st.st_mode & 07777);
        return result;
    }
    // Devices, pipes and sockets are not copied, and meeting one inside a folder fails the whole
    // copy.
    if (!S_ISREG(st.st_mode))
        return ENOTSUP;
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0)
        return errno;
    // O_EXCL: a copy never replaces what is there.
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0)
        return errno;
    std::string buffer(copyChunk, '\0');
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), static_cast<size_t>(n)))
            return errno;
    }
    // Some write errors show up only at fsync or close, so the copy counts as done only after both
    // succeed. A move relies on this before it removes the source.
    if (::fsync(out.get()) != 0)
        return errno;
    if (!out.close())
        return errno;
    return 0;
}

std::string userName(uid_t uid)
{
    char buffer[1024];
    passwd entry;
    passwd* found = nullptr;
    // The name lies in `buffer` and is copied by the return. An account without an entry is shown
    // by its number.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid)
{
    char buffer[1024];
    group entry;
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

// Collapses runs of slashes and drops a trailing one, as the platform's path methods do.
std::string standardSlashes(const std::string& path)
{
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !result.empty() && result.back() == '/')
            continue;
        result += c;
    }
    return withoutTrailingSlashes(result);
}

// Whether `to` would lie below the folder `from`, links resolved.
bool isInside(const std::string& from, const std::string& to)
{
    // `to` need not exist yet, so its parent is resolved and the last name put back. With a link
    // /l to /a, copying /a to /l/x gives the target /a/x, which lies inside /a although the given
    // texts do not show it.
    const std::string folder = stringByDeletingLastPathComponent(to);
    std::optional<std::string> source = realPath(from), parent = realPath(folder.empty() ? "." : folder);
    // When either side cannot be resolved the answer is no, and the operation that follows reports
    // its own error.
    if (!source || !parent)
        return false;
    std::string target = stringByAppendingPathComponent(*parent, lastPathComponent(to));
    return target != *source && isPathInside(target, *source);
}

} // namespace

FileManager& FileManager::defaultManager()
{
    static FileManager manager;
    return manager;
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const
{
    struct stat st;
    // stat follows links, so a link whose target is gone counts as absent. `isDirectory` is left
    // untouched when the result is false.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileManager::restrictToOwner(const std::string& path)
{
    struct stat st;
    // A missing item or one owned by another user is left alone and still reported as success;
    // false means only that chmod failed.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || st.st_uid != ::getuid())
        return true;
    // A folder becomes 0700 and a regular file 0600, which also drops execute bits. Other kinds,
    // links among them, keep their mode, so the chmod below, which would follow a link, is not
    // reached for them.
    mode_t wanted = S_ISDIR(st.st_mode) ? S_IRWXU : S_ISREG(st.st_mode) ? (S_IRUSR | S_IWUSR) : st.st_mode & 07777;
    if ((st.st_mode & 07777) == wanted)
        return true;
    return ::chmod(path.c_str(), wanted) == 0;
}

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, FileError* error)
{
    if (path.empty())
        return fail(error, ENOENT, "created", path);
    if (!withIntermediateDirectories) {
        // In this mode an existing folder is an error, while the mode with intermediate folders
        // accepts it.
        if (::mkdir(path.c_str(), newFolderMode) != 0)
            return fail(error, errno, "created", path);
        return true;
    }
    std::string clean = standardSlashes(path);
    // Makes each prefix in turn: "/a/b" gives "/a" at position 2 and "/a/b" at position 4.
    // Starting at 1 skips the empty prefix before a leading slash. Folders made before a failure
    // stay.
    for (size_t pos = 1; pos <= clean.size(); ++pos) {
        if (pos != clean.size() && clean[pos] != '/')
            continue;
        std::string prefix = clean.substr(0, pos);
        // Creating first and looking afterwards means that a folder made meanwhile by another
        // process does no harm.
        if (::mkdir(prefix.c_str(), newFolderMode) == 0)
            continue;
        int code = errno;
        struct stat st;
        // A parent on a read-only or protected place may answer with one of these codes although
        // it exists, so an existing folder is accepted for all of them.
        if (code == EEXIST || code == EACCES || code == EPERM || code == EROFS) {
            if (::stat(prefix.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode))
                    continue;
                // A non-folder at the full path is a name already taken; one earlier in the path
                // is a component that cannot be entered.
                code = pos == clean.size() ? EEXIST : ENOTDIR;
            }
        }
        return fail(error, code, "created", path);
    }
    return true;
}

bool FileManager::copyItemAtPath(const std::string& from, const std::string& to, FileError* error)
{
    struct stat st;
    // lstat, so that even a link with a missing target counts as an occupied destination.
    if (::lstat(to.c_str(), &st) == 0)
        return fail(error, EEXIST, "copied", from);
    if (::lstat(from.c_str(), &st) != 0)
        return fail(error, errno, "copied", from);
    // A folder copied into itself would never end.
    if (S_ISDIR(st.st_mode) && isInside(from, to))
        return fail(error, EINVAL, "copied", from);
    int code = copyItem(from, to);
    if (code != 0) {
        // Only what this copy created is there: take the partial copy away.
        if (code != EEXIST)
            removeAt(AT_FDCWD, to.c_str());
        return fail(error, code, "copied", from);
    }
    return true;
}

bool FileManager::moveItemAtPath(const std::string& from, const std::string& to, FileError* error)
{
    // The kernel checks the destination and renames in one step, so nothing can slip in between.
    // The usual case ends here.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int code = errno;
    // EINVAL is also the answer for moving a folder into itself. Then the claim is made below, the
    // plain rename fails with EINVAL again, and the claim is withdrawn.
    if (code == EINVAL || code == ENOSYS) {
        // The file system has no exclusive rename: claim the name first, then move onto the
        // claim, so an item that appears meanwhile is still never replaced.
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0)
            return fail(error, errno, "moved", from);
        if (!S_ISDIR(st.st_mode)) {
            // link fails when the name exists, which makes it the claim: the file has both names
            // for a moment, then loses the old one.
            if (::link(from.c_str(), to.c_str()) == 0) {
                ::unlink(from.c_str());
                return true;
            }
            code = errno;
            if (code != EXDEV && code != EPERM)
                return fail(error, code, "moved", from);
        } else {
            // rename may replace a folder only if it is empty, so the empty claim gives way, but
            // one that someone has filled meanwhile does not.
            if (::mkdir(to.c_str(), 0700) != 0)
                return fail(error, errno, "moved", from);
            if (::rename(from.c_str(), to.c_str()) == 0)
                return true;
            code = errno;
            ::rmdir(to.c_str());
            if (code != EXDEV)
                return fail(error, code, "moved", from);
        }
    }
    if (code != EXDEV)
        return fail(error, code, "moved", from);
    // Across file systems: copy (which never replaces), then remove the source.
    FileError copyError;
    // A separate error object is used so that the caller's is written only on failure.
    if (!copyItemAtPath(from, to, &copyError)) {
        if (error)
            *error = copyError;
        return false;
    }
    // If this fails, the finished copy stays at `to` and the move is still reported as failed.
    int removeCode = removeAt(AT_FDCWD, from.c_str());
    if (removeCode != 0)
        return fail(error, removeCode, "moved", from);
    return true;
}

bool FileManager::removeItemAtPath(const std::string& path, FileError* error)
{
    if (path.empty())
        return fail(error, ENOENT, "removed", path);
    // With a trailing slash, the path of a link would be resolved to the folder behind it instead
    // of naming the link.
    int code = removeAt(AT_FDCWD, withoutTrailingSlashes(path).c_str());
    if (code != 0)
        return fail(error, code, "removed", path);
    return true;
}

std::optional<FileAttributes> FileManager::attributesOfItemAtPath(const std::string& path, FileError* error) const
{
    struct stat st;
    // Describes a link itself and not its target, unlike fileExistsAtPath.
    if (::lstat(path.c_str(), &st) != 0) {
        fail(error, errno, "read", path);
        return std::nullopt;
    }
    FileAttributes attributes;
    if (S_ISREG(st.st_mode))
        attributes.type = FileType::Regular;
    else if (S_ISDIR(st.st_mode))
        attributes.type = FileType::Directory;
    else if (S_ISLNK(st.st_mode))
        attributes.type = FileType::SymbolicLink;
    attributes.size = static_cast<uint64_t>(st.st_size);
    // Seconds since the Unix epoch, with the nanoseconds as the fraction.
    attributes.modificationDate = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    attributes.posixPermissions = st.st_mode & 07777;
    attributes.ownerAccountName = userName(st.st_uid);
    attributes.groupOwnerAccountName = groupName(st.st_gid);
    return attributes;
}

std::optional<std::vector<std::string>> FileManager::contentsOfDirectoryAtPath(
    const std::string& path, FileError* error) const
{
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        fail(error, errno, "opened", path);
        return std::nullopt;
    }
    std::vector<std::string> names;
    // Bare names in the order the system returns them, unsorted and with hidden entries included.
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

std::optional<std::string> FileManager::contentsAtPath(const std::string& path) const
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st;
    // Checked on the open descriptor, so the test and the reading concern the same file. A folder
    // or device gives no contents, while an empty file gives an empty string.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::string contents;
    // The size is only a hint; reading goes on to the end of the file, even if it has grown since.
    contents.reserve(static_cast<size_t>(st.st_size));
    std::string buffer(copyChunk, '\0');
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        contents.append(buffer.data(), static_cast<size_t>(n));
    }
    return contents;
}

bool FileManager::createFileAtPath(const std::string& path, const std::string& contents)
{
    return writeFileAtomically(path, contents);
}

std::string withoutTrailingSlashes(const std::string& path)
{
    size_t end = path.size();
    // Stops at one character so that the root "/" survives; an empty path stays empty.
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

std::string normalizedPath(const std::string& path)
{
    std::error_code error;
    // Resolves links in the part of the path that exists and tidies the rest as text. On an error
    // the whole path is tidied as text only, with links left in.
    std::filesystem::path result = std::filesystem::weakly_canonical(path, error);
    if (error)
        result = std::filesystem::path(path).lexically_normal();
    return withoutTrailingSlashes(result.string());
}

std::string lastPathComponent(const std::string& path)
{
    // Trailing slashes do not count: "/a/b/" gives "b". The root gives "/".
    std::string clean = withoutTrailingSlashes(path);
    if (clean == "/")
        return clean;
    size_t slash = clean.rfind('/');
    return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

std::string stringByDeletingLastPathComponent(const std::string& path)
{
    std::string clean = standardSlashes(path);
    if (clean == "/")
        return clean;
    size_t slash = clean.rfind('/');
    // A bare name has no parent and gives the empty string, which callers must handle; "/a" gives
    // "/", and "/a/b" gives "/a".
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return clean.substr(0, slash);
}

std::string pathExtension(const std::string& path)
{
    std::string name = lastPathComponent(path);
    size_t dot = name.rfind('.');
    // A leading dot names a hidden file; it starts no extension.
    if (dot == std::string::npos || dot == 0 || name == "/")
        return "";
    // Only the last dot counts: "a.tar.gz" gives "gz", and "name." gives the empty string.
    return name.substr(dot + 1);
}

std::string lowercasePathExtension(const std::string& path)
{
    return asciiLowercase(pathExtension(path));
}

std::string lowercaseURLPathExtension(const std::string& url)
{
    // The query and fragment go first, so that dots and slashes in them are not taken for part of
    // the path.
    std::string path = url.substr(0, url.find_first_of("?#"));
    if (auto scheme = path.find("://"); scheme != std::string::npos) {
        auto slash = path.find('/', scheme + 3);
        // Drops the host, so that the ending of a bare host name is not mistaken for a file
        // extension.
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    return lowercasePathExtension(path);
}

std::string stringByDeletingPathExtension(const std::string& path)
{
    std::string clean = standardSlashes(path);
    std::string extension = pathExtension(clean);
    size_t nameStart = clean.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = clean.rfind('.');
    // A dot at or before the start of the name belongs to a folder or a hidden file: "/a.b/c" and
    // "/a/.profile" come back unchanged. A lone trailing dot is removed, so "name." gives "name".
    if (dot == std::string::npos || dot <= nameStart || (extension.empty() && dot + 1 != clean.size()))
        return clean;
    return clean.substr(0, dot);
}

std::string stringByAppendingPathComponent(const std::string& path, const std::string& component)
{
    if (path.empty())
        return standardSlashes(component);
    if (component.empty())
        return standardSlashes(path);
    // A leading slash in `component` does not restart the path: "a" and "/b/" give "a/b".
    return standardSlashes(path + "/" + component);
}

} // namespace foundation
