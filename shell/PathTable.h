#pragma once
// The global path table: fixed 128-byte absolute paths filled once by `main` before the user
// interface exists, read without locks afterwards.

#include <cstddef>

constexpr size_t PATH_TABLE_ENTRY_SIZE = 128;

extern char documents_dir[PATH_TABLE_ENTRY_SIZE];
extern char media_dir[PATH_TABLE_ENTRY_SIZE];
extern char downloads_dir[PATH_TABLE_ENTRY_SIZE]; // ends in "/"
extern char private_dir[PATH_TABLE_ENTRY_SIZE];
extern char hidden_dir[PATH_TABLE_ENTRY_SIZE]; // ends in "/"
extern char playlist_file_path[PATH_TABLE_ENTRY_SIZE];
extern char streaming_file_path[PATH_TABLE_ENTRY_SIZE];
extern char bookmark_file_path[PATH_TABLE_ENTRY_SIZE];
extern char caches_media_dir[PATH_TABLE_ENTRY_SIZE];
extern char bundle_dir[PATH_TABLE_ENTRY_SIZE];
extern char visualizer_dir[PATH_TABLE_ENTRY_SIZE];

// Fills the table from the container's Documents and Caches folders and the main bundle.
// Returns false, after writing which entry did not fit to standard error, when a path would
// not fit its 128 bytes: start-up stops then rather than work with a cut path.
[[nodiscard]] bool fill_path_table();

// Creates the folders of the layout that are missing, in the order media, hidden,
// downloads, private, caches media; without intermediates; results are not examined.
// The private and hidden folders and the server list are made the owner's alone.
void create_layout_folders();
