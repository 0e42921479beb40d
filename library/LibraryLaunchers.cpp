/*
 * Keeps one process-wide set of launchers, replaced whole by the setter and read by reference.
 */
#include "library/LibraryLaunchers.h"

namespace {
LibraryLaunchers& launchers()
{
    static LibraryLaunchers set;
    return set;
}
} // namespace

void set_library_launchers(LibraryLaunchers l)
{
    launchers() = std::move(l);
}

const LibraryLaunchers& library_launchers()
{
    return launchers();
}
