// The movie view as the display delegate of the real engine, playing clips made by ffmpeg.

#include "tests/player/ui/MovieViewFixture.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "player/engine/CoreController.h"
#include "player/engine/EngineGlobals.h"
#include "player/engine/EngineInternal.h"
#include "player/engine/PlayerCommands.h"
#include "player/engine/PlayerEngine.h"
#include "tests/support/TextInk.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace movieviewtest;

namespace {

// The longest a wait on a playing clip may take on a loaded machine: a wait ends as soon as what
// it waits for has happened, and the times checked are the playback's own.
constexpr double kPlaybackLimit = 60;

std::string fixtureDir()
{
    std::string dir = testsupport::buildDir() + "/fixtures";
    std::filesystem::create_directories(dir);
    return dir;
}

// A red picture with `audio` sine tracks and a subtitle track per entry of `subtitles`, each
// showing its text from 1.0 to 3.0 s; stream titles as given (empty: a language only).
std::string tracksClip(const std::string& name, int audio, const std::vector<std::string>& subtitles,
    const std::vector<std::string>& audioTitles, const std::vector<std::string>& subtitleTitles, int seconds = 4)
{
    std::string d = std::to_string(seconds);
    std::string args = "-f lavfi -i color=c=red:s=320x240:r=25:d=" + d;
    for (int i = 0; i < audio; i++)
        args += " -f lavfi -i sine=f=" + std::to_string(440 * (i + 1)) + ":d=" + d;
    for (size_t i = 0; i < subtitles.size(); i++) {
        std::string path = fixtureDir() + "/" + name + "-sub" + std::to_string(i) + ".srt";
        testsupport::writeFile(path, "1\n00:00:01,000 --> 00:00:03,000\n" + subtitles[i] + "\n\n");
        args += " -i '" + path + "'";
    }
    args += " -map 0:v";
    for (int i = 0; i < audio; i++)
        args += " -map " + std::to_string(1 + i) + ":a";
    for (size_t i = 0; i < subtitles.size(); i++)
        args += " -map " + std::to_string(1 + audio + int(i)) + ":s";
    args += " -c:v libx264 -pix_fmt yuv420p -c:a aac -c:s srt";
    for (size_t i = 0; i < audioTitles.size(); i++)
        args += " -metadata:s:a:" + std::to_string(i) + " \"title=" + audioTitles[i] + "\"";
    for (size_t i = 0; i < subtitleTitles.size(); i++) {
        args += " -metadata:s:s:" + std::to_string(i) + " language=ger";
        if (!subtitleTitles[i].empty())
            args += " -metadata:s:s:" + std::to_string(i) + " \"title=" + subtitleTitles[i] + "\"";
    }
    return testsupport::generatedMedia(name, args);
}

// A blue clip long enough to be stopped by the test, with one subtitle track copied from a file
// of `text` in the format its `extension` names.
std::string subtitledClip(const std::string& name, const std::string& extension, const std::string& text)
{
    std::string path = fixtureDir() + "/" + name + "." + extension;
    testsupport::writeFile(path, text);
    return testsupport::generatedMedia(name,
        "-f lavfi -i color=c=blue:s=320x240:r=25:d=30 -i '" + path
            + "' -map 0:v -map 1:s -c:v libx264 -pix_fmt yuv420p -c:s copy");
}

int currentStream(int kind)
{
    std::lock_guard lock(player_lock());
    VideoState* is = current_video_state;
    if (!is)
        return -2;
    return kind == PLAYER_TRACK_AUDIO ? is->audio_stream.load() : is->subtitle_stream.load();
}

std::vector<std::string> titles(const ui::SegmentedControl& selector)
{
    std::vector<std::string> out;
    for (int i = 0; i < selector.numberOfSegments(); i++)
        out.push_back(selector.titleForSegmentAtIndex(i));
    return out;
}

// Notes each subtitle change with the playback clock and what the labels show after it, so a
// line that came and went while the test looked elsewhere is still seen.
class ClockedSubtitles : public SubtitleDisplay {
public:
    explicit ClockedSubtitles(RootLayerView& view)
        : view_(view)
    {
    }
    void render_sub() override
    {
        double clock = now();
        view_.render_sub();
        note(clock);
    }
    void clear_sub() override
    {
        double clock = now();
        view_.clear_sub();
        note(clock);
    }
    struct Change {
        double clock;
        std::vector<std::string> shown; // sub4, sub5, sub6
        std::vector<gfx::AttributedText> styled; // the same with their styles
    };
    std::vector<Change> changes;

private:
    void note(double clock)
    {
        Change change { clock, {}, {} };
        for (const auto& label : { view_.sub4(), view_.sub5(), view_.sub6() }) {
            change.shown.push_back(label->text());
            change.styled.push_back(label->attributedText());
        }
        changes.push_back(std::move(change));
    }
    static double now()
    {
        std::lock_guard lock(player_lock());
        VideoState* is = current_video_state;
        return is ? master_clock(is) - is->start_time_seconds : -1;
    }
    RootLayerView& view_;
};

class MoviePlayback : public MovieViewTest {
protected:
    void SetUp() override
    {
        MovieViewTest::SetUp();
        controller = std::make_unique<CoreController>();
        controller->setDispDelegate(view.get());
        clocked = std::make_unique<ClockedSubtitles>(*view);
        movie_view_instance = clocked.get();
    }
    void TearDown() override
    {
        controller.reset();
        movie_view_instance = nullptr;
        MovieViewTest::TearDown();
    }
    // Starts `media` and waits until its first picture reached the renderer (or, for sound
    // alone, until the playback started).
    void play(const std::string& media, bool picture = true)
    {
        const int started = bar.started;
        controller->playMediaFrom(media, 0);
        ASSERT_TRUE(
            ui->runUntil([&] { return bar.started > started && (!picture || view->dispLayer()->pictureWidth() > 0); },
                kPlaybackLimit))
            << "no playback of " << media;
    }
    // Waits until the labels have shown `lines` and then been emptied again; checks that the
    // entry (1.0 s to 3.0 s) came no earlier than its start and went no earlier than its end.
    void expectLinesAtTheirTime(const std::vector<std::string>& lines, const std::string& what)
    {
        const std::vector<std::string> empty { "", "", "" };
        size_t shownAt = 0, clearedAt = 0;
        auto find = [&] {
            for (shownAt = seen; shownAt < clocked->changes.size(); shownAt++)
                if (clocked->changes[shownAt].shown == lines)
                    break;
            for (clearedAt = shownAt + 1; clearedAt < clocked->changes.size(); clearedAt++)
                if (clocked->changes[clearedAt].shown == empty)
                    return true;
            return false;
        };
        ASSERT_TRUE(ui->runUntil(find, kPlaybackLimit)) << what << ": " << describe();
        seen = clearedAt + 1;
        lastShown = shownAt;
        const double shown = clocked->changes[shownAt].clock, cleared = clocked->changes[clearedAt].clock;
        EXPECT_GE(shown, 0.95) << what << ": shown before its start";
        EXPECT_GE(cleared, 2.95) << what << ": taken off before its end";
    }
    std::string describe() const
    {
        std::string out;
        for (const auto& c : clocked->changes)
            out += std::to_string(c.clock) + " " + ::testing::PrintToString(c.shown) + "; ";
        return out.empty() ? "no subtitle change" : out;
    }
    void stop()
    {
        const int stopped = bar.stopped;
        EXPECT_EQ(cmd_stop(), 0);
        ASSERT_TRUE(ui->runUntil([&] { return bar.stopped > stopped; }, kPlaybackLimit)) << "the stop was not reported";
    }
    void tapSegment(ui::SegmentedControl& selector, int index)
    {
        ui::Rect r = selector.convertRectToView(selector.rectForSegment(index), nullptr);
        ui->tap({ r.x() + r.width() / 2, r.y() + r.height() / 2 });
    }

