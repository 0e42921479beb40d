// Cloud service replies through the XML readers, tree and streaming.
#include "tests/network/fuzz/targets/CloudReplyChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!netfuzz::cloudXmlIsSound(data, size))
        __builtin_trap();
    return 0;
}
