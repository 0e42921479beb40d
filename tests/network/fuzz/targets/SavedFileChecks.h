#pragma once
// What the readers of the files the upload server can replace must hold for any bytes: the
// saved lists and property lists. The fuzz targets trap when it does not, and the test suite
// replays the corpus through the same checks.
//
// Input: the file's bytes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "shell/PathTable.h"
#include "shell/SavedList.h"

namespace netfuzz {

// The list files in a folder of their own, made once per process and removed at its end.
class SavedListFolder {
public:
    static const SavedListFolder& shared()
    {
        static SavedListFolder folder;
        return folder;
    }
    ~SavedListFolder() { std::filesystem::remove_all(folder_); }

private:
    SavedListFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "saved-lists-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        std::snprintf(hidden_dir, sizeof hidden_dir, "%s/", folder_.c_str());
        std::snprintf(playlist_file_path, sizeof playlist_file_path, "%s/playlist.m3u", folder_.c_str());
        std::snprintf(streaming_file_path, sizeof streaming_file_path, "%s/streaming.m3u", folder_.c_str());
        std::snprintf(bookmark_file_path, sizeof bookmark_file_path, "%s/bookmark.m3u", folder_.c_str());
    }
    std::string folder_;
};

using ListEntries = std::vector<std::pair<std::string, std::string>>;

// The entries of a list, or nothing when one breaks the rules every entry must keep: fields
// terminated within their buffers, no control characters, paths for the playlist and URLs for
// the others, no path twice, links that agree both ways.
inline std::optional<ListEntries> soundEntries(const SavedList& list, bool holdsLocalPaths)
{
    auto hasControl = [](const char* text) {
        for (; *text; ++text)
            if (static_cast<unsigned char>(*text) < 0x20 || *text == 0x7F)
                return true;
        return false;
    };
    ListEntries entries;
    const SavedListItem* previous = nullptr;
    for (const SavedListItem* item = list.first; item; item = item->next) {
        if (item->prev != previous || !std::memchr(item->title, '\0', SAVED_TITLE_SIZE)
            || !std::memchr(item->path, '\0', SAVED_PATH_SIZE) || hasControl(item->title) || hasControl(item->path))
            return std::nullopt;
        const std::string path = item->path;
        const bool isPath = !path.empty() && path[0] == '/';
        if (path.empty() || isPath != holdsLocalPaths || (!holdsLocalPaths && path.find('/') == std::string::npos))
            return std::nullopt;
        for (const auto& entry : entries)
            if (entry.second == path)
                return std::nullopt;
        entries.emplace_back(item->title, path);
        previous = item;
    }
    return entries;
}

// Each list read from the bytes keeps the rules, and what is saved from it reads back the same.
inline bool savedListsAreSound(const uint8_t* data, size_t size)
{
    SavedListFolder::shared();
    for (const char* path : { playlist_file_path, streaming_file_path, bookmark_file_path }) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::pair<const SavedList*, bool> lists[]
        = { { &playlist_list, true }, { &streaming_list, false }, { &bookmark_list, false } };
    load_saved_lists();
    std::vector<ListEntries> first;
    for (const auto& [list, holdsLocalPaths] : lists) {
        std::optional<ListEntries> entries = soundEntries(*list, holdsLocalPaths);
        if (!entries)
            return false;
        first.push_back(std::move(*entries));
    }
    save_saved_lists();
    load_saved_lists();
    for (size_t i = 0; i < std::size(lists); ++i)
        if (soundEntries(*lists[i].first, lists[i].second) != first[i])
            return false;
    return true;
}

// Equal values, where a real that is not a number (which a file may hold) equals another such,
// and dates agree within the second (all that XML keeps of them).
inline bool sameValue(const foundation::Value& a, const foundation::Value& b)
{
    if (a.date() && b.date())
        return std::fabs(a.date()->secondsSince1970 - b.date()->secondsSince1970) < 1;
    if (a.isReal() && b.isReal() && std::isnan(a.doubleValue()) && std::isnan(b.doubleValue()))
        return true;
    if (a.array() && b.array())
        return std::equal(a.array()->begin(), a.array()->end(), b.array()->begin(), b.array()->end(), sameValue);
    if (a.dictionary() && b.dictionary())
        return std::equal(a.dictionary()->begin(), a.dictionary()->end(), b.dictionary()->begin(),
            b.dictionary()->end(),
            [](const auto& x, const auto& y) { return x.first == y.first && sameValue(x.second, y.second); });
    return a == b;
}

// A property list that reads is written as XML that reads back as the same value.
inline bool propertyListIsSound(const uint8_t* data, size_t size)
{
    std::optional<foundation::Value> value
        = foundation::PropertyList::parse(std::string(reinterpret_cast<const char*>(data), size));
    if (!value)
        return true;
    std::optional<foundation::Value> again
        = foundation::PropertyList::parse(foundation::PropertyList::xmlString(*value));
    return again && sameValue(*again, *value);
}

} // namespace netfuzz
