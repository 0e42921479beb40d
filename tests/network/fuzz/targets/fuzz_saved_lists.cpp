// Saved list files as an upload may replace them.
#include "tests/network/fuzz/targets/SavedFileChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!netfuzz::savedListsAreSound(data, size))
        __builtin_trap();
    return 0;
}
