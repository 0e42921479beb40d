/*
 * Keeps playback records in memory with an index from path to position, and rewrites the whole
 * file when one changes. A write edits a copy of the list, saves it and loads it back, so the
 * members are filled from the file alone. Call load before the first write: a write starts from
 * the records in memory and would otherwise drop those on disk. A pointer from recordFor goes
 * stale at the next load, including the one that ends a write.
 */
#include "library/FileInfoStore.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StableHash.h"
#include "platform/foundation/SystemLog.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace {

constexpr const char* kPathKey = "path";
constexpr const char* kThumbKey = "thumb";
constexpr const char* kVideoCodecKey = "vcodec";

// Checking each element here lets writeSnapshot dereference dictionary() without a test. An empty
// array passes.
bool isRecordArray(const foundation::Value& value)
{
    const foundation::Array* array = value.array();
    if (!array)
        return false;
    for (const auto& record : *array)
        if (!record.dictionary())
            return false;
    return true;
}

} // namespace

FileInfoStore::FileInfoStore(std::string folder)
    : folder_(std::move(folder))
    , filePath_(foundation::stringByAppendingPathComponent(folder_, "Files.dict"))
{
}

const foundation::Dictionary* FileInfoStore::recordFor(const std::string& path) const
{
    auto found = byPath_.find(path);
    return found == byPath_.end() ? nullptr : records_[found->second].dictionary();
}

void FileInfoStore::load()
{
    // Cleared before anything can fail, so a file that is absent or unreadable leaves an empty
    // store and not the old records.
    records_.clear();
    byPath_.clear();
    auto& fm = foundation::FileManager::defaultManager();
    // No file yet is the ordinary first start: nothing to set aside or log.
    if (!fm.attributesOfItemAtPath(filePath_))
        return;
    auto value = foundation::PropertyList::readFile(filePath_);
    if (value && isRecordArray(*value)) {
        records_ = *value->array();
        // Later records overwrite earlier ones in the index. A record without a text path stays in
        // the array but cannot be looked up.
        for (size_t i = 0; i < records_.size(); ++i)
            if (const std::string* recorded = records_[i][kPathKey].string())
                byPath_[*recorded] = i;
        return;
    }
    // Keep the unreadable file for a look by hand; the next stop writes a fresh one.
    std::string aside = filePath_ + ".unreadable-" + std::to_string(std::time(nullptr));
    foundation::FileError error;
    if (fm.moveItemAtPath(filePath_, aside, &error))
        foundation::NSLog("Files.dict is not a list of records; set aside as %s", aside.c_str());
    else
        foundation::NSLog("Files.dict is not a list of records and cannot be set aside: %s", error.description.c_str());
}

std::string FileInfoStore::thumbnailPathFor(const std::string& path) const
{
    // A 64-bit hash is at most 16 hex digits, plus the closing null. Zero padding gives each name
    // the same length of suffix: "a.mp4" becomes "a.mp4-", 16 digits, ".png".
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, foundation::stableHash64(path));
    return foundation::stringByAppendingPathComponent(
        folder_, foundation::lastPathComponent(path) + "-" + hash + ".png");
}

void FileInfoStore::writeSnapshot(const std::string& path, foundation::Dictionary record, const gfx::Image* picture)
{
    if (path.empty() || path.find("://") != std::string::npos)
        return;

    // Stays empty when there is no picture, so that no new thumbnail entry is put in the record.
    std::string thumb;
    if (picture) {
        // Without a video codec (audio only) the picture is not kept; the folder stands for it.
        thumb = folder_;
        auto vcodec = record.find(kVideoCodecKey);
        if (vcodec != record.end() && vcodec->second.isString() && !vcodec->second.string()->empty()) {
            std::string png = thumbnailPathFor(path);
            auto bytes = picture->pngData();
            if (!bytes.empty()
                && foundation::writeFileAtomically(png, { reinterpret_cast<const char*>(bytes.data()), bytes.size() }))
                thumb = png;
            else {
                foundation::NSLog("cannot write the thumbnail %s", png.c_str());
                // Cleared again so the record does not name the folder; the merge below then
                // leaves an earlier thumbnail entry in place.
                thumb.clear();
            }
        }
    }

    record[kPathKey] = path;
    if (!thumb.empty())
        record[kThumbKey] = thumb;

    foundation::Array records = records_;
    auto found = std::find_if(records.begin(), records.end(),
        [&](const foundation::Value& r) { return r[kPathKey].isString() && *r[kPathKey].string() == path; });
    // The old record is updated in place, keeping its position and the fields the new one lacks:
    // "dur" 60, "pos" 10 merged with "pos" 25 gives "dur" 60, "pos" 25.
    if (found != records.end()) {
        foundation::Dictionary merged = *found->dictionary();
        for (auto& [key, value] : record)
            merged[key] = value;
        *found = std::move(merged);
    } else {
        records.emplace_back(std::move(record));
    }

    if (!foundation::PropertyList::writeFile(filePath_, records))
        foundation::NSLog("cannot write %s", filePath_.c_str());
    // Also runs after a failed write, so memory goes back to what the file holds and does not show
    // a record that was not stored. It rebuilds the index as well.
    load();
}
