#pragma once
// Paths a client names, kept under the server's base folder.

#include <optional>
#include <string>

namespace ftp {

// The text in composed (NFC) form, as listings show names; unchanged when it is not UTF-8.
std::string composed(const std::string& text);

// Whether `path` names a folder, links followed.
bool isFolder(const std::string& path);
std::string parentOf(const std::string& path);

// A path argument resolved under `baseDir`: absolute arguments from the base folder, others
// from `currentDir`; "." and ".." and links resolved component by component. Nothing when the
// result would leave the base folder, or passes a dangling or looping link. With
// `followFinalLink` false a final link is named itself rather than its target. A component
// missing as given matches an entry whose composed (NFC) name is the same.
std::optional<std::string> rootedPath(const std::string& baseDir, const std::string& currentDir,
    const std::string& argument, bool followFinalLink = true);

} // namespace ftp
