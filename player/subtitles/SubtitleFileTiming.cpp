// The engine's subtitle calls, answered by the subtitle files' timing and the embedded lines'
// hand-off to the movie view.

#include "player/engine/CoreSubtitleTiming.h"
#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleTiming.h"

namespace {

class SubtitleFileTiming final : public CoreSubtitleTiming {
public:
    void subtitlesOpen(const std::string& path) override { read_subtitles_file(path.c_str()); }
    void subtitlesClose() override { sub_free(); }
    void subtitleFrameRate(double framesPerSecond) override { set_subtitle_frame_rate(framesPerSecond); }
    void subtitleClock(double seconds) override { update_subtitle(seconds); }
    void subtitleLines(int count, char** lines) override { subtitle_show_lines(count, lines); }
    bool subtitlesShown() const override { return subtitles_shown_flag.load() != 0; }
};

} // namespace

CoreSubtitleTiming& subtitle_file_timing()
{
    static SubtitleFileTiming timing;
    return timing;
}
