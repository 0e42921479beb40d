#pragma once
// Whole-file writes that replace the old content only once the new one is on disk.

#include <string>
#include <string_view>

namespace foundation {

// Writes `bytes` to a temporary file in the same folder, flushes it and renames it over
// `path`. On failure the old file is untouched and the temporary file removed.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace foundation
