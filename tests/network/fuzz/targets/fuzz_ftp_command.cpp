// Command lines of an FTP client: words, file names, data ports and the paths they name.
#include "tests/network/fuzz/targets/FtpCommandChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!netfuzz::ftpCommandsAreSound(data, size))
        __builtin_trap();
    return 0;
}
