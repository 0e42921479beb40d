#include "network/archive/ZipReader.h"

#include "platform/foundation/StringEncoding.h"

#include <fstream>
#include <sys/stat.h>
#include <unzip.h>
#include <vector>

namespace {

// Host system of "version made by" whose external attributes carry a Unix mode.
constexpr unsigned kHostUnix = 3;
constexpr unsigned long kDosDirectoryAttribute = 0x10;

struct ZipFile {
    unzFile handle;
    explicit ZipFile(const std::string& path)
        : handle(unzOpen64(path.c_str()))
    {
    }
    ~ZipFile()
    {
        if (handle)
            unzClose(handle);
    }
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;
};

time_t dosTime(const unz_file_info64& info)
{
    if (info.dosDate == 0)
        return 0;
    struct tm t = {};
    t.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    t.tm_min = static_cast<int>(info.tmu_date.tm_min);
    t.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    t.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    t.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    t.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    t.tm_isdst = -1;
    time_t result = mktime(&t);
    return result == static_cast<time_t>(-1) ? 0 : result;
}

// The current entry's information; false when the central directory is damaged.
bool currentEntry(unzFile zip, unz_file_info64& info, std::string& name)
{
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::vector<char> bytes(info.size_filename + 1);
    if (unzGetCurrentFileInfo64(zip, &info, bytes.data(), bytes.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name = archive_display_name(zip_decode_name(std::string_view(bytes.data(), info.size_filename)));
    return true;
}

// minizip refuses an archive without entries: only the end record, "PK\5\6", no entries,
// then its comment.
bool isEmptyZip(const std::string& path)
{
    constexpr size_t kEndRecordBytes = 22;
    std::ifstream in(path, std::ios::binary);
    std::string bytes(kEndRecordBytes, '\0');
    if (!in.read(bytes.data(), kEndRecordBytes) || bytes.compare(0, 4, "PK\5\6") != 0)
        return false;
    auto u16 = [&](size_t at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    size_t commentBytes = static_cast<size_t>(u16(20));
    in.seekg(0, std::ios::end);
    return u16(8) == 0 && u16(10) == 0 && static_cast<size_t>(in.tellg()) == kEndRecordBytes + commentBytes;
}

} // namespace

std::string zip_decode_name(std::string_view bytes)
{
    if (foundation::isValidUTF8(bytes))
        return std::string(bytes);
    if (auto text = foundation::convertToUTF8(bytes, "CP437"))
        return *text;
    if (auto text = foundation::convertToUTF8(bytes, "ISO-8859-1"))
        return *text;
    return std::string(bytes);
}

std::unique_ptr<ZipReader> ZipReader::open(const std::string& path)
{
    ZipFile zip(path);
    if (!zip.handle)
        return isEmptyZip(path) ? std::unique_ptr<ZipReader>(new ZipReader(path)) : nullptr;
    std::unique_ptr<ZipReader> reader(new ZipReader(path));
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip.handle, &global) != UNZ_OK)
        return nullptr;
    // An empty archive has no first entry to go to.
    if (global.number_entry == 0)
        return reader;
    int status = unzGoToFirstFile(zip.handle);
    while (status == UNZ_OK) {
        unz_file_info64 info;
        std::string name;
        if (!currentEntry(zip.handle, info, name))
            return nullptr;
        reader->names_.push_back(std::move(name));
        status = unzGoToNextFile(zip.handle);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE)
        return nullptr;
    return reader;
}

namespace {

ArchiveReader::EntryKind entryKind(const unz_file_info64& info)
{
    if ((info.version >> 8) == kHostUnix) {
        auto mode = static_cast<mode_t>(info.external_fa >> 16);
        if (S_ISLNK(mode))
            return ArchiveReader::EntryKind::link;
        if (S_ISDIR(mode))
            return ArchiveReader::EntryKind::folder;
        // Some writers leave the type bits out: permissions alone mean a plain file.
        if ((mode & S_IFMT) != 0 && !S_ISREG(mode))
            return ArchiveReader::EntryKind::special;
    } else if (info.external_fa & kDosDirectoryAttribute) {
        return ArchiveReader::EntryKind::folder;
    }
    return ArchiveReader::EntryKind::file;
}

// Extracts the zip's current entry, streaming its data and checking its CRC at the end.
EntryResult extractCurrent(unzFile zip, const unz_file_info64& info, const std::string& name,
    ArchiveExtractor& extractor, const ArchiveExtractor::CancelCheck& cancelled)
{
    ArchiveReader::EntryInfo entry;
    entry.name = name;
    entry.kind = entryKind(info);
    entry.encrypted = (info.flag & ZipReader::kFlagEncrypted) != 0;
    entry.size = info.uncompressed_size;
    entry.compressedSize = info.compressed_size;
    entry.mtime = dosTime(info);
    bool open = false;
    ArchiveExtractor::Reader read = [&](char* buffer, size_t size, std::string* error) -> long {
        if (!open) {
            if (unzOpenCurrentFile(zip) != UNZ_OK) {
                *error = "the entry is damaged or uses an unsupported compression method";
                return -1;
            }
            open = true;
        }
        int n = unzReadCurrentFile(zip, buffer, static_cast<unsigned>(size));
        if (n < 0) {
            *error = "the entry's data is damaged";
            return -1;
        }
        if (n == 0) {
            open = false;
            if (unzCloseCurrentFile(zip) == UNZ_CRCERROR) {
                *error = "the entry's checksum does not match: the archive is damaged";
                return -1;
            }
        }
        return n;
    };
    EntryResult result = ArchiveReader::extractEntry(extractor, entry, read, cancelled);
    if (open)
        unzCloseCurrentFile(zip);
    return result;
}

} // namespace

EntryResult ZipReader::extractEntryAtIndex(size_t index, const std::string& folder)
{
    if (index >= names_.size())
        return { EntryStatus::failed, "", "no such entry" };
    ZipFile zip(path_);
    if (!zip.handle)
        return { EntryStatus::failed, "", "Failure to open archive" };
    int status = unzGoToFirstFile(zip.handle);
    for (size_t i = 0; i < index && status == UNZ_OK; ++i)
        status = unzGoToNextFile(zip.handle);
    unz_file_info64 info;
    std::string name;
    if (status != UNZ_OK || !currentEntry(zip.handle, info, name) || name != names_[index])
        return { EntryStatus::failed, "", "the archive has changed since it was listed" };
    ArchiveExtractor extractor(folder, archiveBytes());
    return extractCurrent(zip.handle, info, name, extractor, nullptr);
}

ExtractionSummary ZipReader::extractAll(
    const std::string& folder, const ProgressTick& tick, const ArchiveExtractor::CancelCheck& cancelled)
{
    ExtractionSummary summary;
    summary.total = static_cast<int>(names_.size());
    ZipFile zip(path_);
    if (!zip.handle) {
        summary.failed = summary.total;
        summary.firstProblem = "Failure to open archive";
        return summary;
    }
    ArchiveExtractor extractor(folder, archiveBytes());
    int status = names_.empty() ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(zip.handle);
    while (status == UNZ_OK) {
        if (tick && tick() != 0) {
            summary.cancelled = true;
            break;
        }
        unz_file_info64 info;
        std::string name;
        if (!currentEntry(zip.handle, info, name)) {
            summary.add({ EntryStatus::failed, "", "the archive's directory is damaged" }, path_);
            break;
        }
        auto result = extractCurrent(zip.handle, info, name, extractor, cancelled);
        summary.add(result, name);
        if (result.status == EntryStatus::cancelled)
            break;
        status = unzGoToNextFile(zip.handle);
    }
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE)
        summary.add({ EntryStatus::failed, "", "the archive's directory is damaged" }, path_);
    return summary;
}
