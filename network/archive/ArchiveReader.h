#pragma once
// What the archive screen needs of a zip or rar reader: the entry names in archive order,
// one entry extracted, and all entries extracted with a progress hook. Every extraction opens
// the archive anew, so the screen's listing and a worker's Extract All never share a handle.

#include "network/archive/ArchiveExtractor.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ArchiveReader {
public:
    // Called before each entry; non-zero stops the extraction there.
    using ProgressTick = std::function<int()>;

    virtual ~ArchiveReader() = default;

    const std::string& path() const { return path_; }
    // One name per entry as shown to the user: decoded to UTF-8, backslashes turned into slashes.
    const std::vector<std::string>& entryNames() const { return names_; }

    // Extracts entry `index` of the listing into `folder`.
    virtual EntryResult extractEntryAtIndex(size_t index, const std::string& folder) = 0;
    // Extracts every entry in archive order into `folder`; `cancelled` is also asked between the
    // pieces of a large entry, whose part is then removed.
    virtual ExtractionSummary extractAll(
        const std::string& folder, const ProgressTick& tick, const ArchiveExtractor::CancelCheck& cancelled)
        = 0;

    // One entry as the archive describes it.
    enum class EntryKind { file, folder, link, special };
    struct EntryInfo {
        std::string name; // as listed
        EntryKind kind = EntryKind::file;
        bool encrypted = false;
        std::optional<uint64_t> size;
        std::optional<uint64_t> compressedSize;
        time_t mtime = 0;
    };
    // Checks the entry and writes it through `extractor`: unsafe names and kinds are refused,
    // password-protected entries fail, folders are made, files are streamed from `read`.
    static EntryResult extractEntry(ArchiveExtractor& extractor, const EntryInfo& info,
        const ArchiveExtractor::Reader& read, const ArchiveExtractor::CancelCheck& cancelled);

protected:
    explicit ArchiveReader(std::string path)
        : path_(std::move(path))
    {
    }

    // The archive's size in bytes (0 when it cannot be read).
    uint64_t archiveBytes() const;

    std::string path_;
    std::vector<std::string> names_;
};

// Backslashes turned into slashes, as entry names are shown.
std::string archive_display_name(std::string name);
