#pragma once
// Whether a path stays inside a folder: the one test that confines what clients, links and
// moves may name.

#include <optional>
#include <string>

namespace foundation {

// `path` with every link resolved; nothing when it does not exist or cannot be resolved, so a
// check never falls back to the unresolved text.
std::optional<std::string> realPath(const std::string& path);

// Whether `path` is `folder` or lies below it, compared by whole components ("/Media2" is not
// inside "/Media"). Both must already be absolute and resolved.
bool isPathInside(const std::string& path, const std::string& folder);

} // namespace foundation
