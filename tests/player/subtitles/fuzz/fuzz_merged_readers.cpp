// The readers whose overlapping entries are merged.
#include "tests/player/subtitles/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!subtitlefuzz::parseWithChosenFormat(data, size, subtitlefuzz::kMergedFormats))
        __builtin_trap();
    return 0;
}
