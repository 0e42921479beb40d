// Cloud service replies through the JSON reader.
#include "tests/network/fuzz/targets/CloudReplyChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!netfuzz::cloudJsonIsSound(data, size))
        __builtin_trap();
    return 0;
}
