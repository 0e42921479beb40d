// Any bytes through format recognition and the reader it picks.
#include "tests/player/subtitles/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!subtitlefuzz::detectAndParse(data, size))
        __builtin_trap();
    return 0;
}
