#pragma once
// The three saved lists (playlist, streaming, bookmark) in memory and in their files under
// hidden_dir. Main thread only.

#include <cstddef>

constexpr size_t SAVED_TITLE_SIZE = 120;
constexpr size_t SAVED_PATH_SIZE = 256;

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

void prepare_hidden_folder();
void load_saved_lists();
void save_saved_lists();
// Non-zero when the entry was added.
int add_playlist_item(const char* title, const char* path);
int add_streaming_url(const char* title, const char* url);
int add_bookmark_url(const char* title, const char* url);
int bookmark_count();
// Copies the n-th bookmark into title (SAVED_TITLE_SIZE bytes) and url (SAVED_PATH_SIZE
// bytes); 0, or -1 when there is no n-th entry.
int bookmark_at(int n, char* title, char* url);
void remove_bookmark(const char* url);
