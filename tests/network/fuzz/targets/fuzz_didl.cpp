// Browse answers of a media server through the DIDL-Lite reader.
#include "tests/network/fuzz/targets/DidlChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!netfuzz::didlIsSound(data, size))
        __builtin_trap();
    return 0;
}
