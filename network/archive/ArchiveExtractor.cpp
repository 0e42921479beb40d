/*
 * Writes archive entries below one destination folder while limiting where they land and how much
 * they may write. safe_entry_name turns an entry's raw name into the relative form that makeFolder
 * and writeFile expect. Both walk down from the descriptor opened in the constructor, creating
 * missing folders and refusing links on the way. writeFile streams into a temporary file, checks
 * the limits at each piece and renames the file into place at the end. The bytes of finished files
 * add up in totalWritten_, so the cap holds for the whole archive; ExtractionSummary gathers the
 * results.
 */
#include "network/archive/ArchiveExtractor.h"

#include "platform/foundation/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

using foundation::FileDescriptor;

constexpr int kTempNameAttempts = 16;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

// Splits at slashes and drops empty parts: "a//b/" gives "a" and "b". An empty path gives no
// parts, which openFolders relies on to return the destination itself.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Takes the code as an argument so that a caller can save errno before a cleanup call overwrites
// it.
std::string errnoText(const std::string& what, int code)
{
    return what + ": " + std::strerror(code);
}

std::string temporaryName()
{
    static thread_local std::mt19937_64 random { std::random_device {}() };
    char name[40];
    // The name takes 12 + 16 + 5 = 33 characters plus the terminator, which fits the 40 bytes.
    std::snprintf(name, sizeof name, ".zv-extract-%016llx.part", static_cast<unsigned long long>(random()));
    return name;
}

