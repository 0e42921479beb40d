#include "platform/net/WebLibraryPages.h"

#include "platform/net/MemoryMappings.h"

#include <sys/mman.h>

namespace net {

namespace {

// The engine and its view backend: loaded for the web views alone.
constexpr const char* kEngineLibraries[] = { "/libWPEWebKit-1.1.so", "/libWPEBackend-fdo-1.0.so" };

bool isEngineLibrary(const std::string& path)
{
    for (const char* library : kEngineLibraries)
        if (path.find(library) != std::string::npos)
            return true;
    return false;
}

} // namespace

void releaseEngineLibraryPages()
{
    for (const MemoryMapping& m : memoryMappings()) {
        // Only pages that can be read again from the file: the mapping cannot be written and the
        // process holds no changed copy of any of its pages (relocated data, say).
        const bool writable = m.permissions.size() > 1 && m.permissions[1] == 'w';
        if (isEngineLibrary(m.path) && !writable && m.anonymousKiB == 0 && m.residentKiB > 0)
            madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED);
    }
}

} // namespace net
