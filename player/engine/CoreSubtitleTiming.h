#pragma once
// What a playback tells the subtitles shown with it. The engine calls out through this
// interface only; the subtitle files' timing implements it and the controller is handed it.

#include <string>

class CoreSubtitleTiming {
public:
    virtual ~CoreSubtitleTiming() = default;
    // Main thread, once the streams are open: reads the subtitle files that go with `path`.
    virtual void subtitlesOpen(const std::string& path) = 0;
    // Main thread, once the playback stopped: forgets them.
    virtual void subtitlesClose() = 0;
    // Demux thread: the video stream's frame rate (0: unknown), which frame-based files count in.
    virtual void subtitleFrameRate(double framesPerSecond) = 0;
    // Engine thread, with each picture: the playback clock, seconds from the media's start.
    virtual void subtitleClock(double seconds) = 0;
    // Engine thread: the lines of the embedded subtitle now due (count 0: none); returns once
    // they are on screen.
    virtual void subtitleLines(int count, char** lines) = 0;
    // Any thread: whether subtitles are shown at all.
    virtual bool subtitlesShown() const = 0;
};

// The movie view's subtitles: the files beside the media, timed by the playback clock, and the
// embedded lines; defined by the subtitles.
CoreSubtitleTiming& subtitle_file_timing();
