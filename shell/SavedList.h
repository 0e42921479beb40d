#pragma once
// The three saved lists (playlist, streaming, bookmark) in memory and in their files under
// hidden_dir. Main thread only.
//
// A file holds, per entry, "#<title>\r\n<path or URL>\r\n". Each file is replaced atomically,
// so a failed write keeps the old list; every successful add and remove writes its list's file
// at once, so the reload of the next activation keeps it. A list that was never loaded is read
// from its file before its first use, so nothing written earlier is overwritten.

#include <cstddef>

constexpr size_t SAVED_TITLE_SIZE = 120;
constexpr size_t SAVED_PATH_SIZE = 256;
// Longest line a list file may hold, line ending excluded; longer lines are ignored whole.
constexpr size_t SAVED_LINE_MAX_BYTES = SAVED_PATH_SIZE - 1;

struct SavedListItem {
    char title[SAVED_TITLE_SIZE];
    char path[SAVED_PATH_SIZE];
    SavedListItem* prev;
    SavedListItem* next;
};

struct SavedList {
    SavedListItem* first;
};

extern SavedList playlist_list;
extern SavedList streaming_list;
extern SavedList bookmark_list;

// Creates each missing list file empty; an existing file is never truncated.
void prepare_hidden_folder();
// Empties the three lists and reads them again from their files.
void load_saved_lists();
// Writes the three list files.
void save_saved_lists();

// Adding: a path or URL that is empty, longer than 255 bytes or holds a control character
// (below 0x20, or 0x7F) is refused; a title has its control characters turned into spaces, is cut
// to 119 bytes at a UTF-8 character boundary and loses its trailing blanks (the file is read
// trimmed). Non-zero when the entry was added.
int add_playlist_item(const char* title, const char* path);
// Also refused: a URL without "://", or one already in the list.
int add_streaming_url(const char* title, const char* url);
int add_bookmark_url(const char* title, const char* url);
int bookmark_count();
// Copies the n-th bookmark into title (SAVED_TITLE_SIZE bytes) and url (SAVED_PATH_SIZE
// bytes); 0, or -1 (destinations untouched) when there is no n-th entry.
int bookmark_at(int n, char* title, char* url);
// Removes the first bookmark with this URL; nothing when there is none.
void remove_bookmark(const char* url);
