#pragma once
// The music library: the audio (and video) files under the user's music folder, described by
// their tags. A query reads the folder when asked; nothing is cached between queries.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {

// The platform's media-type bits: anything above 255 is not audio.
enum MediaType : unsigned {
    MediaTypeMusic = 1 << 0,
    MediaTypeAnyAudio = 0x00ff,
    MediaTypeMovie = 1 << 8,
    MediaTypeAnyVideo = 0xff00,
    MediaTypeAny = ~0u,
};

struct MediaItem {
    std::string path;
    // Absent when the file has no such tag.
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> albumTitle;
    int albumTrackNumber = 0;
    double playbackDuration = 0; // seconds
    unsigned mediaType = MediaTypeMusic;
};
using MediaItemPtr = std::shared_ptr<const MediaItem>;

class MediaItemCollection {
public:
    MediaItemCollection() = default;
    explicit MediaItemCollection(std::vector<MediaItemPtr> items)
        : items_(std::move(items))
    {
    }
    const std::vector<MediaItemPtr>& items() const { return items_; }
    size_t count() const { return items_.size(); }
    MediaItemPtr representativeItem() const { return items_.empty() ? nullptr : items_.front(); }

private:
    std::vector<MediaItemPtr> items_;
};
using MediaItemCollectionPtr = std::shared_ptr<const MediaItemCollection>;

// The folder the library is read from: set by the settings or a test, else $XDG_MUSIC_DIR,
// else ~/Music.
std::string musicFolder();
void setMusicFolder(const std::string& path);

// Reads one file's tags and streams; nothing for a file that is not audio or video.
std::optional<MediaItem> readMediaItem(const std::string& path);

enum class MediaGrouping { title, album, artist };

class MediaQuery {
public:
    // Every item, by path.
    static MediaQuery songsQuery() { return MediaQuery(MediaGrouping::title); }
    // One collection per album title (by name), its items by track number.
    static MediaQuery albumsQuery() { return MediaQuery(MediaGrouping::album); }
    // One collection per artist (by name).
    static MediaQuery artistsQuery() { return MediaQuery(MediaGrouping::artist); }
    explicit MediaQuery(MediaGrouping grouping = MediaGrouping::title)
        : grouping_(grouping)
    {
    }

    // Reads the music folder; links are not followed out of it. Slow: call on a worker.
    std::vector<MediaItemPtr> items() const;
    std::vector<MediaItemCollection> collections() const;

private:
    MediaGrouping grouping_;
};

} // namespace media
