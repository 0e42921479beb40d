#pragma once
// Whole-file writes that replace the old content only once the new one is on disk.

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Writes `bytes` to a temporary file in the same folder, flushes it and renames it over
// `path`. On failure the old file is untouched and the temporary file removed.
// The new file gets `permissions` when given (exactly, from its creation on, so a secret is
// never readable by others even for a moment); else the old file's permissions, or 0666
// less the umask for a new file.
[[nodiscard]] bool writeFileAtomically(
    const std::string& path, std::string_view bytes, std::optional<unsigned> permissions = std::nullopt);

} // namespace foundation
