// The line reader in its three modes.
#include "tests/player/subtitles/fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!subtitlefuzz::streamIsSound(data, size))
        __builtin_trap();
    return 0;
}
