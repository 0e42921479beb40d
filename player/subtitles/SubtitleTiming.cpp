#include "player/subtitles/SubtitleTiming.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "player/subtitles/StyledText.h"
#include "player/subtitles/SubtitleReader.h"
#include "player/subtitles/SubtitleSources.h"

SubtitleDisplay* movie_view_instance = nullptr;
int subtitle_line_count = 0;
char* subtitle_lines[kSubtitleHandOffLines] = {};
std::atomic<unsigned char> subtitles_shown_flag { 1 };

namespace {

// A handed-over line longer than this is cut (lines from a file hold at most 999 bytes).
constexpr size_t kMaxHandOffLineBytes = 4096;
// The lookup waits for the clock to pass the last time, or to go back more than this (a seek).
constexpr double kBackwardJumpSeconds = 1.0;
constexpr double kInitialLastTime = -303.0;

// Guards the lookup state and the active source pointer; never held while waiting for the
// main thread.
std::mutex lookupLock;
const subtitle_source* activeSource = nullptr;
const subtitle_entry* currentEntry = nullptr;
int entryIndex = 0;
int64_t gapLow = -1;
int64_t gapHigh = -1;
double lastTime = kInitialLastTime;
double frameRate = 0;
double delaySeconds = 0;
bool shown = false;
// The entry whose lines went to the hand-off last: while it stays current nothing is copied.
const subtitle_entry* handedEntry = nullptr;

// Guards `sentLines` / `sentEncoding`, what the engine side last handed over.
std::mutex handOffLock;
std::vector<std::string> sentLines;
SubtitleEncoding sentEncoding = SubtitleEncoding::unknown;
bool sentAny = false;

// Main thread only: the copies that subtitle_lines points into.
std::vector<std::string> shownStorage;

void resetLookupLocked()
{
    currentEntry = nullptr;
    entryIndex = 0;
    gapLow = -1;
    gapHigh = -1;
    lastTime = kInitialLastTime;
    shown = false;
    handedEntry = nullptr;
}

void lookup(const subtitle_source& source, int64_t key)
{
    const auto& entries = source.entries;
    const int count = static_cast<int>(entries.size());
    if (count == 0)
        return;
    if (currentEntry && currentEntry->start <= key && key <= currentEntry->end)
        return;
    if (!currentEntry && key > gapLow && key < gapHigh)
        return;
    currentEntry = nullptr;
    if (key <= 0)
        return;

    // Playback mostly moves forward into the next entry or the space before it.
    if (entryIndex >= 0 && entryIndex + 1 < count) {
        const subtitle_entry& here = entries[entryIndex];
        const subtitle_entry& next = entries[entryIndex + 1];
        if (here.end < key && next.start > key) {
            gapLow = here.end;
            gapHigh = next.start;
            return;
        }
        if (next.start <= key && key <= next.end) {
            ++entryIndex;
            currentEntry = &next;
            return;
        }
    }

    auto after = std::upper_bound(entries.begin(), entries.end(), key,
        [](int64_t k, const subtitle_entry& e) { return k < static_cast<int64_t>(e.start); });
    const int index = static_cast<int>(after - entries.begin()) - 1;
    if (index < 0) {
        entryIndex = 0;
        gapLow = 0;
        gapHigh = entries[0].start;
        return;
    }
    entryIndex = index;
    if (key <= entries[index].end) {
        currentEntry = &entries[index];
        return;
    }
    gapLow = entries[index].end;
    gapHigh = index + 1 < count ? static_cast<int64_t>(entries[index + 1].start) : INT64_MAX;
}

void forTimeLocked(double time, double fallbackRate)
{
    if (!activeSource)
        return;
    if (frameRate <= 0)
        frameRate = fallbackRate > 0 ? fallbackRate : kSubtitleDefaultFrameRate;
    if (!(time > lastTime || time < lastTime - kBackwardJumpSeconds))
        return;
    const double scaled = (time + delaySeconds) * (activeSource->uses_time ? 100.0 : frameRate);
    int64_t key = 0;
    if (std::isfinite(scaled))
        key = static_cast<int64_t>(std::clamp(scaled, -1.0, static_cast<double>(UINT32_MAX) + 1.0));
    lookup(*activeSource, key);
    lastTime = time;
}

// Runs on the calling thread; the display calls go to the main thread.
void handOff(std::vector<std::string> lines, SubtitleEncoding encoding)
{
    if (!subtitles_shown_flag.load())
        return;
    // Styled text (inside media files, and in files of any format) shows as plain lines.
    std::vector<std::string> screenLines;
    for (std::string& line : lines) {
        if (line.size() > kMaxHandOffLineBytes)
            line.resize(kMaxHandOffLineBytes);
        std::vector<std::string> parts = styledTextLines(line);
        // An empty line keeps its place on the screen.
        if (parts.empty())
            parts.emplace_back();
        for (std::string& part : parts)
            screenLines.push_back(std::move(part));
    }
    lines = std::move(screenLines);
    if (lines.size() > static_cast<size_t>(kSubtitleHandOffLines))
        lines.resize(kSubtitleHandOffLines);

    {
        std::lock_guard<std::mutex> guard(handOffLock);
        if (lines.empty()) {
            if (!sentAny)
                return;
        } else if (sentAny && lines == sentLines && encoding == sentEncoding) {
            // Unchanged text stays on screen without a round trip.
            return;
        }
        sentAny = !lines.empty();
        sentLines = lines;
        sentEncoding = encoding;
    }

    foundation::RunLoop::main().postSync([&lines, encoding] {
        if (lines.empty()) {
            subtitle_line_count = 0;
            if (movie_view_instance)
                movie_view_instance->clear_sub();
            return;
        }
        shownStorage = std::move(lines);
        std::fill(std::begin(subtitle_lines), std::end(subtitle_lines), nullptr);
        for (size_t i = 0; i < shownStorage.size(); ++i)
            subtitle_lines[i] = shownStorage[i].data();
        subtitle_line_count = static_cast<int>(shownStorage.size());
        subtitle_text_encoding = encoding;
        if (movie_view_instance)
            movie_view_instance->render_sub();
    });
}

} // namespace

