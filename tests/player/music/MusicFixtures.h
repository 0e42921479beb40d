#pragma once
// A music folder of ffmpeg-made files with tags, for the library, the player and the screen.
// Sound goes to a sink that needs no sound card.

#include "platform/media/MediaQuery.h"
#include "platform/media/MusicPlayerController.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace musicfixtures {

struct Song {
    const char* file;
    const char* ffmpegArguments;
};

// Three tagged songs of two albums, one untagged song and one short movie, by file name.
inline const Song kSongs[] = {
    { "01-alpha.mp3",
        "-f lavfi -i sine=frequency=440:duration=3 -c:a libmp3lame -b:a 64k -metadata title=Alpha "
        "-metadata artist=Ann -metadata album=First -metadata track=2" },
    { "02-beta.ogg",
        "-f lavfi -i sine=frequency=660:duration=2 -c:a libvorbis -metadata title=Beta -metadata artist=Bob "
        "-metadata album=First -metadata track=1" },
    { "03-gamma.flac",
        "-f lavfi -i sine=frequency=880:duration=2 -c:a flac -metadata title=Gamma -metadata artist=Ann "
        "-metadata album=Second" },
    { "04-untagged.m4a", "-f lavfi -i sine=frequency=550:duration=2 -c:a aac -b:a 64k" },
};
inline const Song kMovie = { "05-clip.mp4",
    "-f lavfi -i testsrc=s=64x48:r=10:d=1 -f lavfi -i sine=duration=1 -c:v libx264 -preset ultrafast "
    "-pix_fmt yuv420p -c:a aac -metadata title=Clip" };

// Copies the made files into `folder` (the library skips links) and makes it the music folder.
inline void fillMusicFolder(const std::string& folder, bool withMovie = true)
{
    namespace fs = std::filesystem;
    for (const Song& song : kSongs) {
        const std::string made = testsupport::generatedMedia(std::string("music-") + song.file, song.ffmpegArguments);
        if (made.empty())
            return;
        fs::copy_file(made, folder + "/" + song.file, fs::copy_options::overwrite_existing);
    }
    if (withMovie) {
        const std::string made
            = testsupport::generatedMedia(std::string("music-") + kMovie.file, kMovie.ffmpegArguments);
        if (made.empty())
            return;
        fs::copy_file(made, folder + "/" + kMovie.file, fs::copy_options::overwrite_existing);
    }
    media::setMusicFolder(folder);
}

inline void setUpGStreamer()
{
    setenv("GST_REGISTRY", (testsupport::buildDir() + "/gst-registry.bin").c_str(), 0);
    media::MusicPlayerController::setAudioSinkDescription("fakesink sync=true");
}

} // namespace musicfixtures