    std::unique_ptr<CoreController> controller;
    std::unique_ptr<ClockedSubtitles> clocked;
    size_t seen = 0;
    // The change at which expectLinesAtTheirTime found its lines last.
    size_t lastShown = 0;
};

TEST_F(MoviePlayback, AClipWithTracksPlaysIntoTheViewWithItsSelectorsAndSubtitles)
{
    // Long enough to be still playing when the selectors are tapped after the subtitle's end,
    // however slow the machine: the test stops it.
    std::string clip = tracksClip("movieview-tracks-30.mkv", 2, { "Hello from track one", "Zwei", "Drei" },
        { "Commentary", "French dub" }, { "English", "", "Deutsch" }, 30);
    ASSERT_FALSE(clip.empty());
    bar.over = true;
    play(clip);

    // The picture reaches the window.
    auto centre = ui->pixel(512, 384);
    EXPECT_TRUE(testsupport::near(centre, 255, 0, 0, 12)) << centre.r << "," << centre.g << "," << centre.b;
    EXPECT_FALSE(view->act()->isAnimating());
    EXPECT_TRUE(view->musicView()->isHidden());

    // Both selectors offer their tracks by name; a track without a name shows its index.
    EXPECT_EQ(view->audiochans(), 2);
    EXPECT_EQ(view->subchans(), 3);
    EXPECT_TRUE(view->willShowControl());
    EXPECT_EQ(view->controlView()->alpha(), kTrackPanelShownAlpha);
    EXPECT_EQ(titles(*view->SegmentedControl1()), (std::vector<std::string> { "Commentary", "French dub" }));
    EXPECT_EQ(titles(*view->SegmentedControl2()), (std::vector<std::string> { "English", "1", "Deutsch" }));
    EXPECT_EQ(view->SegmentedControl1()->selectedSegmentIndex(), 0);
    EXPECT_EQ(view->SegmentedControl2()->selectedSegmentIndex(), 0);

    // The first subtitle track's line shows at its time and goes at its end.
    expectLinesAtTheirTime({ "", "Hello from track one", "" }, "embedded");
    // The subtitle labels show only their text over the picture.
    ui::Rect top = view->sub4()->frameInWindow();
    auto beside = ui->pixel(int(top.x()) + 4, int(top.y() + top.height() / 2));
    EXPECT_TRUE(testsupport::near(beside, 255, 0, 0, 12)) << beside.r << "," << beside.g << "," << beside.b;

    // Taps on the selectors switch the engine's streams.
    tapSegment(*view->SegmentedControl1(), 1);
    EXPECT_EQ(view->SegmentedControl1()->selectedSegmentIndex(), 1);
    EXPECT_EQ(currentStream(PLAYER_TRACK_AUDIO), view->audiochanId(1));
    tapSegment(*view->SegmentedControl2(), 2);
    EXPECT_EQ(currentStream(PLAYER_TRACK_SUBTITLE), view->subchanId(2));
    EXPECT_NE(view->subchanId(2), view->subchanId(0));

    stop();
    EXPECT_EQ(screen.dismissedBy.size(), 1u);
}

TEST_F(MoviePlayback, LinesOfAnExternalFileShowAtTheirTimesAndClear)
{
    // Still playing when the test stops it after the entry's end, however slow the machine.
    std::string video = testsupport::generatedMedia(
        "movieview-blue-30.mkv", "-f lavfi -i color=c=blue:s=320x240:r=25:d=30 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(video.empty());
    struct Case {
        const char* what;
        std::string subtitles;
        std::vector<std::string> shown; // sub4, sub5, sub6 while the entry is up
    };
    // Enough Windows-1251 text for the detector.
    const std::string cyrillic = "\xdd\xf2\xee \xf1\xf2\xf0\xee\xea\xe0 \xf0\xf3\xf1\xf1\xea\xe8\xf5 "
                                 "\xf1\xf3\xe1\xf2\xe8\xf2\xf0\xee\xe2 \xe4\xeb\xff \xef\xf0\xee\xe2\xe5\xf0\xea\xe8";
    const Case cases[] = {
        { "two lines", "1\n00:00:01,000 --> 00:00:03,000\nUpper line\nLower line\n\n",
            { "", "Upper line", "Lower line" } },
        { "Windows-1251", "1\n00:00:01,000 --> 00:00:03,000\n" + cyrillic + "\n\n",
            { "", "Это строка русских субтитров для проверки", "" } },
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::filesystem::copy_file(video, dir / "Holiday.mkv");
        testsupport::writeFile(dir / "holiday.srt", c.subtitles);
        play(dir / "Holiday.mkv");
        expectLinesAtTheirTime(c.shown, c.what);
        bar.over = false; // the next case plays in the same screen
        stop();
    }
}

const std::string kAssHeader = "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
                               "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                               "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
                               "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
                               "Encoding\n"
                               "Style: Sign,Arial,16,&H0000FFFF,&H000000FF,&H00000000,&H00000000,1,0,0,0,100,100,0,0,"
                               "1,2,2,8,10,10,10,1\n"
                               "Style: Aside,Arial,16,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,-1,0,0,100,100,"
                               "0,0,1,2,2,2,10,10,10,1\n\n"
                               "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                               "Effect, Text\n";

gfx::AttributedText runs(std::vector<gfx::TextRun> list)
{
    gfx::AttributedText text;
    for (const gfx::TextRun& run : list)
        text.append(run.text, run.traits);
    return text;
}

TEST_F(MoviePlayback, StyledLinesShowWithTheirStylesFromInsideTheFileAsFromBesideIt)
{
    // Still playing when the test stops it after the entry's end, however slow the machine.
    std::string video = testsupport::generatedMedia(
        "movieview-blue-30.mkv", "-f lavfi -i color=c=blue:s=320x240:r=25:d=30 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(video.empty());
    const gfx::TextTraits italic { .italic = true }, bold { .bold = true }, under { .underline = true };
    struct Case {
        const char* name;
        const char* extension;
        std::string text;
        std::vector<std::string> shown; // sub4, sub5, sub6 while the line is up
        std::vector<gfx::AttributedText> styled;
    };
    const Case cases[] = {
        { "movieview-subrip-italic.mkv", "srt", "1\n00:00:01,000 --> 00:00:03,000\n<i>Hello</i> world\n\n",
            { "", "Hello world", "" }, { {}, runs({ { "Hello", italic }, { " world", {} } }), {} } },
        { "movieview-ass-styles.mkv", "ass",
            kAssHeader
                + "Dialogue: 0,0:00:01.00,0:00:03.00,Sign,,0,0,0,,{\\an8\\pos(192,20)}{\\b1}Bold{\\b0} and "
                  "{\\u1}under{\\u0}\\N{\\c&H00FF00&}<b>green</b>, too\n",
            { "", "Bold and under", "<b>green</b>, too" },
            { {}, runs({ { "Bold", bold }, { " and ", {} }, { "under", under } }), "<b>green</b>, too" } },
        // The line's style is italic; its own code ends that.
        { "movieview-ass-italic-style.mkv", "ass",
            kAssHeader + "Dialogue: 0,0:00:01.00,0:00:03.00,Aside,,0,0,0,,Thinking {\\i0}aloud\n",
            { "", "Thinking aloud", "" }, { {}, runs({ { "Thinking ", italic }, { "aloud", {} } }), {} } },
    };
    for (const Case& c : cases) {
        std::string clip = subtitledClip(c.name, c.extension, c.text);
        ASSERT_FALSE(clip.empty());
        testsupport::TempDir dir;
        std::filesystem::copy_file(video, dir / "Holiday.mkv");
        testsupport::writeFile(dir / (std::string("holiday.") + c.extension), c.text);
        for (const auto& [where, media] :
            { std::pair { "inside", clip }, std::pair { "beside", dir / "Holiday.mkv" } }) {
            const std::string what = std::string(c.name) + " " + where;
            play(media);
            expectLinesAtTheirTime(c.shown, what);
            EXPECT_EQ(clocked->changes[lastShown].styled, c.styled) << what;
            bar.over = false; // the next case plays in the same screen
            stop();
        }
    }
}

TEST_F(MoviePlayback, AnItalicRunIsDrawnSlantedInTheWindow)
{
    // The line stays up for nearly the whole clip, so the window is read while it shows however
    // slow the machine; the test stops the clip.
    std::string clip
        = subtitledClip("movieview-italic-long.mkv", "srt", "1\n00:00:00,500 --> 00:00:29,000\n<i>Hello</i> world\n\n");
    ASSERT_FALSE(clip.empty());
    play(clip);
    ASSERT_TRUE(ui->runUntil([&] { return view->sub5()->text() == "Hello world"; }, kPlaybackLimit)) << describe();
    ui->settle();
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ui->window().readPixels(&width, &height);
    const ui::Rect label = view->sub5()->frameInWindow();
    const int x = std::max(0, int(label.x())), y = std::max(0, int(label.y()));
    const testsupport::InkMap ink(pixels.data(), width * 4, x, y, std::min(width - x, int(label.width())),
        std::min(height - y, int(label.height())), { 255, 255, 255 }, { 0, 0, 255 });
    const auto [hello, world] = ink.splitAtWidestGap();
    ASSERT_GT(hello.second, hello.first) << "no words in the label's part of the window";
    EXPECT_GT(ink.slant(hello.first, hello.second), 0.12) << "the italic word stands upright";
    EXPECT_NEAR(ink.slant(world.first, world.second), 0, 0.04) << "the plain word leans";
    stop();
}

TEST_F(MoviePlayback, ANewFormatAndTheStopLeaveNoPointerIntoTheEnginesBuffers)
{
    std::string small = testsupport::generatedMedia(
        "movieview-size-a.ts", "-f lavfi -i testsrc=s=160x120:r=25:d=1 -c:v libx264 -pix_fmt yuv420p -f mpegts");
    std::string large = testsupport::generatedMedia(
        "movieview-size-b.ts", "-f lavfi -i testsrc=s=352x288:r=25:d=1 -c:v libx264 -pix_fmt yuv420p -f mpegts");
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(large.empty());
    testsupport::TempDir dir;
    std::string joined = dir / "joined.ts";
    testsupport::writeFile(joined, testsupport::readFile(small) + testsupport::readFile(large));

    bar.over = true;
    play(joined);
    EXPECT_EQ(view->dispLayer()->fmt().width, 160u);
    ASSERT_TRUE(ui->runUntil([&] { return view->dispLayer()->pictureWidth() == 352; }, kPlaybackLimit))
        << "no picture of the second size";
    ASSERT_TRUE(ui->runUntil([&] { return bar.stopped == 1; }, kPlaybackLimit)) << "the clip did not end";
    EXPECT_EQ(screen.dismissedBy.size(), 1u);

    // The engine has freed its buffer: a late draw or snapshot must not read it (ASan).
    EXPECT_EQ(view->dispLayer()->fmt().width, 0u);
    view->coreControllerDraw(controller.get(), 0);
    view->coreControllerDraw(controller.get(), 1);
    EXPECT_EQ(view->dispLayer()->pictureWidth(), 0);
    EXPECT_EQ(view->snapshot(), nullptr);
}

TEST_F(MoviePlayback, EachItemInTheSameScreenStartsFromTheLayoutsTrackPanel)
{
    // Each still plays when the test stops it, however slow the machine.
    std::string oneAudioThreeSubs
        = tracksClip("movieview-1a3s-20.mkv", 1, { "a", "b", "c" }, {}, { "One", "Two", "" }, 20);
    std::string twoAudio = tracksClip("movieview-2a0s-20.mkv", 2, {}, { "Left", "Right" }, {}, 20);
    std::string oneEach = tracksClip("movieview-1a1s-20.mkv", 1, { "x" }, {}, { "Only" }, 20);
    std::string sound = testsupport::generatedMedia("movieview-sound-20.m4a", "-f lavfi -i sine=d=20 -c:a aac");
    ASSERT_FALSE(oneAudioThreeSubs.empty() || twoAudio.empty() || oneEach.empty() || sound.empty());

    const ui::Rect panel = view->controlView()->frame();
    const ui::Rect subtitleRow = view->SegmentedControl2()->frame();
    const ui::Rect audioRow = view->SegmentedControl1()->frame();
    struct Case {
        const char* what;
        std::string media;
        bool picture;
        float panelAlpha;
        bool audioRowShown, subtitleRowShown;
        float panelHeight;
        float subtitleRowY;
        bool artwork;
    };
    const Case cases[] = {
        { "one audio, three subtitles: the audio row goes, the subtitle row moves up", oneAudioThreeSubs, true,
            kTrackPanelShownAlpha, false, true, panel.height() / 2, subtitleRow.y() - panel.height() / 2, false },
        { "two audio, no subtitles: the audio row is back", twoAudio, true, kTrackPanelShownAlpha, true, false,
            panel.height() / 2, subtitleRow.y(), false },
        { "one of each: no panel", oneEach, true, 0, true, true, panel.height(), subtitleRow.y(), false },
        { "sound alone: the artwork", sound, false, 0, true, true, panel.height(), subtitleRow.y(), true },
        { "a picture again: no artwork", oneEach, true, 0, true, true, panel.height(), subtitleRow.y(), false },
    };
    bar.over = false;
    for (const Case& c : cases) {
        play(c.media, c.picture);
        const ui::View* shownPanel = view->controlView().get();
        EXPECT_EQ(shownPanel->alpha(), c.panelAlpha) << c.what;
        EXPECT_EQ(view->willShowControl(), c.panelAlpha > 0) << c.what;
        EXPECT_EQ(view->SegmentedControl1()->superview() == shownPanel, c.audioRowShown) << c.what;
        EXPECT_EQ(view->lang()->superview() == shownPanel, c.audioRowShown) << c.what;
        EXPECT_EQ(view->SegmentedControl2()->superview() == shownPanel, c.subtitleRowShown) << c.what;
        EXPECT_FLOAT_EQ(shownPanel->frame().height(), c.panelHeight) << c.what;
        EXPECT_FLOAT_EQ(view->SegmentedControl2()->frame().y(), c.subtitleRowY) << c.what;
        EXPECT_FLOAT_EQ(view->SegmentedControl1()->frame().y(), audioRow.y()) << c.what;
        EXPECT_EQ(!view->musicView()->isHidden(), c.artwork) << c.what;
        stop();
        EXPECT_TRUE(view->dispLayer()->isClearing()) << c.what;
    }
    EXPECT_TRUE(screen.dismissedBy.empty());
}

} // namespace
