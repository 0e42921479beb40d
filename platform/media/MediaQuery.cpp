/*
 * Finds media files under a folder and describes them by probing them with libavformat. items()
 * walks the folder that musicFolder() names, sorts the paths and hands them to readMediaItem(),
 * leaving out files it cannot describe. collections() calls items() and groups the result as the
 * query asks. The configured folder is the one piece of shared state, and it is read and written
 * under folderMutex.
 */
#include "platform/media/MediaQuery.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace media {

namespace {

std::mutex folderMutex; // guards configuredFolder
std::string configuredFolder;

// Tries the container first, then the audio streams in order, and takes the first value that is
// not empty. An empty tag therefore counts as a missing one.
std::optional<std::string> tag(const AVFormatContext* fmt, const char* key)
{
    // Ogg and Opus keep their comments on the stream rather than the container.
    if (const AVDictionaryEntry* e = av_dict_get(fmt->metadata, key, nullptr, 0); e && *e->value)
        return std::string(e->value);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        if (fmt->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (const AVDictionaryEntry* e = av_dict_get(fmt->streams[i]->metadata, key, nullptr, 0); e && *e->value)
            return std::string(e->value);
    }
    return std::nullopt;
}

// Lets a unique_ptr close the input on every return path of readMediaItem().
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};

} // namespace

std::string musicFolder()
{
    {
        std::lock_guard lock(folderMutex);
        // The returned copy is made while the lock is held, so setMusicFolder() cannot change the
        // string midway.
        if (!configuredFolder.empty())
            return configuredFolder;
    }
    if (const char* xdg = std::getenv("XDG_MUSIC_DIR"); xdg && *xdg)
        return xdg;
    const char* home = std::getenv("HOME");
    // Without HOME this gives "/Music".
    return std::string(home ? home : "") + "/Music";
}

void setMusicFolder(const std::string& path)
{
    std::lock_guard lock(folderMutex);
    // An empty path removes the setting, and musicFolder() goes back to the environment.
    configuredFolder = path;
}

std::optional<MediaItem> readMediaItem(const std::string& path)
{
    AVFormatContext* raw = nullptr;
    // A failed open frees the context itself, so ownership begins after this test.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
    // Some formats have no full header, and their streams become known only by reading packets.
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0)
        return std::nullopt;
    bool audio = false, video = false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* s = fmt->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio = true;
        // Cover art is a picture stream, not video.
        else if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = true;
    }
    if (!audio && !video)
        return std::nullopt;
    MediaItem item;
    item.path = path;
    // One real video stream makes the file a movie, even with audio beside it.
    item.mediaType = video ? MediaTypeMovie : MediaTypeMusic;
    item.title = tag(fmt.get(), "title");
    item.artist = tag(fmt.get(), "artist");
    item.albumTitle = tag(fmt.get(), "album");
    if (auto track = tag(fmt.get(), "track"))
        item.albumTrackNumber = std::atoi(track->c_str()); // "3/12" reads as 3
    // The duration counts microseconds: 215500000 becomes 215.5 s. An unknown one leaves 0.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        item.playbackDuration = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    return item;
}

std::vector<MediaItemPtr> MediaQuery::items() const
{
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code ec;
    // The iterator does not descend into linked folders; linked files are skipped too, so the
    // library never reaches outside its folder.
    for (fs::recursive_directory_iterator it(musicFolder(), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // The link test is needed because is_regular_file() follows links. increment() resets ec,
        // so an error here skips the entry without ending the walk.
        if (it->is_symlink(ec) || !it->is_regular_file(ec))
            continue;
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.')
            continue;
        paths.push_back(it->path().string());
    }
    // Folder order is unspecified; sorting makes the result repeatable and settles ties in the
    // album sort below.
    std::sort(paths.begin(), paths.end());
    std::vector<MediaItemPtr> result;
    for (const auto& p : paths)
        if (auto item = readMediaItem(p))
            result.push_back(std::make_shared<const MediaItem>(std::move(*item)));
    // Being stable, the sort keeps path order among equal numbers, such as untagged tracks at 0.
    // It mixes the albums; collections() separates them again and keeps this order inside each.
    if (grouping_ == MediaGrouping::album)
        std::stable_sort(result.begin(), result.end(),
            [](const MediaItemPtr& a, const MediaItemPtr& b) { return a->albumTrackNumber < b->albumTrackNumber; });
    return result;
}

std::vector<MediaItemCollection> MediaQuery::collections() const
{
    const auto all = items();
    if (grouping_ == MediaGrouping::title) {
        std::vector<MediaItemCollection> one;
        for (const auto& item : all)
            one.emplace_back(std::vector<MediaItemPtr> { item });
        return one;
    }
    // Items without the tag gather under the empty name, listed first.
    std::map<std::string, std::vector<MediaItemPtr>> groups;
    for (const auto& item : all) {
        // The exact text is the key, so albums of the same title by different artists share a
        // collection.
        const auto& key = grouping_ == MediaGrouping::album ? item->albumTitle : item->artist;
        groups[key.value_or("")].push_back(item);
    }
    std::vector<MediaItemCollection> result;
    // The map yields its keys in byte order, so "Zed" comes before "abba".
    for (auto& [name, members] : groups)
        result.emplace_back(std::move(members));
    return result;
}

} // namespace media