// Counts the blocks open to unprivileged users. No value means the file system could not be asked,
// and callers then skip their space check.
std::optional<uint64_t> freeBytes(int fd)
{
    struct statvfs st;
    if (fstatvfs(fd, &st) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

} // namespace

ExtractionLimits& archive_extraction_limits()
{
    static ExtractionLimits limits;
    return limits;
}

// Counts one result. Only refused and failed entries reach the end, where the first such problem
// is kept and later ones are merely counted.
void ExtractionSummary::add(const EntryResult& result, const std::string& name)
{
    switch (result.status) {
    case EntryStatus::extracted:
        ++extracted;
        return;
    case EntryStatus::folder:
        ++folders;
        return;
    case EntryStatus::cancelled:
        cancelled = true;
        return;
    case EntryStatus::refused:
        ++refused;
        break;
    case EntryStatus::failed:
        ++failed;
        break;
    }
    if (firstProblem.empty())
        firstProblem = name + ": " + result.reason;
}

// Returns the cleaned relative name, or nothing if it must not be used. "a\.\b\" becomes "a/b"
// with isFolder set. Any ".." part is refused, even in "a/../b", which would stay inside; so are
// absolute names and names such as "./" that leave nothing over.
std::optional<std::string> safe_entry_name(std::string_view name, bool* isFolder)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string path(name);
    // Done before the other checks, so that a ".." or a leading separator written with backslashes
    // is caught too.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (isFolder)
        *isFolder = path.back() == '/';
    if (path.front() == '/')
        return std::nullopt;
    std::string safe;
    for (const auto& part : components(path)) {
        if (part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        if (!safe.empty())
            safe += '/';
        safe += part;
    }
    if (safe.empty())
        return std::nullopt;
    return safe;
}

// A folder that fails to open is not reported here; makeFolder and writeFile then fail for every
// entry.
ArchiveExtractor::ArchiveExtractor(const std::string& folder, uint64_t archiveBytes)
    : folder_(folder)
{
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto& limits = archive_extraction_limits();
    // The division tests for overflow before multiplying, so maxCompressionRatio must not be 0.
    uint64_t ratioCap = archiveBytes > UINT64_MAX / limits.maxCompressionRatio
        ? UINT64_MAX
        : archiveBytes * limits.maxCompressionRatio;
    // Small archives get at least ratioFreeBytes, large ones at most maxTotalBytes. With a ratio
    // of 100, a free amount of 10 MB and a maximum of 1000 MB, an archive of 50 KB may write 10
    // MB, one of 1 MB 100 MB, and one of 20 MB 1000 MB.
    totalCap_ = std::min(limits.maxTotalBytes, std::max(limits.ratioFreeBytes, ratioCap));
}

ArchiveExtractor::~ArchiveExtractor()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

// Returns a descriptor the caller must close, or -1 with reason and status filled in. Each part is
// opened relative to the one before and without following links, so a link among the folders
// cannot lead the walk elsewhere. The parts must not contain "..", which would climb out.
int ArchiveExtractor::openFolders(const std::string& relativeFolder, std::string* reason, EntryStatus* status)
{
    *status = EntryStatus::failed;
    // A copy, because the loop closes each folder once the next is open and folderFd_ has to
    // survive for later entries.
    int current = ::dup(folderFd_);
    if (current < 0) {
        *reason = errnoText("Cannot open the folder", errno);
        return -1;
    }
    for (const auto& part : components(relativeFolder)) {
        int next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is accepted, since something else may have created the name in the meantime;
            // the second openat decides whether it is a usable folder.
            if (::mkdirat(current, part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
                *reason = errnoText("Error: Create folder failed", errno);
                ::close(current);
                return -1;
            }
            next = ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            int code = errno;
            // Systems differ in which of the two codes they give for a link. Either one means
            // something other than a folder holds the name, which counts as refused and not as a
            // failure.
            bool inTheWay = code == ELOOP || code == ENOTDIR;
            *status = inTheWay ? EntryStatus::refused : EntryStatus::failed;
            *reason = inTheWay ? "\"" + part + "\" on the way is a link or a file"
                               : errnoText("Cannot open \"" + part + "\"", code);
            ::close(current);
            return -1;
        }
        ::close(current);
        current = next;
    }
    return current;
}

// Returns the problem, or nothing if the size is allowed. entryBytes is the size of the current
// entry alone; earlier entries are in totalWritten_.
std::optional<std::string> ArchiveExtractor::checkBudget(
    uint64_t entryBytes, std::optional<uint64_t> compressedSize) const
{
    const auto& limits = archive_extraction_limits();
    // Subtracts instead of adding so that huge sizes cannot wrap around. With a cap of 100 and 70
    // written, 30 more passes and 40 is refused, as 70 > 60.
    if (entryBytes > totalCap_ || totalWritten_ > totalCap_ - entryBytes)
        return "the archive would write more than " + std::to_string(totalCap_) + " bytes";
    // Entries up to ratioFreeBytes, or with unknown compressed size, skip the ratio test. Above
    // that, with a limit of 100 and 10 compressed bytes, 999 bytes pass (99) and 1000 are refused
    // (100).
    if (compressedSize && entryBytes > limits.ratioFreeBytes
        && (*compressedSize == 0 || entryBytes / *compressedSize >= limits.maxCompressionRatio))
        return "compression ratio over " + std::to_string(limits.maxCompressionRatio) + " to 1";
    return std::nullopt;
}

EntryResult ArchiveExtractor::makeFolder(const std::string& safeName)
{
    if (!isOpen())
        return { EntryStatus::failed, "", "the destination folder cannot be opened" };
    std::string reason;
    EntryStatus status;
    // Creates whatever is missing and also succeeds for a folder that already exists, so repeated
    // folder entries do no harm.
    int fd = openFolders(safeName, &reason, &status);
    if (fd < 0)
        return { status, "", reason };
    ::close(fd);
    return { EntryStatus::folder, folder_ + "/" + safeName, "" };
}

// The reader returns the number of bytes delivered, 0 at the end and a negative value on error.
// Until the rename nothing appears under the final name, so a failed entry leaves an existing file
// as it was; parent folders already created do remain.
EntryResult ArchiveExtractor::writeFile(const std::string& safeName, std::optional<uint64_t> declaredSize,
    std::optional<uint64_t> compressedSize, time_t mtime, const Reader& read, const CancelCheck& cancelled)
{
    if (!isOpen())
        return { EntryStatus::failed, "", "the destination folder cannot be opened" };
    const auto& limits = archive_extraction_limits();
    // Refuses on the declared size before any folder or file is created. Entries without one are
    // held only by the checks in the copy loop.
    if (declaredSize) {
        if (auto problem = checkBudget(*declaredSize, compressedSize))
            return { EntryStatus::refused, "", *problem };
        auto space = freeBytes(folderFd_);
        // The first comparison keeps the unsigned subtraction from wrapping. With 120 free and 50
        // in reserve, a declared 80 is refused because only 70 may be used.
        if (space && (*space < limits.freeSpaceReserve || *declaredSize > *space - limits.freeSpaceReserve))
            return { EntryStatus::refused, "", "not enough free space" };
    }

    size_t slash = safeName.rfind('/');
    std::string parent = slash == std::string::npos ? "" : safeName.substr(0, slash);
    std::string name = slash == std::string::npos ? safeName : safeName.substr(slash + 1);
    std::string reason;
    EntryStatus status;
    FileDescriptor dir(openFolders(parent, &reason, &status));
    if (!dir.isValid())
        return { status, "", reason };

    std::string temp;
    int fd = -1;
    // The temporary file sits in the target's own folder, so the final rename stays within one
    // file system. O_EXCL makes a name already taken fail with EEXIST, and only that error is
    // worth another try.
    for (int i = 0; i < kTempNameAttempts && fd < 0; ++i) {
        temp = temporaryName();
        fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd < 0 && errno != EEXIST)
            return { EntryStatus::failed, "", errnoText("Cannot create a file", errno) };
    }
    if (fd < 0)
        return { EntryStatus::failed, "", "Cannot create a temporary file" };
    FileDescriptor out(fd);
    // Ends a failed copy by closing and removing the temporary file. The reason is built before
    // this runs, so the cleanup cannot spoil the errno it reports.
    auto discard = [&](EntryStatus status, std::string why) {
        out.close();
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return EntryResult { status, "", std::move(why) };
    };

    std::vector<char> buffer(kCopyChunkBytes);
    uint64_t written = 0;
    for (bool first = true;; first = false) {
        std::string error;
        long n = read(buffer.data(), buffer.size(), &error);
        if (n < 0)
            return discard(EntryStatus::failed, error.empty() ? "read error" : error);
        if (n == 0)
            break;
        // Checked between pieces only, so an entry of one piece is never half cancelled.
        if (!first && cancelled && cancelled())
            return discard(EntryStatus::cancelled, "cancelled");
        // Counts the piece before it is written, so the limits stop it from reaching the disk. The
        // real size is checked here because the declared one may be absent or wrong.
        written += static_cast<uint64_t>(n);
        if (declaredSize && written > *declaredSize)
            return discard(EntryStatus::failed, "more data than the archive declares");
        if (auto problem = checkBudget(written, compressedSize))
            return discard(EntryStatus::refused, *problem);
        // Asked again for each piece, as free space shrinks with this copy and with anything else
        // that writes.
        auto space = freeBytes(dir.get());
        if (space && *space < limits.freeSpaceReserve)
            return discard(EntryStatus::refused, "not enough free space");
        if (!foundation::writeAll(out.get(), buffer.data(), static_cast<size_t>(n)))
            return discard(EntryStatus::failed, errnoText("Write failed", errno));
    }
    if (declaredSize && written != *declaredSize)
        return discard(EntryStatus::failed, "the entry is shorter than the archive declares");
    // Set after the last write, which would otherwise renew the time. An mtime of 0 leaves the
    // file with the time of writing.
    if (mtime != 0) {
        struct timespec times[2] = { { mtime, 0 }, { mtime, 0 } };
        // The date is a nicety; the content is what counts.
        (void)::futimens(out.get(), times);
    }
    // An existing file gives up its content only once the new content is on disk.
    struct stat existing;
    // Looks at the name itself, so a link there counts as existing even if its target is gone.
    bool replacing = ::fstatat(dir.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && ::fsync(out.get()) != 0)
        return discard(EntryStatus::failed, errnoText("Write failed", errno));
    // Closing can still report a write error, so it has to succeed before the file takes its final
    // name.
    if (!out.close())
        return discard(EntryStatus::failed, errnoText("Write failed", errno));
    // rename replaces a link of that name rather than writing where it points.
    if (::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
        int code = errno;
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return { EntryStatus::failed, "", errnoText("Cannot move the file into place", code) };
    }
    // Added only now: checkBudget already adds the running entry to this total, and a discarded
    // entry must not use up the budget of later ones.
    totalWritten_ += written;
    return { EntryStatus::extracted, folder_ + "/" + safeName, "" };
}
