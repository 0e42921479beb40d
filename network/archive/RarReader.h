#pragma once
// Rar archives (versions 4 and 5) through libarchive. Entry data is streamed to the
// destination, never held whole in memory.

#include "network/archive/ArchiveReader.h"

#include <memory>
#include <string>

class RarReader : public ArchiveReader {
public:
    // Null when the file is not a readable rar archive.
    static std::unique_ptr<RarReader> open(const std::string& path);

    EntryResult extractEntryAtIndex(size_t index, const std::string& folder) override;
    ExtractionSummary extractAll(
        const std::string& folder, const ProgressTick& tick, const ArchiveExtractor::CancelCheck& cancelled) override;

    // True when the listing stopped early at damage; the names before it are kept.
    bool listingIncomplete() const { return listingIncomplete_; }

    static constexpr size_t kReadBlockBytes = 64 * 1024;

private:
    explicit RarReader(std::string path)
        : ArchiveReader(std::move(path))
    {
    }
    bool listingIncomplete_ = false;
};
