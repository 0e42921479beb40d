#pragma once
// Movies made by ffmpeg for the movie player's tests, and the GStreamer set-up they share: a
// plugin registry in the build folder and sound into a sink that needs no sound card.

#include "platform/media/MoviePlayerController.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace movieclips {

// Red pictures until 30 s, blue after; a 440 Hz tone. 60.2 s, 320x240, H.264 and AAC.
inline std::string redBlueMp4()
{
    return testsupport::generatedMedia("movie-red-blue-60.mp4",
        "-f lavfi -i \"color=c=red:s=320x240:r=25:d=60.2,drawbox=x=0:y=0:w=iw:h=ih:color=blue:t=fill:"
        "enable='gte(t,30)'\" -f lavfi -i sine=frequency=440:duration=60.2 -c:v libx264 -preset ultrafast "
        "-g 25 -pix_fmt yuv420p -c:a aac -b:a 64k -t 60.2");
}

// The same kind of movie in a .mov file, 2 s long, blue from 1 s.
inline std::string shortMov()
{
    return testsupport::generatedMedia("movie-red-blue-2.mov",
        "-f lavfi -i \"color=c=red:s=320x240:r=25:d=2,drawbox=x=0:y=0:w=iw:h=ih:color=blue:t=fill:"
        "enable='gte(t,1)'\" -f lavfi -i sine=frequency=440:duration=2 -c:v libx264 -preset ultrafast "
        "-g 25 -pix_fmt yuv420p -c:a aac -b:a 64k -t 2");
}

// MPEG-4 video (not H.264) with pixels twice as wide as stored, no sound. 1 s.
inline std::string anamorphicSilentMov()
{
    return testsupport::generatedMedia(
        "movie-anamorphic-silent.mov", "-f lavfi -i \"testsrc=s=176x144:r=25:d=1,setsar=2\" -c:v mpeg4 -an");
}

// The first part of redBlueMp4: its index, written at the end, is gone.
inline std::string truncatedMp4()
{
    std::string whole = redBlueMp4();
    if (whole.empty())
        return {};
    std::string path = testsupport::buildDir() + "/fixtures/movie-truncated.mp4";
    std::string bytes = testsupport::readFile(whole);
    std::string partial = path + ".part." + std::to_string(getpid());
    testsupport::writeFile(partial, bytes.substr(0, bytes.size() / 2));
    std::rename(partial.c_str(), path.c_str());
    return path;
}

// Whether `player` (null before its screen's view loaded) shows pictures of its movie playing.
inline bool showsPicturesPlaying(const media::MoviePlayerController* player)
{
    return player && player->displayedFrameCount() > 0 && player->playbackState() == media::MoviePlaybackState::playing;
}

// Before the first player: GStreamer keeps its plugin registry in the build folder, and sound
// goes nowhere unless a test sets a sink of its own.
inline void setUpGStreamer(const std::string& audioSink = "fakesink sync=true")
{
    setenv("GST_REGISTRY", (testsupport::buildDir() + "/gst-registry.bin").c_str(), 0);
    media::MoviePlayerController::setAudioSinkDescription(audioSink);
}

} // namespace movieclips
