#pragma once
// The playback records: Files.dict, an array of one dictionary per played local file ("path",
// "thumb", "acodec", "vcodec", "dur", "pos") in the order the files were first recorded, and
// the PNG thumbnails beside it. The array in memory always mirrors the file.

#include "platform/foundation/Value.h"

#include <string>
#include <unordered_map>

namespace gfx {
class Image;
}

class FileInfoStore {
public:
    // `folder` holds Files.dict and the thumbnails.
    explicit FileInfoStore(std::string folder);

    // Reads Files.dict. A file that is not an array of records is set aside (and logged), so
    // the records start empty and new stops are still stored.
    void load();

    const foundation::Array& records() const { return records_; }
    // The record of the file at `path` (the last when several name it); null when none does.
    const foundation::Dictionary* recordFor(const std::string& path) const;
    const std::string& filePath() const { return filePath_; }

    // Stores the record of a stop of `path`: `record` carries "acodec", "vcodec", "dur",
    // "pos"; a picture with a video codec becomes the file's thumbnail. A URL stores nothing.
    void writeSnapshot(const std::string& path, foundation::Dictionary record, const gfx::Image* picture);

    // Where the thumbnail of the file at `path` is kept: its name and a hash of the whole
    // path, so files of one name in different folders keep their own pictures.
    std::string thumbnailPathFor(const std::string& path) const;

private:
    std::string folder_;
    std::string filePath_;
    foundation::Array records_;
    // Where each path's last record lies in records_.
    std::unordered_map<std::string, size_t> byPath_;
};
