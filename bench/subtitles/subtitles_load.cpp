// subtitles_load FILE [REPEATS]: parses FILE once (or REPEATS times) and prints the entry
// count and the median time of one load in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "player/subtitles/SubtitleReader.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    std::vector<double> times;
    size_t entries = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto source = parse_subtitle_file(argv[1]);
        const auto end = std::chrono::steady_clock::now();
        if (!source) {
            std::fprintf(stderr, "%s: no subtitles\n", argv[1]);
            return 1;
        }
        entries = source->entries.size();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%zu entries, %.2f ms\n", entries, times[times.size() / 2]);
    return 0;
}
