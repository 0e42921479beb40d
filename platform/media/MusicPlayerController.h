#pragma once
// The system music player: a queue of library items played one after another through
// GStreamer's playbin. Its state belongs to the process, not to a screen: the shared instance
// keeps playing whatever screen started it. Main thread only.

#include "platform/media/MediaQuery.h"

#include <memory>
#include <string>

namespace media {

enum class MusicPlaybackState { stopped = 0, playing = 1, paused = 2, interrupted = 3 };
enum MusicShuffleMode { MusicShuffleModeDefault = 0, MusicShuffleModeOff = 1, MusicShuffleModeSongs = 2 };
enum MusicRepeatMode { MusicRepeatModeDefault = 0, MusicRepeatModeNone = 1, MusicRepeatModeOne = 2 };

// Posted on the main thread with the player as object, while notifications are generated.
inline constexpr const char* MusicPlayerControllerNowPlayingItemDidChangeNotification
    = "MusicPlayerControllerNowPlayingItemDidChangeNotification";
inline constexpr const char* MusicPlayerControllerPlaybackStateDidChangeNotification
    = "MusicPlayerControllerPlaybackStateDidChangeNotification";
inline constexpr const char* MusicPlayerControllerVolumeDidChangeNotification
    = "MusicPlayerControllerVolumeDidChangeNotification";

class MusicPlayerController {
public:
    static MusicPlayerController& iPodMusicPlayer();
    MusicPlayerController();
    ~MusicPlayerController();
    MusicPlayerController(const MusicPlayerController&) = delete;
    MusicPlayerController& operator=(const MusicPlayerController&) = delete;

    // A gst-launch description of the audio output ("fakesink sync=true" in tests); empty
    // means the desktop's default output. Applies from the next item on.
    static void setAudioSinkDescription(const std::string& description);

    MusicPlaybackState playbackState() const;
    int shuffleMode() const;
    void setShuffleMode(int mode);
    int repeatMode() const;
    void setRepeatMode(int mode);

    void setQueueWithItemCollection(const MediaItemCollection& collection);
    const MediaItemCollection& queue() const;
    MediaItemPtr nowPlayingItem() const;
    // Makes `item` current (from the queue when it is in it); playing goes on with it.
    void setNowPlayingItem(MediaItemPtr item);
    void play();
    void pause();
    void stop();
    // Seconds into the current item.
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);
    // 0 to 1.
    float volume() const;
    void setVolume(float volume);

    void beginGeneratingPlaybackNotifications();
    void endGeneratingPlaybackNotifications();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace media
