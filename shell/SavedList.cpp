#include "shell/SavedList.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/SystemLog.h"
#include "shell/PathTable.h"
#include "shell/TrimmedLine.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

SavedList playlist_list {};
SavedList streaming_list {};
SavedList bookmark_list {};

namespace {

constexpr const char* kUntitled = "Untitled";
// The lists may hold stream addresses with a login in them: the owner's alone.
constexpr unsigned kListFileMode = 0600;

// One list with its file. Playlist lines are absolute paths; the other two hold URLs.
struct ListStore {
    SavedList* list;
    const char* filePath; // an entry of the path table
    bool holdsLocalPaths;
    bool loaded;
};

ListStore playlistStore { &playlist_list, playlist_file_path, true, false };
ListStore streamingStore { &streaming_list, streaming_file_path, false, false };
ListStore bookmarkStore { &bookmark_list, bookmark_file_path, false, false };
ListStore* const kStores[] = { &playlistStore, &streamingStore, &bookmarkStore };

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// A title is written on a line of its own, so it may not carry a line break or any other
// control character; it is cut where a whole UTF-8 character ends.
std::string storableTitle(std::string_view title)
{
    std::string result(title);
    for (char& c : result)
        if (isControl(static_cast<unsigned char>(c)))
            c = ' ';
    if (result.size() > SAVED_TITLE_SIZE - 1) {
        size_t cut = SAVED_TITLE_SIZE - 1;
        while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80)
            --cut;
        result.resize(cut);
    }
    // The file's lines are read trimmed: a title keeps no trailing blank, so it reads back as stored.
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// A path that does not fit, or that would break its line in the file, is refused rather
// than cut or altered into another path.
bool storablePath(std::string_view path)
{
    if (path.empty() || path.size() > SAVED_PATH_SIZE - 1)
        return false;
    for (char c : path)
        if (isControl(static_cast<unsigned char>(c)))
            return false;
    return true;
}

SavedListItem* findEntry(const SavedList& list, std::string_view path)
{
    for (SavedListItem* item = list.first; item; item = item->next)
        if (path == item->path)
            return item;
    return nullptr;
}

void emptyList(SavedList& list)
{
    SavedListItem* item = list.first;
    while (item) {
        SavedListItem* next = item->next;
        delete item;
        item = next;
    }
    list.first = nullptr;
}

// Appends unless the path is refused or already listed.
bool appendEntry(SavedList& list, std::string_view title, std::string_view path)
{
    if (!storablePath(path) || findEntry(list, path))
        return false;
    const std::string storedTitle = storableTitle(title);
    auto* item = new SavedListItem {};
    memcpy(item->title, storedTitle.data(), storedTitle.size());
    memcpy(item->path, path.data(), path.size());
    if (!list.first) {
        list.first = item;
        return true;
    }
    SavedListItem* last = list.first;
    while (last->next)
        last = last->next;
    last->next = item;
    item->prev = last;
    return true;
}

void readList(ListStore& store)
{
    emptyList(*store.list);
    store.loaded = true;
    std::ifstream file(store.filePath, std::ios::binary);
    if (!file)
        return;

    std::string pendingTitle = kUntitled;
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = trimmed(line);
        // An overlong line is dropped whole: no piece of it may pass for a title or an entry.
        if (text.empty() || text.size() > SAVED_LINE_MAX_BYTES)
            continue;
        if (text.front() == '#') {
            pendingTitle = std::string(text.substr(1));
            continue;
        }
        const bool isEntry = store.holdsLocalPaths ? text.front() == '/'
                                                   : text.front() != '/' && text.find('/') != std::string_view::npos;
        if (isEntry && appendEntry(*store.list, pendingTitle, text))
            pendingTitle = kUntitled;
    }
}

void ensureLoaded(ListStore& store)
{
    if (!store.loaded)
        readList(store);
}

bool writeList(const ListStore& store)
{
    std::string bytes;
    for (const SavedListItem* item = store.list->first; item; item = item->next) {
        bytes += '#';
        bytes += item->title;
        bytes += "\r\n";
        bytes += item->path;
        bytes += "\r\n";
    }
    // A list that did not change leaves its file as it is, so resigning without edits touches nothing.
    if (foundation::FileManager::defaultManager().contentsAtPath(store.filePath) == bytes)
        return true;
    if (foundation::writeFileAtomically(store.filePath, bytes, kListFileMode))
        return true;
    foundation::NSLog("Saved list %s could not be written; the file keeps its previous entries", store.filePath);
    return false;
}

int addAndWrite(ListStore& store, const char* title, const char* path)
{
    if (!path)
        return 0;
    ensureLoaded(store);
    if (!appendEntry(*store.list, title ? title : "", path))
        return 0;
    // Written at once: the next activation reloads the file and would drop an entry held
    // only in memory.
    writeList(store);
    return 1;
}

int addURL(ListStore& store, const char* title, const char* url)
{
    if (!url || !strstr(url, "://"))
        return 0;
    return addAndWrite(store, title, url);
}

} // namespace

void prepare_hidden_folder()
{
    for (const ListStore* store : kStores) {
        // Created only when missing: an existing file that cannot be read is left as it is.
        const int fd = open(store->filePath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kListFileMode);
        if (fd >= 0)
            close(fd);
        else if (!foundation::FileManager::defaultManager().restrictToOwner(store->filePath))
            foundation::NSLog("Cannot make %s private", store->filePath);
    }
}

void load_saved_lists()
{
    for (ListStore* store : kStores)
        readList(*store);
}

void save_saved_lists()
{
    for (ListStore* store : kStores) {
        ensureLoaded(*store);
        writeList(*store);
    }
}

int add_playlist_item(const char* title, const char* path)
{
    return addAndWrite(playlistStore, title, path);
}

int add_streaming_url(const char* title, const char* url)
{
    return addURL(streamingStore, title, url);
}

int add_bookmark_url(const char* title, const char* url)
{
    return addURL(bookmarkStore, title, url);
}

int bookmark_count()
{
    ensureLoaded(bookmarkStore);
    int count = 0;
    for (const SavedListItem* item = bookmark_list.first; item; item = item->next)
        ++count;
    return count;
}

int bookmark_at(int n, char* title, char* url)
{
    ensureLoaded(bookmarkStore);
    if (n < 0)
        return -1;
    const SavedListItem* item = bookmark_list.first;
    for (int i = 0; item && i < n; ++i)
        item = item->next;
    if (!item)
        return -1;
    if (title)
        memcpy(title, item->title, SAVED_TITLE_SIZE);
    if (url)
        memcpy(url, item->path, SAVED_PATH_SIZE);
    return 0;
}

void remove_bookmark(const char* url)
{
    if (!url)
        return;
    ensureLoaded(bookmarkStore);
    SavedListItem* item = findEntry(bookmark_list, url);
    if (!item)
        return;
    if (item->prev)
        item->prev->next = item->next;
    else
        bookmark_list.first = item->next;
    if (item->next)
        item->next->prev = item->prev;
    delete item;
    writeList(bookmarkStore);
}
