#pragma once
// Writes archive entries into one folder and nowhere else. Entry names are checked and
// normalised; every folder on the way is opened without following links; a file is written
// under a temporary name beside its place and renamed over whatever has its name (a file or a
// link, never what a link points to), so a failed entry leaves the old file whole; output is
// bounded by the free space, a total cap and a compression-ratio cap. One extractor serves one
// extraction on one thread.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What became of one entry.
enum class EntryStatus {
    extracted, // the file is at `path`, in place of any file that had its name
    folder, // the folder exists now
    refused, // unsafe: a name outside the folder, a link, a device, over a size cap
    failed, // password-protected, damaged, unreadable, or the disk refused the write
    cancelled, // stopped by the user; nothing of the entry stays
};

struct EntryResult {
    EntryStatus status = EntryStatus::failed;
    // Where the entry now is (files and folders).
    std::string path;
    // Why it was refused or failed.
    std::string reason;

    bool ok() const { return status == EntryStatus::extracted || status == EntryStatus::folder; }
};

// The counts of one Extract All, as they happened.
struct ExtractionSummary {
    int total = 0; // entries in the archive
    int extracted = 0;
    int folders = 0;
    int refused = 0;
    int failed = 0;
    bool cancelled = false;
    // The first refusal or failure, for the report.
    std::string firstProblem;

    void add(const EntryResult& result, const std::string& name);
    int succeeded() const { return extracted + folders; }
    bool complete() const { return !cancelled && refused == 0 && failed == 0; }
};

// Caps on what an archive may write; process-wide so a test can lower them.
struct ExtractionLimits {
    // Output of one extraction, whatever the archive says.
    uint64_t maxTotalBytes = 64ull << 30;
    // Output per byte of compressed input; deflate cannot pass about 1032 to 1, real files stay
    // far below 100.
    uint64_t maxCompressionRatio = 250;
    // Output that any archive may produce whatever its ratio (small files of zeros compress well).
    uint64_t ratioFreeBytes = 1ull << 20;
    // Left free on the disk.
    uint64_t freeSpaceReserve = 64ull << 20;
};
ExtractionLimits& archive_extraction_limits();

// The entry name as a relative path of plain components: backslashes become slashes, empty and
// "." components go; nothing for an empty name, an absolute one, one with ".." or a NUL byte.
// `isFolder` tells whether the name ended in a separator.
std::optional<std::string> safe_entry_name(std::string_view name, bool* isFolder = nullptr);

class ArchiveExtractor {
public:
    // Reads up to `size` bytes of entry data: the count, 0 at the end, negative on an error
    // (with `error` set).
    using Reader = std::function<long(char* buffer, size_t size, std::string* error)>;
    using CancelCheck = std::function<bool()>;

    // `archiveBytes` is the archive's size, for the ratio cap over the whole extraction.
    ArchiveExtractor(const std::string& folder, uint64_t archiveBytes);
    ~ArchiveExtractor();
    ArchiveExtractor(const ArchiveExtractor&) = delete;
    ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;

    // False when the folder cannot be opened; every entry then fails.
    bool isOpen() const { return folderFd_ >= 0; }

    EntryResult makeFolder(const std::string& safeName);
    // `declaredSize` and `compressedSize` are what the archive says, when it says it; the data
    // must come to exactly the declared size. `mtime` 0 keeps the time of writing.
    EntryResult writeFile(const std::string& safeName, std::optional<uint64_t> declaredSize,
        std::optional<uint64_t> compressedSize, time_t mtime, const Reader& read, const CancelCheck& cancelled);

    uint64_t bytesWritten() const { return totalWritten_; }

    static constexpr size_t kCopyChunkBytes = 64 * 1024;

private:
    // Opens (creating as needed) the folders of `relativeFolder` below the archive's folder,
    // never following a link; -1 with `reason` and `status` set when that cannot be done (refused
    // when a link or a file is in the way).
    int openFolders(const std::string& relativeFolder, std::string* reason, EntryStatus* status);
    std::optional<std::string> checkBudget(uint64_t entryBytes, std::optional<uint64_t> compressedSize) const;

    std::string folder_;
    int folderFd_ = -1;
    uint64_t totalCap_ = 0;
    uint64_t totalWritten_ = 0;
};
