// Picture subtitles (DVD style) over the numbered movie, read back from the window. The tracks are
// encoded at test time by the libraries' own DVD subtitle encoder and Matroska muxer (the ffmpeg
// tool turns no text into pictures), then put beside the movie by the ffmpeg tool.

#include "tests/player/ui/MoviePicturesFixture.h"

#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Window.h"
#include "player/video/TVOutManager.h"
#include "shell/Settings.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace moviescreentest;

namespace {

// One subtitle: a box on the canvas whose left half is `colour` (0xAARRGGBB) and whose right
// half is transparent, from `startMs` to `endMs`.
struct BoxSubtitle {
    int startMs, endMs;
    int x, y, width, height;
    uint32_t colour;
};

constexpr uint32_t kYellow = 0xffffff00;
constexpr uint32_t kGreen = 0xff00ff00;

// The track's header without its "size:" line, as tracks that name no canvas have it.
void dropCanvasSize(AVCodecParameters* track)
{
    std::string header(reinterpret_cast<const char*>(track->extradata), size_t(track->extradata_size));
    const size_t at = header.find("size:");
    if (at == std::string::npos)
        return;
    header.erase(at, header.find('\n', at) - at + 1);
    std::memcpy(track->extradata, header.data(), header.size());
    std::memset(track->extradata + header.size(), 0, size_t(track->extradata_size) - header.size());
    track->extradata_size = int(header.size());
}

// Writes a Matroska file of one DVD subtitle track with its boxes on a canvas of `canvasWidth`
// x `canvasHeight`, which the track names or not; false when the libraries refuse.
bool writeDvdSubtitleTrack(const std::string& path, int canvasWidth, int canvasHeight, bool namesCanvas,
    const std::vector<BoxSubtitle>& subtitles)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFormatContext* out = nullptr;
    bool ok = false;
    if (enc) {
        enc->width = canvasWidth;
        enc->height = canvasHeight;
        enc->time_base = { 1, 1000 };
        ok = avcodec_open2(enc, codec, nullptr) >= 0
            && avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) >= 0;
    }
    AVStream* st = ok ? avformat_new_stream(out, nullptr) : nullptr;
    ok = st && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    if (ok && !namesCanvas)
        dropCanvasSize(st->codecpar);
    ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    for (size_t i = 0; ok && i < subtitles.size(); i++) {
        const BoxSubtitle& s = subtitles[i];
        std::vector<uint8_t> indices(size_t(s.width) * size_t(s.height), 0);
        for (int row = 0; row < s.height; row++)
            std::memset(&indices[size_t(row) * size_t(s.width)], 1, size_t(s.width / 2));
        uint32_t palette[256] = { 0, s.colour };
        AVSubtitleRect rect {};
        rect.type = SUBTITLE_BITMAP;
        rect.x = s.x;
        rect.y = s.y;
        rect.w = s.width;
        rect.h = s.height;
        rect.nb_colors = 2;
        rect.data[0] = indices.data();
        rect.linesize[0] = s.width;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.linesize[1] = sizeof palette;
        AVSubtitleRect* rects[] = { &rect };
        AVSubtitle sub {};
        sub.end_display_time = uint32_t(s.endMs - s.startMs);
        sub.num_rects = 1;
        sub.rects = rects;
        sub.pts = int64_t(s.startMs) * 1000;
        std::vector<uint8_t> bytes(1 << 16);
        const int size = avcodec_encode_subtitle(enc, bytes.data(), int(bytes.size()), &sub);
        AVPacket* packet = size > 0 ? av_packet_alloc() : nullptr;
        ok = packet && av_new_packet(packet, size) >= 0;
        if (ok) {
            std::memcpy(packet->data, bytes.data(), size_t(size));
            packet->pts = packet->dts = s.startMs;
            packet->duration = s.endMs - s.startMs;
            av_packet_rescale_ts(packet, { 1, 1000 }, st->time_base);
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
        av_packet_free(&packet);
    }
    ok = ok && av_write_trailer(out) >= 0;
    if (out && out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    avcodec_free_context(&enc);
    return ok;
}

// The numbered movie (256 x 144, 5 s) with a DVD subtitle track per entry of `tracks`, each on
// its canvas; empty when a step fails.
struct Track {
    int canvasWidth, canvasHeight;
    bool namesCanvas;
    std::vector<BoxSubtitle> subtitles;
};
std::string subtitledNumberedClip(const std::string& name, const std::vector<Track>& tracks)
{
    std::string movie = numberedClip(5, 16);
    if (movie.empty())
        return {};
    std::string inputs = "-i '" + movie + "'", maps = " -map 0:v";
    for (size_t i = 0; i < tracks.size(); i++) {
        std::string path = testsupport::buildDir() + "/fixtures/" + name + "-track" + std::to_string(i) + ".mkv";
        if (!writeDvdSubtitleTrack(
                path, tracks[i].canvasWidth, tracks[i].canvasHeight, tracks[i].namesCanvas, tracks[i].subtitles))
            return {};
        inputs += " -i '" + path + "'";
        maps += " -map " + std::to_string(i + 1) + ":s";
    }
    return testsupport::generatedMedia(name + ".mkv", inputs + maps + " -c copy");
}

using Pixel = testsupport::UiHarness::Pixel;

bool yellow(const Pixel& p)
{
    return p.r > 200 && p.g > 200 && p.b < 80;
}
bool green(const Pixel& p)
{
    return p.g > 200 && p.r < 80 && p.b < 80;
}
std::string describe(const Pixel& p)
{
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

// The movie fills the 1024 x 768 window's width at 4 window pixels a movie pixel, from y = 96.
// The box at (64, 72) 128 x 32 of the movie shows at x 256-768, y 384-512, its solid left half
// to x 512; the one at (32, 100) 64 x 24 at x 128-384, y 496-592, solid to x 256.
constexpr int kYellowSolidX = 384, kYellowClearX = 640, kYellowY = 448;
constexpr int kGreenSolidX = 192, kGreenY = 544;

class MoviePictureSubtitles : public MoviePictures {
protected:
    // Opens `clip` and waits for its first picture.
    void openAtFirstPicture(const std::string& clip)
    {
        open(clip);
        ASSERT_EQ(readableNumber(), 0);
        paceFromShownPicture();
    }
    // The pictures after the one shown now come at their times from now on, as after a seek.
    void paceFromShownPicture()
    {
        pacedPicture = readableNumber();
        pacedFromMicros = engineClock->now();
    }
    // Moves the engine's clock picture by picture until picture `wanted` is shown. Matroska keeps
    // times in whole milliseconds, so picture n comes at n x 31.25 ms rounded; the clock goes a
    // little past each.
    void showPicture(int wanted)
    {
        int shown = readableNumber();
        while (shown >= 0 && shown < wanted) {
            moveClockTo(shown + 1);
            shown = nextNumber(shown);
        }
        ASSERT_EQ(shown, wanted) << "the movie did not reach picture " << wanted;
    }
    // Moves the engine's clock a little past the time of `picture`.
    void moveClockTo(int picture)
    {
        auto time = [](int n) { return (int64_t(n) * 1000 * 1000 / kRate + 500) / 1000 * 1000; };
        const int64_t due = pacedFromMicros + time(picture) - time(pacedPicture);
        engineClock->advance(due + kPastDueMicros - engineClock->now());
    }
    static constexpr int64_t kPastDueMicros = 250;
    int pacedPicture = 0;
    int64_t pacedFromMicros = 0;
};

TEST_F(MoviePictureSubtitles, ShowAtTheirTimesAndGoWithATrackSwitch)
{
    // Yellow on the first track from 1 to 3 s, green on the second from 2.5 to 3.5 s.
    std::string clip = subtitledNumberedClip("picture-subtitles-two-tracks",
        { { 256, 144, true, { { 1000, 3000, 64, 72, 128, 32, kYellow } } },
            { 256, 144, true, { { 2500, 3500, 32, 100, 64, 24, kGreen } } } });
    ASSERT_FALSE(clip.empty());
    openAtFirstPicture(clip);
    ASSERT_FALSE(HasFatalFailure());
    ui::SegmentedControl& selector = *screen->rootView()->SegmentedControl2();
    ASSERT_EQ(selector.numberOfSegments(), 2) << "both picture tracks are offered";

    struct Step {
        int picture;
        bool yellowShown, greenShown;
        const char* what;
        bool chooseSecondTrack = false; // first, at the picture shown
    };
    const Step steps[] = {
        { 0, false, false, "before its time" },
        { 30, false, false, "just before its time" },
        { 34, true, false, "at its time" },
        // The switch reads on from the picture shown, which is drawn again.
        { 34, false, false, "another track chosen: the first's subtitle goes, though still due", true },
        { 78, false, false, "the second track before its time" },
        { 82, false, true, "the second track at its time" },
        { 110, false, true, "the second track just before its end" },
        { 114, false, false, "the second track after its end" },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.chooseSecondTrack) {
            const int drawn = display().picturesShown();
            tapSegment(selector, 1);
            ASSERT_EQ(selector.selectedSegmentIndex(), 1);
            ASSERT_TRUE(anotherPictureShown(drawn)) << "no picture after the switch";
            paceFromShownPicture();
        }
        showPicture(s.picture);
        ASSERT_FALSE(HasFatalFailure());
        Pixel solid = ui->pixel(kYellowSolidX, kYellowY), clear = ui->pixel(kYellowClearX, kYellowY);
        Pixel other = ui->pixel(kGreenSolidX, kGreenY);
        EXPECT_EQ(yellow(solid), s.yellowShown) << describe(solid);
        EXPECT_FALSE(yellow(clear)) << "its transparent half hides the movie: " << describe(clear);
        EXPECT_EQ(green(other), s.greenShown) << describe(other);
    }
}

TEST_F(MoviePictureSubtitles, LieWhereTheirCanvasPutsThemScaledWithTheMovie)
{
    struct Case {
        const char* name;
        int canvasWidth, canvasHeight;
        bool namesCanvas;
        int x, y, width, height;
    };
    // The same place on the movie each time: given on a canvas of the movie's size, of twice
    // its size, and with no canvas named (the movie's own pixels).
    const Case cases[] = {
        { "picture-subtitles-canvas-same", 256, 144, true, 64, 72, 128, 32 },
        { "picture-subtitles-canvas-double", 512, 288, true, 128, 144, 256, 64 },
        { "picture-subtitles-no-canvas", 256, 144, false, 64, 72, 128, 32 },
    };
    struct Probe {
        int x, y;
        bool shown;
    };
    // Inside the solid half near its corners, just outside each edge, and in the transparent half.
    const Probe probes[] = {
        { 262, 390, true },
        { 506, 506, true },
        { 384, 448, true },
        { 248, 448, false },
        { 384, 376, false },
        { 384, 520, false },
        { 520, 448, false },
        { 760, 448, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string clip = subtitledNumberedClip(c.name,
            { { c.canvasWidth, c.canvasHeight, c.namesCanvas,
                { { 500, 4500, c.x, c.y, c.width, c.height, kYellow } } } });
        ASSERT_FALSE(clip.empty());
        openAtFirstPicture(clip);
        ASSERT_FALSE(HasFatalFailure());
        showPicture(20);
        ASSERT_FALSE(HasFatalFailure());
        for (const Probe& p : probes) {
            Pixel got = ui->pixel(p.x, p.y);
            EXPECT_EQ(yellow(got), p.shown) << "at " << p.x << "," << p.y << ": " << describe(got);
        }
        stopAndWaitDismissed();
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST_F(MoviePictureSubtitles, ShowInTheThumbnailAndOnTheExternalScreen)
{
    // On a canvas the track names, and on the movie's own pixels when it names none.
    const Track tracks[] = {
        { 512, 288, true, { { 500, 4500, 128, 144, 256, 64, kYellow } } },
        { 256, 144, false, { { 500, 4500, 64, 72, 128, 32, kYellow } } },
    };
    struct Probe {
        float x, y; // fractions of the movie
        bool shown;
    };
    // The box covers x 0.25-0.5 (its solid half) and y 0.5-0.72 of the movie: inside it, beside
    // each edge, and in its transparent half.
    const Probe probes[] = {
        { 0.375f, 0.61f, true },
        { 0.2f, 0.61f, false },
        { 0.375f, 0.45f, false },
        { 0.375f, 0.77f, false },
        { 0.625f, 0.61f, false },
    };
    for (const Track& track : tracks) {
        SCOPED_TRACE(track.namesCanvas ? "canvas named" : "no canvas");
        std::string clip = subtitledNumberedClip(
            track.namesCanvas ? "picture-subtitles-canvas-double" : "picture-subtitles-no-canvas", { track });
        ASSERT_FALSE(clip.empty());
        openAtFirstPicture(clip);
        ASSERT_FALSE(HasFatalFailure());
        showPicture(20);
        ASSERT_FALSE(HasFatalFailure());

        // The thumbnail stretches the movie over it.
        auto thumbnail = display().snapshot();
        ASSERT_NE(thumbnail, nullptr);
        for (const Probe& p : probes) {
            const int x = int(p.x * float(thumbnail->pixelWidth())), y = int(p.y * float(thumbnail->pixelHeight()));
            const gfx::Color c = thumbnail->pixelAt(x, y);
            const Pixel got { int(c.red * 255), int(c.green * 255), int(c.blue * 255), 255 };
            EXPECT_EQ(yellow(got), p.shown) << "thumbnail at " << x << "," << y << ": " << describe(got);
        }

        // The next picture opens the external screen's output, the one after it shows there.
        ui::Screen::connectExternalScreen({ 640, 480 });
        display().toggleTVOut(true);
        moveClockTo(21);
        ASSERT_TRUE(ui->runUntil([] { return TVOutManager::sharedInstance().TV_W() > 0; }, kWait))
            << "no output on the external screen";
        for (ui::Window* w : ui::Window::allWindows())
            if (w->screen() != &ui::Screen::mainScreen())
                numbersFrom = w;
        ASSERT_NE(numbersFrom, nullptr) << "no window on the external screen";
        moveClockTo(22);
        EXPECT_EQ(numberShown([](int n) { return n == 22; }), 22) << "the picture after did not reach it";
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = numbersFrom->readPixels(&width, &height);
        ASSERT_EQ(pixels.size(), size_t(width) * size_t(height) * 4);
        for (const Probe& p : probes) {
            const int x = int(p.x * float(width)), y = int(p.y * float(height));
            const uint8_t* at = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const Pixel got { at[0], at[1], at[2], at[3] };
            EXPECT_EQ(yellow(got), p.shown) << "external screen at " << x << "," << y << ": " << describe(got);
        }
        numbersFrom = nullptr;
        display().toggleTVOut(false);
        ui::Screen::disconnectExternalScreen();
        stopAndWaitDismissed();
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST_F(MoviePictureSubtitles, StayHiddenWhileSubtitlesAreTurnedOff)
{
    // The defaults outlive the test: the setting is put back for the tests that follow.
    struct SubtitlesOff {
        SubtitlesOff() { set_subtitles_enabled(false); }
        ~SubtitlesOff() { set_subtitles_enabled(true); }
    } subtitlesOff;
    std::string clip = subtitledNumberedClip(
        "picture-subtitles-canvas-same", { { 256, 144, true, { { 500, 4500, 64, 72, 128, 32, kYellow } } } });
    ASSERT_FALSE(clip.empty());
    openAtFirstPicture(clip);
    ASSERT_FALSE(HasFatalFailure());
    showPicture(20);
    ASSERT_FALSE(HasFatalFailure());
    Pixel solid = ui->pixel(kYellowSolidX, kYellowY);
    EXPECT_FALSE(yellow(solid)) << describe(solid);
}

} // namespace
