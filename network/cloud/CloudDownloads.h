#pragma once
// The local copies of cloud files: a file of a cloud account goes to the Downloads folder
// under one safe path component made from its name, and opens from there, a zip or rar in the
// archive screen on the cloud browser's own stack, anything else through the file hand-off.

#include <cstdint>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

// downloads_dir + the last path component of `remoteName`; nothing when that component is
// no safe file name: empty, "." or "..", a control character, or longer than a name may be.
std::optional<std::string> cloud_local_path(const std::string& remoteName);

// What the local path holds. Something other than a plain file (a link, a folder) is neither
// opened nor replaced.
struct LocalCopy {
    enum class Kind { none, file, other };
    Kind kind = Kind::none;
    int64_t size = 0;
};
LocalCopy cloud_local_copy(const std::string& path);

// Opens a downloaded file: the archive screen pushed on `browser`'s navigation stack
// (animated) for a "zip" or "rar" extension in any letter case, else the file hand-off.
void cloud_open_file(ui::ViewController& browser, const std::string& path);
