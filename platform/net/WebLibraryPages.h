#pragma once
// The web engine's library stays loaded once a web view has used it: it registers GObject types,
// which GLib never forgets, and starts a thread of its own (its memory-pressure monitor) that
// runs for good, so unloading it would leave both pointing into unmapped code. What can go back
// once the engine has ended are the library's resident pages that are still a plain copy of its
// file (code and read-only data): they leave the process, stay in the system's page cache, and
// are read back from there when a web view opens again.

namespace net {

// Drops those pages of the engine's libraries from the process.
void releaseEngineLibraryPages();

} // namespace net
