// The readers whose entries sit on one or two lines.
#include "tests/player/subtitles/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!subtitlefuzz::parseWithChosenFormat(data, size, subtitlefuzz::kLineFormats))
        __builtin_trap();
    return 0;
}
