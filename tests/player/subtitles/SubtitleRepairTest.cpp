/*
 * Pins down how overlapping or open-ended subtitle entries are repaired. Short lists of start and
 * end times go through fix_subtitle_overlaps, which edits them in place, or
 * merge_subtitle_overlaps, which returns a new list, and the results are compared with exact
 * values. Times that are not frames count hundredths of a second, so 600 is six seconds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/subtitles/SubtitleReader.h"

namespace {

subtitle_entry entry(uint32_t start, uint32_t end, std::vector<std::string> text = { "x" })
{
    subtitle_entry e;
    e.start = start;
    e.end = end;
    e.text = std::move(text);
    return e;
}

using Times = std::vector<std::pair<uint32_t, uint32_t>>;

Times timesOf(const std::vector<subtitle_entry>& entries)
{
    Times times;
    for (const auto& e : entries)
        times.emplace_back(e.start, e.end);
    return times;
}

TEST(SubtitleRepair, FixOverlaps)
{
    // `usesTime` sets the unit of a filled-in end: six seconds are 600 hundredths or 6 * 25 = 150
    // frames, so a start of 100 gives 700 or 250. An overlap of 10 is shared by both entries (510
    // and 500 become 504 and 505), while one of 50 comes off the first alone, which ends at 400 -
    // 1 = 399. With both starts at 0 that subtraction would wrap the unsigned end, so it stays 0.
    struct Case {
        const char* name;
        Times in;
        bool block;
        bool usesTime;
        Times out;
    } cases[] = {
        { "missing_end_six_seconds", { { 100, 0 } }, true, true, { { 100, 700 } } },
        { "missing_end_frames", { { 100, 0 } }, true, false, { { 100, 250 } } },
        { "end_before_start", { { 500, 400 } }, true, true, { { 500, 1100 } } },
        { "meet_halfway", { { 100, 510 }, { 500, 700 } }, true, true, { { 100, 504 }, { 505, 700 } } },
        { "meet_halfway_odd", { { 100, 507 }, { 500, 700 } }, true, true, { { 100, 503 }, { 504, 700 } } },
        { "cut_to_next_start", { { 100, 450 }, { 400, 700 } }, true, true, { { 100, 399 }, { 400, 700 } } },
        { "cut_at_most_six_seconds", { { 100, 2000 }, { 1500, 1600 } }, true, true, { { 100, 700 }, { 1500, 1600 } } },
        { "no_block_keeps_overlap", { { 100, 450 }, { 400, 0 } }, false, true, { { 100, 450 }, { 400, 1000 } } },
        { "same_start_never_wraps", { { 0, 0 }, { 0, 50 } }, true, true, { { 0, 0 }, { 0, 50 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<subtitle_entry> entries;
        for (auto [start, end] : c.in)
            entries.push_back(entry(start, end));
        fix_subtitle_overlaps(entries, c.block, c.usesTime, 25.0f);
        EXPECT_EQ(timesOf(entries), c.out);
    }
}

TEST(SubtitleRepair, MergeShowsEveryActiveLine)
{
    // A (1 line) 100-300, B (2 lines) 150-250, C (1 line) 280-400.
    std::vector<subtitle_entry> in = { entry(100, 300, { "A" }), entry(150, 250, { "B1", "B2" }),
        entry(280, 400, { "C" }), entry(500, 600, { "D" }) };
    // A and B need three lines together from 150 to 250, so every piece of their block has three,
    // with " " holding a free place. D overlaps nothing and keeps its single line.
    std::vector<subtitle_entry> out = merge_subtitle_overlaps(in);
    EXPECT_EQ(
        timesOf(out), (Times { { 100, 149 }, { 150, 250 }, { 251, 279 }, { 280, 300 }, { 301, 400 }, { 500, 600 } }));
    const std::vector<std::vector<std::string>> texts = {
        { "A", " ", " " },
        { "A", "B1", "B2" },
        { "A", " ", " " },
        // C takes the first free line, which B has left.
        { "A", "C", " " },
        { " ", "C", " " },
        { "D" },
    };
    // Must stop the test on a mismatch, since the loop indexes both lists by the same `i`.
    ASSERT_EQ(out.size(), texts.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].text, texts[i]) << i;
}

TEST(SubtitleRepair, MergeThatDoesNotFitKeepsTheEntries)
{
    // Between 200 and 300 these two would need 7 + 6 = 13 lines at once.
    std::vector<subtitle_entry> in
        = { entry(100, 300, std::vector<std::string>(7, "a")), entry(200, 400, std::vector<std::string>(6, "b")) };
    std::vector<subtitle_entry> out = merge_subtitle_overlaps(in);
    EXPECT_EQ(timesOf(out), (Times { { 100, 300 }, { 200, 400 } }));
    EXPECT_EQ(out[0].text.size(), 7u);
}

TEST(SubtitleRepair, LongChainsOfOverlapsStayFast)
{
    // Each entry overlaps the next: one block of 20000 entries.
    std::vector<subtitle_entry> in;
    // Entry 0 is 1-150 and entry 1 is 101-250, so they share 101-150. Each entry leaves one piece
    // of its own and each neighbouring pair one shared piece: 20000 + 19999.
    for (uint32_t i = 0; i < 20000; ++i)
        in.push_back(entry(i * 100 + 1, i * 100 + 150));
    std::vector<subtitle_entry> out = merge_subtitle_overlaps(in);
    EXPECT_EQ(out.size(), 2u * 20000 - 1);
    EXPECT_EQ(out.back().end, 19999u * 100 + 150);
}

} // namespace
