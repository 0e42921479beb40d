/*
 * Loads a library at run time and looks up its functions, keeping the latest failure as text.
 */
#include "platform/foundation/RuntimeLibrary.h"

#include <dlfcn.h>

namespace foundation {

RuntimeLibrary::RuntimeLibrary(const char* soname)
    : soname_(soname)
    , handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : soname_ + ": cannot be opened";
    }
}

void* RuntimeLibrary::symbol(const char* name)
{
    if (!handle_)
        return nullptr;
    void* found = dlsym(handle_, name);
    // A later successful lookup does not clear this text.
    if (!found)
        error_ = soname_ + ": " + name + " is missing";
    return found;
}

} // namespace foundation
