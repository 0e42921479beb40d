#pragma once
// Property-list files (XML and binary read, XML written) through libplist.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace foundation::PropertyList {

// The file's top-level value; nothing when the file is missing or not a property list.
std::optional<Value> readFile(const std::string& path);
std::optional<Value> parse(const std::string& bytes);

// XML text of a value.
std::string xmlString(const Value& value);

// Writes the XML plist to a temporary file beside `path` and renames it into place, so a
// reader never sees a half-written file and a failed write keeps the old one.
// `permissions` as for writeFileAtomically.
[[nodiscard]] bool writeFile(
    const std::string& path, const Value& value, std::optional<unsigned> permissions = std::nullopt);

} // namespace foundation::PropertyList
