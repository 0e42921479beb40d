#include "network/archive/RarReader.h"

#include <archive.h>
#include <archive_entry.h>

namespace {

struct RarFile {
    struct archive* handle = archive_read_new();
    bool opened = false;
    explicit RarFile(const std::string& path)
    {
        if (!handle)
            return;
        archive_read_support_format_rar(handle);
        archive_read_support_format_rar5(handle);
        opened = archive_read_open_filename(handle, path.c_str(), RarReader::kReadBlockBytes) == ARCHIVE_OK;
    }
    ~RarFile()
    {
        if (handle)
            archive_read_free(handle);
    }
    RarFile(const RarFile&) = delete;
    RarFile& operator=(const RarFile&) = delete;

    // The next header, or null at the end; `damaged` tells the end came from an error.
    struct archive_entry* next(bool* damaged)
    {
        struct archive_entry* entry = nullptr;
        int status = archive_read_next_header(handle, &entry);
        *damaged = status != ARCHIVE_OK && status != ARCHIVE_WARN && status != ARCHIVE_EOF;
        return status == ARCHIVE_OK || status == ARCHIVE_WARN ? entry : nullptr;
    }
    std::string error() const
    {
        const char* text = archive_error_string(handle);
        return text ? text : "the archive is damaged";
    }
};

std::string entryName(struct archive_entry* entry)
{
    const char* name = archive_entry_pathname_utf8(entry);
    if (!name)
        name = archive_entry_pathname(entry);
    return archive_display_name(name ? name : "");
}

ArchiveReader::EntryInfo entryInfo(struct archive_entry* entry)
{
    ArchiveReader::EntryInfo info;
    info.name = entryName(entry);
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        info.kind = archive_entry_hardlink(entry) ? ArchiveReader::EntryKind::link : ArchiveReader::EntryKind::file;
        break;
    case AE_IFDIR:
        info.kind = ArchiveReader::EntryKind::folder;
        break;
    case AE_IFLNK:
        info.kind = ArchiveReader::EntryKind::link;
        break;
    default:
        info.kind = ArchiveReader::EntryKind::special;
        break;
    }
    info.encrypted = archive_entry_is_encrypted(entry) != 0;
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0)
        info.size = static_cast<uint64_t>(archive_entry_size(entry));
    if (archive_entry_mtime_is_set(entry))
        info.mtime = archive_entry_mtime(entry);
    return info;
}

EntryResult extractCurrent(RarFile& rar, struct archive_entry* entry, ArchiveExtractor& extractor,
    const ArchiveExtractor::CancelCheck& cancelled)
{
    ArchiveExtractor::Reader read = [&](char* buffer, size_t size, std::string* error) -> long {
        la_ssize_t n = archive_read_data(rar.handle, buffer, size);
        if (n < 0) {
            *error = rar.error();
            return -1;
        }
        return static_cast<long>(n);
    };
    return ArchiveReader::extractEntry(extractor, entryInfo(entry), read, cancelled);
}

} // namespace

std::unique_ptr<RarReader> RarReader::open(const std::string& path)
{
    RarFile rar(path);
    if (!rar.opened)
        return nullptr;
    std::unique_ptr<RarReader> reader(new RarReader(path));
    bool damaged = false;
    while (auto* entry = rar.next(&damaged))
        reader->names_.push_back(entryName(entry));
    if (damaged) {
        if (reader->names_.empty())
            return nullptr;
        reader->listingIncomplete_ = true;
    }
    return reader;
}

EntryResult RarReader::extractEntryAtIndex(size_t index, const std::string& folder)
{
    if (index >= names_.size())
        return { EntryStatus::failed, "", "no such entry" };
    RarFile rar(path_);
    if (!rar.opened)
        return { EntryStatus::failed, "", "the archive cannot be opened" };
    bool damaged = false;
    struct archive_entry* entry = nullptr;
    for (size_t i = 0; i <= index; ++i)
        if (!(entry = rar.next(&damaged)))
            break;
    if (!entry)
        return { EntryStatus::failed, "", damaged ? rar.error() : "the archive has changed since it was listed" };
    if (entryName(entry) != names_[index])
        return { EntryStatus::failed, "", "the archive has changed since it was listed" };
    ArchiveExtractor extractor(folder, archiveBytes());
    return extractCurrent(rar, entry, extractor, nullptr);
}

ExtractionSummary RarReader::extractAll(
    const std::string& folder, const ProgressTick& tick, const ArchiveExtractor::CancelCheck& cancelled)
{
    ExtractionSummary summary;
    summary.total = static_cast<int>(names_.size());
    RarFile rar(path_);
    if (!rar.opened) {
        summary.add({ EntryStatus::failed, "", "the archive cannot be opened" }, path_);
        return summary;
    }
    ArchiveExtractor extractor(folder, archiveBytes());
    for (size_t i = 0; i < names_.size(); ++i) {
        if (tick && tick() != 0) {
            summary.cancelled = true;
            break;
        }
        bool damaged = false;
        auto* entry = rar.next(&damaged);
        if (!entry) {
            summary.add({ EntryStatus::failed, "", damaged ? rar.error() : "the archive ended early" }, names_[i]);
            break;
        }
        auto result = extractCurrent(rar, entry, extractor, cancelled);
        summary.add(result, names_[i]);
        if (result.status == EntryStatus::cancelled)
            break;
    }
    return summary;
}
