#pragma once
// The folders and first files the detail screen prepares under Documents, and the move of
// what waits in Caches/Media into Documents.

#include <string>

// Makes `path` a folder: whatever else stands there (a file, a link) is removed first, and a
// missing folder is created with its parents. False when it cannot be made.
bool ensure_folder_at(const std::string& path);

// Copies the bundle resource `name`.`type` to `destination` unless something is there already.
void copy_bundle_resource_if_missing(const std::string& name, const std::string& type, const std::string& destination);

// Moves the whole content of folder `source` into folder `target`, merging folders. A name
// that already exists in the target stays in the source; links are moved as links, never
// followed; emptied source folders stay.
void doc2Cache(const std::string& source, const std::string& target);
