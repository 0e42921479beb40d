#pragma once
// The folder of converted documents is bounded by size: past the limit, the documents used
// longest ago go first. A file's modification time is its last use. A document in use (one a
// viewer shows, or one a conversion has just handed back) holds a Use and is never removed.

#include <cstdint>
#include <string>

class ConvertedDocumentCache {
public:
    static constexpr std::uintmax_t kSizeLimit = 256ull * 1024 * 1024;

    // Marks `path` as in use for as long as this object (or a copy of it) lives.
    class Use {
    public:
        Use() = default;
        explicit Use(std::string path);
        Use(const Use& other);
        Use& operator=(Use other);
        ~Use();
        const std::string& path() const { return path_; }

    private:
        void release();
        std::string path_;
    };

    // Records that `path` was used now.
    static void markUsed(const std::string& path);
    // Removes the documents (PDF files) of `folder` used longest ago until the rest fit in
    // `limit` bytes; documents in use stay whatever their size, anything else is left alone.
    static void prune(const std::string& folder, std::uintmax_t limit);
};
