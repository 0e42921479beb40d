// The readers whose entries run over blocks of lines (or the whole file).
#include "tests/player/subtitles/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!subtitlefuzz::parseWithChosenFormat(data, size, subtitlefuzz::kBlockFormats))
        __builtin_trap();
    return 0;
}
