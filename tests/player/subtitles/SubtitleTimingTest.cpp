/*
 * Follows subtitles from a loaded file to the movie view: a clock time selects an entry, its lines
 * are cleaned and stored in globals, and the view is told to render or clear. The tests feed in
 * times or raw lines and compare the calls a recording view received. Loaded entries, the last
 * time looked up, the last lines sent and the view pointer are all global, so the fixture resets
 * them around each test. Many steps depend on the time given just before them, so their order
 * counts.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleTiming.h"
#include "tests/support/TestSupport.h"

namespace {

// Records what reaches the movie view, and checks it runs on the main thread.
class RecordingDisplay : public SubtitleDisplay {
public:
    // Takes no arguments: the lines are read from the globals, which must be filled before the
    // call. Two lines "A" and "B" are recorded as "render:A|B".
    void render_sub() override
    {
        EXPECT_TRUE(foundation::RunLoop::isMainThread());
        std::string shown = "render";
        for (int i = 0; i < subtitle_line_count; ++i)
            shown += std::string(i ? "|" : ":") + subtitle_lines[i];
        calls.push_back(shown);
    }
    void clear_sub() override
    {
        EXPECT_TRUE(foundation::RunLoop::isMainThread());
        calls.push_back("clear");
    }
    std::vector<std::string> calls;
};

// Each test gets its own folder and display, while the subtitle state outlives both and has to be
// released in TearDown.
class SubtitleTiming : public testing::Test {
protected:
    void SetUp() override
    {
        foundation::RunLoop::main();
        std::setlocale(LC_COLLATE, "C");
        // A plain pointer to a fixture member, so TearDown must reset it before `display` is
        // destroyed.
        movie_view_instance = &display;
    }
    void TearDown() override
    {
        sub_free();
        movie_view_instance = nullptr;
    }
    // Loads `text` as the subtitle file of a movie in the temporary folder.
    void load(const std::string& text, const char* extension = "srt")
    {
        // Only the subtitle file is written. The movie.mp4 passed below need not exist, as its
        // name is enough to find the subtitles beside it.
        testsupport::writeFile(dir / (std::string("movie.") + extension), text);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_FALSE(read_subtitles_file((dir / "movie.mp4").c_str()).empty());
    }
    testsupport::TempDir dir;
    RecordingDisplay display;
};

// 10.00-15.00 "One", 18.00-20.00 "Two", 20.50-22.00 "Three".
const char kThree[] = "1\n00:00:10,000 --> 00:00:15,000\nOne\n\n"
                      "2\n00:00:18,000 --> 00:00:20,000\nTwo\n\n"
                      "3\n00:00:20,500 --> 00:00:22,000\nThree\n";

TEST_F(SubtitleTiming, LookupByClockTime)
{
    load(kThree);
    // The steps form one sequence, and each result can depend on the time before it. From 21.5 to
    // 18.5 is three seconds back and is looked up, but 18.5 to 17.9 is only 0.6 back and keeps
    // "Two".
    struct Step {
        double time;
        const char* text; // null: no entry
    } steps[] = {
        { 0.0, nullptr },
        { 9.99, nullptr },
        { 10.0, "One" },
        { 12.34, "One" },
        { 15.0, "One" },
        { 15.5, nullptr }, // the gap (1500, 1800)
        { 17.99, nullptr },
        { 18.0, "Two" },
        { 20.2, nullptr },
        { 21.0, "Three" },
        { 21.5, "Three" },
        { 18.5, "Two" },
        { 17.9, "Two" }, // less than a second back: not looked up, still "Two"
        { 25.0, nullptr }, // after the last entry
        { 11.0, "One" }, // a jump back (a seek)
        { 19.0, "Two" }, // a jump forward over an entry's gap
        { 10.5, "One" },
    };
    for (const Step& step : steps) {
        subtitle_for_time(step.time, 25);
        const subtitle_entry* entry = current_subtitle_entry();
        if (!step.text) {
            EXPECT_EQ(entry, nullptr) << step.time;
        } else {
            ASSERT_NE(entry, nullptr) << step.time;
            EXPECT_EQ(entry->text[0], step.text) << step.time;
        }
    }
}

TEST_F(SubtitleTiming, SmallStepsBackKeepTheEntry)
{
    load(kThree);
    subtitle_for_time(16.0, 25);
    EXPECT_EQ(current_subtitle_entry(), nullptr);
    // 0.9 s back lands inside "One" but is not looked up; 1.1 s back is.
    subtitle_for_time(15.1, 25);
    EXPECT_EQ(current_subtitle_entry(), nullptr);
    // The distance counts from 16.0, not from the ignored step to 15.1: 14.9 is only 0.2 s behind
    // that one but 1.1 s behind 16.0.
    subtitle_for_time(14.9, 25);
    ASSERT_NE(current_subtitle_entry(), nullptr);
    EXPECT_EQ(current_subtitle_entry()->text[0], "One");
}

TEST_F(SubtitleTiming, FrameBasedKeys)
{
    // Frames 300-320 at 25 per second: 12.0 s to 12.8 s; 12.34 s is frame 308.
    load("{300}{320}Frames\n", "sub");
    // At 25 per second, 11.9 s is frame 297.5 and 12.9 s is frame 322.5, just outside the entry on
    // either side, while 12.8 s is frame 320, its last.
    struct Step {
        double time;
        bool covered;
    } steps[] = { { 11.9, false }, { 12.34, true }, { 12.8, true }, { 12.9, false } };
    for (const Step& step : steps) {
        subtitle_for_time(step.time, 25);
        EXPECT_EQ(current_subtitle_entry() != nullptr, step.covered) << step.time;
    }
    // With the video's own rate (50 per second) frame 308 is at 6.16 s. The engine gives the
    // rate when the stream opens, before the files are loaded; a stop forgets it.
    sub_free();
    // The rate set here wins over the 25 passed to the lookup: 6.16 * 50 = 308 is covered. After
    // the next sub_free the 25 counts again, and 6.16 * 25 = 154 is not.
    set_subtitle_frame_rate(50);
    ASSERT_FALSE(read_subtitles_file((dir / "movie.mp4").c_str()).empty());
    subtitle_for_time(6.16, 25);
    EXPECT_NE(current_subtitle_entry(), nullptr);
    sub_free();
    ASSERT_FALSE(read_subtitles_file((dir / "movie.mp4").c_str()).empty());
    subtitle_for_time(6.16, 25);
    EXPECT_EQ(current_subtitle_entry(), nullptr);
}

TEST_F(SubtitleTiming, LineStaysUntilItsEndTime)
{
    load("1\n00:00:01,000 --> 00:00:06,000\nHello\n\n2\n00:00:06,500 --> 00:00:07,000\nBye\n");
    // Every picture at 25 per second from 0.5 s to 7.5 s.
    for (int frame = 12; frame <= 188; ++frame)
        update_subtitle(frame / 25.0);
    // 177 updates give only four calls. Frame 150 is 6.00 s and still shows "Hello", frame 151 is
    // 6.04 s and clears it.
    EXPECT_EQ(display.calls, (std::vector<std::string> { "render:Hello", "clear", "render:Bye", "clear" }));
}

TEST_F(SubtitleTiming, SameTextInTheNextEntryIsNotSentAgain)
{
    load("1\n00:00:01,000 --> 00:00:02,000\nSame\n\n2\n00:00:02,010 --> 00:00:03,000\nSame\n");
    // The entries meet at 2.00 and 2.01, and the step of 0.04 goes from about 2.00 to 2.04, so no
    // update falls between them and no clear is due until after 3.00.
    for (double t = 1.0; t <= 3.5; t += 0.04)
        update_subtitle(t);
    EXPECT_EQ(display.calls, (std::vector<std::string> { "render:Same", "clear" }));
}

TEST_F(SubtitleTiming, AViewThatClearedItselfGetsTheLinesAgain)
{
    load(kThree);
    update_subtitle(10.5);
    update_subtitle(10.6);
    // Forgets what was last sent, so the unchanged "One" goes out once more at 10.7. The updates
    // at 10.6 and 10.8 stay silent because nothing changed.
    reset_subtitle_hand_off();
    update_subtitle(10.7);
    update_subtitle(10.8);
    EXPECT_EQ(display.calls, (std::vector<std::string> { "render:One", "render:One" }));
}

TEST_F(SubtitleTiming, HandOff)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> calls; // each: the lines of one call ({} clears)
        std::vector<std::string> expected;
    } cases[] = {
        { "breaks_split_lines", { { "Hello\\Nworld\\nagain", "last" } }, { "render:Hello|world|again|last" } },
        { "styles_kept_other_codes_removed", { { "{\\i1}Hello{\\i0} {\\b1\\u1}big{\\b0\\u0}\\hworld{\\c&H00FF00&}" } },
            { "render:{\\i1}Hello{\\i0} {\\b1\\u1}big{\\b0\\u0} world" } },
        { "a style holds into the next screen line", { { "{\\i1}one\\Ntwo" } }, { "render:{\\i1}one|{\\i1}two" } },
        { "empty_line_keeps_its_place", { { "", "{\\pos(1,2)}", "A" } }, { "render:||A" } },
        { "clear_only_after_lines", { {}, { "A" }, {}, {} }, { "render:A", "clear" } },
        { "unchanged_text_once", { { "A", "B" }, { "A", "B" }, { "A", "C" } }, { "render:A|B", "render:A|C" } },
        { "same_first_line_new_second", { { "A" }, { "A", "B" } }, { "render:A", "render:A|B" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display.calls.clear();
        for (const auto& lines : c.calls) {
            // The hand-off takes `char*`, so it gets pointers into writable copies. `copies` must
            // not grow once the pointers are taken.
            std::vector<std::string> copies = lines;
            std::vector<char*> pointers;
            for (std::string& line : copies)
                pointers.push_back(line.data());
            subtitle_show_lines(static_cast<int>(pointers.size()), pointers.empty() ? nullptr : pointers.data());
        }
        EXPECT_EQ(display.calls, c.expected);
        // Leaves nothing shown for the next case, and the "clear" this may record is dropped when
        // that case empties `calls`. Without it, "clear_only_after_lines" would start with lines
        // still up, and its first empty call would record an extra "clear".
        subtitle_show_lines(0, nullptr);
    }
}

TEST_F(SubtitleTiming, TooManyLinesAreCapped)
{
    std::vector<std::string> lines(20, "x");
    std::vector<char*> pointers;
    for (std::string& line : lines)
        pointers.push_back(line.data());
    subtitle_show_lines(20, pointers.data());
    EXPECT_EQ(subtitle_line_count, kSubtitleHandOffLines);
    std::string longLine(10000, 'y');
    char* one[] = { longLine.data() };
    subtitle_show_lines(1, one);
    EXPECT_EQ(subtitle_line_count, 1);
    // Reading it as a C string also relies on the shortened line being terminated.
    EXPECT_LT(std::string(subtitle_lines[0]).size(), longLine.size());
}

TEST_F(SubtitleTiming, HiddenSubtitlesReachNothing)
{
    load(kThree);
    // The flag is global and TearDown does not set it, so the test restores it at the end. The
    // check before that is an EXPECT, which lets the restore run even on failure.
    subtitles_shown_flag = 0;
    for (double t = 9.0; t < 23.0; t += 0.5)
        update_subtitle(t);
    char text[] = "embedded";
    char* lines[] = { text };
    subtitle_show_lines(1, lines);
    EXPECT_TRUE(display.calls.empty());
    subtitles_shown_flag = 1;
}

TEST_F(SubtitleTiming, WithoutAMovieViewNothingBreaks)
{
    load(kThree);
    movie_view_instance = nullptr;
    update_subtitle(10.5);
    // The line count follows the clock even with no view to tell: one line at 10.5, none in the
    // gap at 16.0.
    EXPECT_EQ(subtitle_line_count, 1);
    update_subtitle(16.0);
    EXPECT_EQ(subtitle_line_count, 0);
}

TEST_F(SubtitleTiming, EngineThreadWaitsForTheMainThread)
{
    load(kThree);
    bool done = false;
    std::thread engine([&] {
        for (double t = 9.5; t <= 19.0; t += 0.5)
            update_subtitle(t);
        foundation::RunLoop::main().post([&] { done = true; });
    });
    // This thread has to run its loop while the engine works, because the display expects its
    // calls here. Joining first would leave the loop idle. `done` is set by a task posted after
    // the last update.
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }, 10.0));
    engine.join();
    // The times stop at 19.0, inside "Two", so no final clear follows.
    EXPECT_EQ(display.calls, (std::vector<std::string> { "render:One", "clear", "render:Two" }));
}

TEST_F(SubtitleTiming, ANewPlaybackStartsWithFreshState)
{
    load(kThree);
    update_subtitle(16.0); // leaves the gap (1500, 1800) and the last time 16.0 behind
    // If the gap survived this call, 16.5 would still fall inside it and "New" would not be shown.
    sub_free();
    display.calls.clear();
    // The next movie's file has an entry inside the old gap, at a time before the last one.
    testsupport::writeFile(dir / "next.srt", "1\n00:00:16,000 --> 00:00:17,000\nNew\n");
    ASSERT_FALSE(read_subtitles_file((dir / "next.mp4").c_str()).empty());
    update_subtitle(16.5);
    EXPECT_EQ(display.calls, (std::vector<std::string> { "render:New" }));
}

} // namespace
