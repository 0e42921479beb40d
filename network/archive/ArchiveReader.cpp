#include "network/archive/ArchiveReader.h"

#include <algorithm>
#include <sys/stat.h>

std::string archive_display_name(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

uint64_t ArchiveReader::archiveBytes() const
{
    struct stat st;
    if (stat(path_.c_str(), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

EntryResult ArchiveReader::extractEntry(ArchiveExtractor& extractor, const EntryInfo& info,
    const ArchiveExtractor::Reader& read, const ArchiveExtractor::CancelCheck& cancelled)
{
    bool namedAsFolder = false;
    auto safe = safe_entry_name(info.name, &namedAsFolder);
    if (!safe)
        return { EntryStatus::refused, "", "the name points outside the archive's folder" };
    switch (info.kind) {
    case EntryKind::link:
        return { EntryStatus::refused, "", "links are not extracted" };
    case EntryKind::special:
        return { EntryStatus::refused, "", "devices and other special files are not extracted" };
    case EntryKind::folder:
        return extractor.makeFolder(*safe);
    case EntryKind::file:
        break;
    }
    if (namedAsFolder)
        return extractor.makeFolder(*safe);
    if (info.encrypted)
        return { EntryStatus::failed, "", "the entry is password-protected" };
    return extractor.writeFile(*safe, info.size, info.compressedSize, info.mtime, read, cancelled);
}
