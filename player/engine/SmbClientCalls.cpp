#include "player/engine/SmbClientCalls.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* LIBRARY = "libsmbclient.so.0";

std::atomic<const SmbClientCalls*> loaded { nullptr };

template <typename F> bool resolve(void* library, const char* name, F& call)
{
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}

} // namespace

const SmbClientCalls* smb_client_load(std::string* error)
{
    static std::mutex mutex;
    static std::string failure;
    std::lock_guard lock(mutex);
    if (const SmbClientCalls* calls = loaded.load())
        return calls;
    if (!failure.empty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    // Kept open for the life of the process: a call left running may still be inside it.
    void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        failure = why ? why : LIBRARY;
    } else {
        auto* calls = new SmbClientCalls {};
        bool complete = resolve(library, "smbc_init", calls->init)
            && resolve(library, "smbc_set_context", calls->set_context)
            && resolve(library, "smbc_setTimeout", calls->setTimeout)
            && resolve(library, "smbc_opendir", calls->opendir) && resolve(library, "smbc_readdir", calls->readdir)
            && resolve(library, "smbc_closedir", calls->closedir) && resolve(library, "smbc_stat", calls->stat)
            && resolve(library, "smbc_open", calls->open) && resolve(library, "smbc_read", calls->read)
            && resolve(library, "smbc_lseek", calls->lseek) && resolve(library, "smbc_close", calls->close);
        if (complete) {
            loaded = calls;
        } else {
            const char* why = dlerror();
            failure = std::string(LIBRARY) + ": " + (why ? why : "a call is missing");
            delete calls;
        }
    }
    if (!loaded.load() && error)
        *error = failure;
    return loaded.load();
}

const SmbClientCalls& smb_client()
{
    const SmbClientCalls* calls = loaded.load();
    if (!calls)
        std::abort(); // only reached after smb_context_init() succeeded
    return *calls;
}
