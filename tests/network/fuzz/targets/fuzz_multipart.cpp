// An upload request's Content-Type and body through the multipart reader, in blocks of any size.
#include "tests/network/fuzz/targets/MultipartChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!netfuzz::multipartIsSound(data, size))
        __builtin_trap();
    return 0;
}
