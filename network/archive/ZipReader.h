#pragma once
// Zip archives through minizip. The names are decoded once, the same way for the listing and
// for extraction, and entries are checked against their CRC.

#include "network/archive/ArchiveReader.h"

#include <memory>
#include <string>
#include <string_view>

class ZipReader : public ArchiveReader {
public:
    // Null when the file is not a readable zip archive.
    static std::unique_ptr<ZipReader> open(const std::string& path);

    EntryResult extractEntryAtIndex(size_t index, const std::string& folder) override;
    ExtractionSummary extractAll(
        const std::string& folder, const ProgressTick& tick, const ArchiveExtractor::CancelCheck& cancelled) override;

    // The general-purpose flag bit of a password-protected entry.
    static constexpr unsigned long kFlagEncrypted = 0x0001;

private:
    explicit ZipReader(std::string path)
        : ArchiveReader(std::move(path))
    {
    }
};

// An entry name's bytes as UTF-8: kept when they are valid UTF-8 (many writers store it without
// setting the entry's UTF-8 flag), else read as code page 437.
std::string zip_decode_name(std::string_view bytes);
