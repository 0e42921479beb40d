/*
 * Resolves the libsmbclient functions at run time into one static table, which smb_client_load
 * fills and smb_client hands out.
 */
#include "player/engine/SmbClientCalls.h"

#include "platform/foundation/RuntimeLibrary.h"

#include <cstdlib>

const SmbClientCalls* smb_client_load(std::string* error)
{
    static foundation::RuntimeLibrary library("libsmbclient.so.0");
    static SmbClientCalls calls {};
    // Runs once per process: the chain stops at the first symbol not found, and that outcome
    // stays, so a failed load is not tried again by later calls.
    static const bool complete = library.find("smbc_init", calls.init)
        && library.find("smbc_set_context", calls.set_context) && library.find("smbc_setTimeout", calls.setTimeout)
        && library.find("smbc_opendir", calls.opendir) && library.find("smbc_readdir", calls.readdir)
        && library.find("smbc_closedir", calls.closedir) && library.find("smbc_stat", calls.stat)
        && library.find("smbc_open", calls.open) && library.find("smbc_read", calls.read)
        && library.find("smbc_lseek", calls.lseek) && library.find("smbc_close", calls.close);
    if (!complete && error)
        *error = library.error();
    // A partly filled table is never handed out.
    return complete ? &calls : nullptr;
}

const SmbClientCalls& smb_client()
{
    const SmbClientCalls* calls = smb_client_load(nullptr);
    if (!calls)
        std::abort(); // only reached after smb_context_init() succeeded
    return *calls;
}
