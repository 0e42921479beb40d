#pragma once
// The folders and first files the detail screen prepares under Documents, and the move of
// what waits in Caches/Media into Documents.

#include <string>

// What the user is told, with the path, about an entry that stands where a folder should.
inline constexpr const char* kNotAFolderMessage
    = "This is not a folder, or a link to a folder that cannot be reached. It was left as it is; nothing is stored "
      "there.";

// Makes sure a folder stands at `path`: a folder, or a link to one (a library kept on another
// disk), is used as it is; a missing entry is created with its parents. Anything else there (a
// file, a link to a file, a link that leads nowhere) is the user's and is never removed: it is
// left as it is, and the user is told once the main loop runs. False when no folder is there.
bool ensure_folder_at(const std::string& path);

// Copies the bundle resource `name`.`type` to `destination` unless something is there already.
void copy_bundle_resource_if_missing(const std::string& name, const std::string& type, const std::string& destination);

// Moves the whole content of folder `source` into folder `target`, merging folders. A name
// that already exists in the target stays in the source; links are moved as links, never
// followed; emptied source folders stay.
void doc2Cache(const std::string& source, const std::string& target);
