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

// How a song is made: its length and its codec.
struct Encoding {
    int seconds;
    const char* codec;
};

struct Song {
    const char* file;
    const char* tone;
    const char* tags;
    // Seconds long, for tests that play a song to its end; and longer than the 25 minutes a test
    // may run, at lower rates to keep the files small, for tests that need the song they started
    // to play on however slow the machine is.
    Encoding brief, lasting;
};

// Three tagged songs of two albums, one untagged song and one short movie, by file name.
inline const Song kSongs[] = {
    { "01-alpha.mp3", "sine=frequency=440",
        "-metadata title=Alpha -metadata artist=Ann -metadata album=First -metadata track=2",
        { 3, "-c:a libmp3lame -b:a 64k" }, { 26 * 60, "-ar 22050 -c:a libmp3lame -b:a 32k -write_xing 0" } },
    { "02-beta.ogg", "sine=frequency=660",
        "-metadata title=Beta -metadata artist=Bob -metadata album=First -metadata track=1", { 2, "-c:a libvorbis" },
        { 25 * 60, "-ar 8000 -c:a libvorbis -b:a 16k" } },
    { "03-gamma.flac", "sine=frequency=880", "-metadata title=Gamma -metadata artist=Ann -metadata album=Second",
        { 2, "-c:a flac" }, { 25 * 60, "-ar 8000 -c:a flac" } },
    { "04-untagged.m4a", "sine=frequency=550", "", { 2, "-c:a aac -b:a 64k" },
        { 25 * 60, "-ar 8000 -c:a aac -b:a 16k" } },
};
struct Movie {
    const char* file;
    const char* ffmpegArguments;
};
inline const Movie kMovie = { "05-clip.mp4",
    "-f lavfi -i testsrc=s=64x48:r=10:d=1 -f lavfi -i sine=duration=1 -c:v libx264 -preset ultrafast "
    "-pix_fmt yuv420p -c:a aac -metadata title=Clip" };

enum class SongLength { brief, lasting };

// Copies the made files into `folder` (the library skips links) and makes it the music folder.
inline void fillMusicFolder(const std::string& folder, bool withMovie = true, SongLength length = SongLength::brief)
{
    namespace fs = std::filesystem;
    const bool lasting = length == SongLength::lasting;
    for (const Song& song : kSongs) {
        const Encoding& encoding = lasting ? song.lasting : song.brief;
        const std::string arguments = std::string("-f lavfi -i ") + song.tone
            + ":duration=" + std::to_string(encoding.seconds) + " " + encoding.codec + " " + song.tags;
        const std::string made = testsupport::generatedMedia(
            std::string(lasting ? "music-lasting-cbr-" : "music-") + song.file, arguments);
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