void set_active_subtitle_source(const subtitle_source* source)
{
    {
        std::lock_guard<std::mutex> guard(lookupLock);
        activeSource = source;
        resetLookupLocked();
    }
    reset_subtitle_hand_off();
}

void reset_subtitle_hand_off()
{
    {
        std::lock_guard<std::mutex> guard(lookupLock);
        handedEntry = nullptr;
    }
    std::lock_guard<std::mutex> guard(handOffLock);
    sentLines.clear();
    sentAny = false;
    sentEncoding = SubtitleEncoding::unknown;
}

void reset_subtitle_lookup()
{
    std::lock_guard<std::mutex> guard(lookupLock);
    resetLookupLocked();
}

void set_subtitle_delay(double seconds)
{
    std::lock_guard<std::mutex> guard(lookupLock);
    delaySeconds = std::isfinite(seconds) ? seconds : 0;
    lastTime = kInitialLastTime;
}

void set_subtitle_frame_rate(double framesPerSecond)
{
    std::lock_guard<std::mutex> guard(lookupLock);
    frameRate = std::isfinite(framesPerSecond) && framesPerSecond > 0 ? framesPerSecond : 0;
}

void subtitle_for_time(double time, double rate)
{
    std::lock_guard<std::mutex> guard(lookupLock);
    forTimeLocked(time, rate);
}

const subtitle_entry* current_subtitle_entry()
{
    std::lock_guard<std::mutex> guard(lookupLock);
    return currentEntry;
}

void show_current_subtitle()
{
    std::vector<std::string> lines;
    SubtitleEncoding encoding = SubtitleEncoding::unknown;
    bool clear = false;
    {
        std::lock_guard<std::mutex> guard(lookupLock);
        if (currentEntry) {
            shown = true;
            if (currentEntry == handedEntry || !subtitles_shown_flag.load())
                return;
            handedEntry = currentEntry;
            lines = currentEntry->text;
            encoding = activeSource ? activeSource->encoding : SubtitleEncoding::unknown;
            // An entry without text takes the previous one off the screen.
            clear = lines.empty();
        } else {
            clear = shown;
            shown = false;
            handedEntry = nullptr;
        }
        if (!clear && lines.empty())
            return;
    }
    handOff(std::move(lines), encoding);
}

void update_subtitle(double time)
{
    subtitle_for_time(time, kSubtitleDefaultFrameRate);
    show_current_subtitle();
}

void subtitle_show_lines(int count, char** lines)
{
    std::vector<std::string> copies;
    if (lines) {
        count = std::clamp(count, 0, kSubtitleHandOffLines);
        for (int i = 0; i < count; ++i)
            copies.emplace_back(lines[i] ? lines[i] : "");
    }
    // Embedded subtitles arrive as UTF-8.
    handOff(std::move(copies), SubtitleEncoding::UTF8);
}
