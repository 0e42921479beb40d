#include <algorithm>
#include <climits>

#include "player/subtitles/SubtitleReader.h"

namespace {

// Entries the merge may make out of one file.
constexpr size_t kMaxMergedEntries = 200000;

uint32_t clampUnit(int64_t value)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX));
}

struct Block {
    size_t first;
    size_t last; // inclusive
    uint32_t start;
    uint32_t end;
};

// The merged entries for one block of overlapping entries; false when they do not fit on
// kSubtitleMaxLines screen lines.
bool mergeBlock(const std::vector<subtitle_entry>& entries, const Block& block, std::vector<subtitle_entry>& out)
{
    // Interval ends: every start - 1 and every end inside the block, and the block's end.
    std::vector<uint32_t> points;
    for (size_t i = block.first; i <= block.last; ++i) {
        const subtitle_entry& e = entries[i];
        if (e.start > block.start)
            points.push_back(e.start - 1);
        if (e.end < block.end)
            points.push_back(e.end);
    }
    points.push_back(block.end);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    const size_t count = block.last - block.first + 1;
    std::vector<int> position(count, -1); // first screen line of each entry while shown
    std::vector<subtitle_entry> made;
    std::vector<size_t> active;
    size_t nextToAdd = 0;
    int highest = -1;
    int64_t from = block.start;
    for (uint32_t to : points) {
        if (static_cast<int64_t>(to) < from)
            continue;
        // Entries that ended leave; entries that started join. Those that stay keep their lines.
        active.erase(std::remove_if(active.begin(), active.end(),
                         [&](size_t k) { return static_cast<int64_t>(entries[block.first + k].end) < from; }),
            active.end());
        while (nextToAdd < count && entries[block.first + nextToAdd].start <= to) {
            if (static_cast<int64_t>(entries[block.first + nextToAdd].end) >= from)
                active.push_back(nextToAdd);
            ++nextToAdd;
        }
        if (active.size() > static_cast<size_t>(kSubtitleMaxLines))
            return false;
        bool used[kSubtitleMaxLines] = {};
        std::vector<size_t> arriving;
        for (size_t k : active) {
            const subtitle_entry& e = entries[block.first + k];
            if (position[k] >= 0) {
                for (int l = 0; l < e.lines(); ++l)
                    used[position[k] + l] = true;
            } else {
                arriving.push_back(k);
            }
        }
        for (size_t k : arriving) {
            const int need = entries[block.first + k].lines();
            // The shortest run of free lines that fits; an exact fit is taken at once.
            int best = -1, bestLength = INT_MAX;
            for (int l = 0; l < kSubtitleMaxLines;) {
                if (used[l]) {
                    ++l;
                    continue;
                }
                int runEnd = l;
                while (runEnd < kSubtitleMaxLines && !used[runEnd])
                    ++runEnd;
                const int length = runEnd - l;
                if (length >= need && length < bestLength) {
                    best = l;
                    bestLength = length;
                    if (length == need)
                        break;
                }
                l = runEnd;
            }
            if (best < 0)
                return false;
            position[k] = best;
            for (int l = 0; l < need; ++l)
                used[best + l] = true;
        }
        subtitle_entry merged;
        merged.start = static_cast<uint32_t>(from);
        merged.end = to;
        int top = -1;
        for (int l = 0; l < kSubtitleMaxLines; ++l) {
            if (used[l])
                top = l;
        }
        merged.text.assign(static_cast<size_t>(top + 1), std::string());
        for (size_t k : active) {
            const subtitle_entry& e = entries[block.first + k];
            for (int l = 0; l < e.lines(); ++l)
                merged.text[position[k] + l] = e.text[l];
            if (!merged.alignment)
                merged.alignment = e.alignment;
        }
        highest = std::max(highest, top);
        made.push_back(std::move(merged));
        from = static_cast<int64_t>(to) + 1;
    }
    // Every entry of the block shows the same number of lines; free ones hold a space.
    for (subtitle_entry& m : made) {
        m.text.resize(static_cast<size_t>(highest + 1));
        for (std::string& line : m.text) {
            if (line.empty())
                line = " ";
        }
        if (out.size() < kMaxMergedEntries)
            out.push_back(std::move(m));
    }
    return true;
}

} // namespace

void fix_subtitle_overlaps(std::vector<subtitle_entry>& entries, bool block, bool usesTime, float frameRate)
{
    const double unit = usesTime ? 100.0 : (frameRate > 0 ? frameRate : kSubtitleDefaultFrameRate);
    const auto defaultLength = static_cast<uint32_t>(unit * 6.0);
    const auto overlap = static_cast<uint32_t>(unit / 5.0);
    for (size_t i = 0; i < entries.size(); ++i) {
        subtitle_entry& here = entries[i];
        if (here.end <= here.start)
            here.end = clampUnit(static_cast<int64_t>(here.start) + defaultLength);
        if (i + 1 == entries.size() || !block)
            continue;
        subtitle_entry& next = entries[i + 1];
        // A small overlap is split: both move to meet in the middle, unless that would move the
        // next start past its own successor's (the table must stay ordered for the lookup).
        const int64_t limit = i + 2 < entries.size() ? static_cast<int64_t>(entries[i + 2].start) : INT64_MAX;
        if (here.end > next.start && here.end - next.start <= overlap && here.start < next.start
            && static_cast<int64_t>(next.start) + (here.end - next.start) - (here.end - next.start) / 2 <= limit) {
            const uint32_t delta = here.end - next.start;
            here.end = here.end - 1 - delta / 2;
            next.start += delta - delta / 2;
        }
        if (here.end >= next.start) {
            const int64_t cut = static_cast<int64_t>(next.start) - 1;
            here.end = clampUnit(std::min<int64_t>(cut, static_cast<int64_t>(here.start) + defaultLength));
        }
    }
}

std::vector<subtitle_entry> merge_subtitle_overlaps(std::vector<subtitle_entry> entries)
{
    std::vector<subtitle_entry> out;
    out.reserve(entries.size());
    size_t i = 0;
    while (i < entries.size()) {
        Block block { i, i, entries[i].start, entries[i].end };
        while (block.last + 1 < entries.size() && entries[block.last + 1].start <= block.end) {
            ++block.last;
            block.end = std::max(block.end, entries[block.last].end);
        }
        if (block.last == block.first || !mergeBlock(entries, block, out)) {
            for (size_t k = block.first; k <= block.last; ++k) {
                if (out.size() < kMaxMergedEntries)
                    out.push_back(std::move(entries[k]));
            }
        }
        i = block.last + 1;
    }
    return out;
}
